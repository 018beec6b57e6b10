#pragma once
// The settings of the configuration file as one table, a row for each key: its section and key,
// the type of its value in the file, its default, the member of TJuxConfig that holds it and its
// place in the program (a shared setting, a control of the main window, or a value of the
// communication window). Reading and writing the file (configrules.cpp), applying a
// configuration to the program and collecting it back (jxconfig.cpp) all walk the table, so a
// new setting is a new row (configtable.cpp) and a member of TJuxConfig. The rows stand in the
// order in which a save writes them. The [Curve] program is not in the table (curvefile.h).
#include <QString>
#include <functional>
#include <span>

class TIniFile;
class TMemIniFile;
class TJUXfrontF;
struct TJuxConfig;

struct TConfigSetting {
    QString section;
    QString key;
    // A missing key, or a value that does not read as the row's type, gives the default; the
    // default of "DmmSetAuto" is the multimeter's auto-range flag at the moment, dmmAutoNow.
    std::function<void(const TIniFile &, TJuxConfig &, bool dmmAutoNow)> read;
    std::function<void(TMemIniFile &, const TJuxConfig &)> write;
    // Into the program and back. A value of the communication window, while there is none, is
    // passed over: nothing is applied, and the collected value stays as it was.
    std::function<void(TJUXfrontF &, const TJuxConfig &)> apply;
    std::function<void(const TJUXfrontF &, TJuxConfig &)> collect;
};

// "Macro": the section a save writes after the [Curve] program, the others before it.
extern const QString MacroSection;

std::span<const TConfigSetting> ConfigSettings();
