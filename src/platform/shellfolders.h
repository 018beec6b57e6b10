#pragma once
#include <QString>

// The per-user folders, without a trailing "/": the configuration folder (XDG config home) and
// the documents folder. A failed lookup falls back to the home folder.
QString ConfigFolder();
QString DocumentsFolder();
