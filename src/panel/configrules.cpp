/*
 * Holds the three panel settings the configuration feeds and the rules around the configuration
 * file: reading and writing walk the settings table row by row, and the macro, hint,
 * button-placement and font-fitting helpers are pure functions of their arguments. ReadConfig
 * fills every row first and only then gives macro 3 its default, so that default looks at the
 * values just read.
 */
#include "panel/configrules.h"

#include "app/startvalues.h"
#include "panel/configtable.h"

#include <algorithm>
#include <cmath>

bool EnableComm = true;
double DefaultWatt = -1.0;
int DisplaysFontSize = 32;

namespace {

// Defined after the three globals, so in this file's order of initialization they already hold
// their starting values when it is built.
const TStartValues PanelSettingsStart(EnableComm, DefaultWatt, DisplaysFontSize);

constexpr int MacroWithDefault = 3;
constexpr int DefaultReadoutPt = 32;

} // namespace

void ResetPanelSettings()
{
    PanelSettingsStart.Restore();
}

TJuxConfig ReadConfig(const TIniFile &ini, bool dmmAutoNow)
{
    TJuxConfig c;
    for (const TConfigSetting &s : ConfigSettings())
        s.read(ini, c, dmmAutoNow);
    ApplyDefaultMacro(c.MacroCaption, c.MacroCmd);
    return c;
}

void WriteConfigSettings(TMemIniFile &ini, const TJuxConfig &c)
{
    // Each row either is in MacroSection or is not, so this and WriteConfigMacros together write
    // every row exactly once.
    for (const TConfigSetting &s : ConfigSettings())
        if (s.section != MacroSection)
            s.write(ini, c);
}

void WriteConfigMacros(TMemIniFile &ini, const TJuxConfig &c)
{
    for (const TConfigSetting &s : ConfigSettings())
        if (s.section == MacroSection)
            s.write(ini, c);
}

void ApplyDefaultMacro(std::array<QString, MacroCount + 1> &captions,
                       std::array<QString, MacroCount + 1> &commands)
{
    if (captions[MacroWithDefault].isEmpty() && commands[MacroWithDefault].isEmpty()) {
        captions[MacroWithDefault] = QStringLiteral("Read Identification");
        commands[MacroWithDefault] = QStringLiteral("*idn?");
    }
}

QString MacroHint(const QString &command)
{
    if (command.contains(u'?'))
        return command + QChar(10) + QStringLiteral("Result will be shown in Status Bar...");
    return QStringLiteral("Send Command: \"") + command + QStringLiteral("\" to device.");
}

QRect MacroButtonBounds(int i, int buttonHeight)
{
    constexpr int Top = 16, RowGap = 10, Width = 228, LeftColumn = 12, RightColumn = 256;
    // Odd i go to the left column and even i to the right; i = 3 and 4 share row 1, so with
    // buttonHeight 25 both have top 16 + 35 = 51.
    const int row = (i - 1) / 2;
    const int left = (i % 2 == 1) ? LeftColumn : RightColumn;
    return QRect(left, Top + row * (buttonHeight + RowGap), Width, buttonHeight);
}

int FitReadoutFontSize(int startPt, int readoutHeightPx, int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    const auto pixels = [dpi](int pt) { return std::llround(double(pt) * dpi / 72.0); };
    int pt = startPt < 1 ? DefaultReadoutPt : startPt;
    // No size at or above this fits (its pixel height is at least the readout's height - 0.5),
    // so a huge start takes no long walk down.
    const double above = (readoutHeightPx - 0.5) * 72.0 / dpi + 1.0;
    // With dpi 96 and a 40-pixel readout, above is 39.5 * 0.75 + 1 = 30.625, so a start of 32
    // drops to 30; the loop then rejects 30 (40 px) and 29 (39 px, since 39 + 1 = 40) and stops at
    // 28 (37 px).
    if (above < pt)
        pt = std::max(1, int(above));
    while (pt > 1 && pixels(pt) + 1 >= readoutHeightPx)
        --pt;
    return pt;
}
