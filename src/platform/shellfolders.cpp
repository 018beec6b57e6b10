/*
 * Resolves two per-user folders through one lookup that falls back to the home folder.
 */
#include "platform/shellfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString lookup(QStandardPaths::StandardLocation where)
{
    QString dir = QStandardPaths::writableLocation(where);
    if (dir.isEmpty())
        dir = QDir::homePath();
    // Stops at one character so a root "/" survives, while "/a//" becomes "/a".
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

} // namespace

QString ConfigFolder()
{
    return lookup(QStandardPaths::GenericConfigLocation);
}

QString DocumentsFolder()
{
    return lookup(QStandardPaths::DocumentsLocation);
}
