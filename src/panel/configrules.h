#pragma once
// The program's configuration file "JUX-PSU.ini" as values: what its [Device], [Program] and
// [Macro] sections hold, their defaults and reading rules, and the order in which a save writes
// them (a file the save creates lists its keys in that order). The [Curve] section is the U/I
// curve program's (panel/curvefile.h). Pure rules: the main window takes these values from its
// controls and shared settings and gives them back.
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

constexpr int InitStringCount = 6;
constexpr int MacroCount = 12;

struct TJuxConfig {
    // [Device]
    QString Address;
    QString Port = QStringLiteral("115200");
    bool LinuxLockPort = false;
    std::array<QString, InitStringCount> InitStrs;
    bool ResetOnConnect = true;
    bool RestoreDMMSettings = false;
    bool DmmSetAuto = false;
    int DmmSetFunc = -1;
    int DmmSetRange = -1;
    bool RestartProgramAtEnd = false;
    bool CurrentFilter = false;
    bool ConnectAutomatically = false;
    int SaveMeasEvery = 10; // seconds, -1 no recording
    int GraphAddMs = 20;    // "GraphAddEvery"
    // [Program]
    bool TaskbarVAW = false;
    bool OnOutClearStat = false;
    bool DirForSN = true;
    bool EnableComm = true;
    bool WideWindow = false;
    double NtcA = 0.001125308852122;
    double NtcB = 0.000234711863267;
    double NtcC = 8.5663516e-08;
    double DefaultWatt = -1.0;  // file: milliwatts
    int DisplaysFontSize = 32;
    QString MonoFontName = QStringLiteral("Lucida Console");
    // [Macro], entries 1 to 12 (0 unused)
    std::array<QString, MacroCount + 1> MacroCaption;
    std::array<QString, MacroCount + 1> MacroCmd;

    bool operator==(const TJuxConfig &) const = default;
};

// Every key of [Device], [Program] and [Macro]; a missing key, or a value that does not read as
// its type, gives the default. The multimeter's auto-range flag at this moment is the default of
// "DmmSetAuto". Macro 3 gets its default when both its caption and its command are empty.
TJuxConfig ReadConfig(const TIniFile &ini, bool dmmAutoNow);

// [Device] and [Program] in the save's order, then the start-up commands "InitString0" to
// "InitString5" at the end of [Device].
void WriteConfigSettings(TMemIniFile &ini, const TJuxConfig &c);
// [Macro]: "Caption1", "Command1", "Caption2" ... "Command12".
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
