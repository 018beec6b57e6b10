#pragma once
#include <QString>

// The per-user folders without a trailing "/".
QString GetAppDataDir();
QString GetDocumentsDir();
// Sets DocsDir, CfgDir (each + "/brindlow/JUX-PSU/"), MeasPeriodMs and IdleSleepMs.
void InitUserDirs();
