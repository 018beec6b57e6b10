#pragma once
// Makes the next close() of one file fail with "Input/output error" after the descriptor has been
// released, as a network file system does when it cannot store what was written before. The file
// must exist; it is recognised by its device and inode, on whichever thread closes it.
#include <QString>

bool FailNextCloseOf(const QString &path);
