#pragma once
#include <QString>

// The per-user folders without a trailing "/".
QString GetAppDataDir();
QString GetDocumentsDir();
// Sets DocsDir and CfgDir (each + "/brindlow/JUX-PSU/").
void InitUserDirs();
