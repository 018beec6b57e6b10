/*
 * Appends one fixed subpath to the per-user config and documents folders; InitUserDirs stores the
 * results in DocsDir and CfgDir.
 */
#include "app/userdirs.h"

#include "app/commonvars.h"
#include "platform/shellfolders.h"

namespace {
const QString kAppFolder = QStringLiteral("/brindlow/JUX-PSU/");
}

QString GetAppDataDir()
{
    return ConfigFolder();
}

QString GetDocumentsDir()
{
    return DocumentsFolder();
}

void InitUserDirs()
{
    DocsDir = GetDocumentsDir() + kAppFolder;
    CfgDir = GetAppDataDir() + kAppFolder;
}
