#pragma once
// The program's configuration file "JUX-PSU.ini" as values: what its [Device], [Program] and
// [Macro] sections hold, and their reading and writing. Each key's section, type, default and
// place in the program is a row of the settings table (configtable.h), which also gives the
// order in which a save writes them (a file the save creates lists its keys in that order). The
// [Curve] section is the U/I curve program's (panel/curvefile.h). Pure rules: the main window
// takes these values from its controls and shared settings and gives them back.
#include <QRect>
#include <QString>
#include <array>

class TIniFile;
class TMemIniFile;

// Settings the configuration file feeds: whether the communication window may be opened from the
// main window's menu, the default power in watts (nothing else reads it) and the starting size in
// points of the large readouts' fitting.
extern bool EnableComm;
extern double DefaultWatt;
extern int DisplaysFontSize;
// The three back to the values their definitions give (configrules.cpp).
void ResetPanelSettings();

constexpr int InitStringCount = 6;
constexpr int MacroCount = 12;

// The defaults are the settings table's; a TJuxConfig made here holds empty texts, false and 0.
struct TJuxConfig {
    // [Device]
    QString Address;
    QString Port;
    bool LinuxLockPort = false;
    std::array<QString, InitStringCount> InitStrs;
    bool ResetOnConnect = false;
    bool RestoreDMMSettings = false;
    bool DmmSetAuto = false;
    int DmmSetFunc = 0;
    int DmmSetRange = 0;
    bool RestartProgramAtEnd = false;
    bool CurrentFilter = false;
    bool ConnectAutomatically = false;
    int SaveMeasEvery = 0; // seconds, -1 no recording
    int GraphAddMs = 0;    // "GraphAddEvery"
    // [Program]
    bool TaskbarVAW = false;
    bool OnOutClearStat = false;
    bool DirForSN = false;
    bool EnableComm = false;
    bool WideWindow = false;
    double NtcA = 0;
    double NtcB = 0;
    double NtcC = 0;
    double DefaultWatt = 0; // file: milliwatts
    int DisplaysFontSize = 0;
    QString MonoFontName;
    // [Macro], entries 1 to 12 (0 unused)
    std::array<QString, MacroCount + 1> MacroCaption;
    std::array<QString, MacroCount + 1> MacroCmd;

    bool operator==(const TJuxConfig &) const = default;
};

// Every key of [Device], [Program] and [Macro]; a missing key, or a value that does not read as
// its type, gives the default. The multimeter's auto-range flag at this moment is the default of
// "DmmSetAuto". Macro 3 gets its default when both its caption and its command are empty.
TJuxConfig ReadConfig(const TIniFile &ini, bool dmmAutoNow);

// A save writes [Device] and [Program] before the [Curve] program, [Macro] after it; each in
// the order of the settings table.
void WriteConfigSettings(TMemIniFile &ini, const TJuxConfig &c);
void WriteConfigMacros(TMemIniFile &ini, const TJuxConfig &c);

// Macro 3 becomes "Read Identification" / "*idn?" when both its texts are empty.
void ApplyDefaultMacro(std::array<QString, MacroCount + 1> &captions,
                       std::array<QString, MacroCount + 1> &commands);

// The hint of a macro button: a query says where its result goes, anything else what is sent.
QString MacroHint(const QString &command);
// Where macro button i (1 to 12) stands on its page: two columns, rows 10 pixels apart.
QRect MacroButtonBounds(int i, int buttonHeight);

// The largest readout font size, in points, from startPt down, whose pixel height (at dpi dots
// per inch, rounded) plus 1 stays below the readout's height. A start below 1 is no font size:
// the fitting starts from the default 32 then. Never below 1.
int FitReadoutFontSize(int startPt, int readoutHeightPx, int dpi);
