#pragma once
// The About box's text and the start-up picture of the main window.
#include "app/versioninfo.h"

#include <QString>

// The warning sign and CR LF: ends the version part of the About text and marks the picture.
extern const QString SplashText;
// The start-up picture in the program's resources.
extern const QString SplashResource; // ":/PNG/zobrazok"

// The texts that the About box is made of, each from its getter.
struct TAboutPieces {
    QString fileDescription;
    QString productVersion;
    QString compiledDate;
    QString companyName;
    QString legalCopyright;
    QString legalTrademarks;
    QString toolkitVersion;
    QString compilerInfo;
    QString targetInfo;
    QString widgetSet;
    QString cpuInfo;
};
TAboutPieces AboutPieces(const TVersionInfo &info = CreateVersionInfo());
// The whole text, CR LF between its lines, ending with the command-line help.
QString AboutText(const TAboutPieces &p);

// Registers the start-up picture with the resources (the library's resources are not
// registered by themselves). Any number of calls.
void RegisterSplashPicture();
