/*
 * Keeps the application title in one file-local string, set and read here.
 */
#include "platform/apptitle.h"

namespace {
QString appTitle;
}

void SetApplicationTitle(const QString &title)
{
    appTitle = title;
}

QString ApplicationTitle()
{
    return appTitle;
}
