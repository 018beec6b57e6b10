// The settings table (panel/configtable.h). The rows are made in MakeSettings at the end; above
// it stand the types of the values in the file and the places in the program that rows name.
#include "panel/configtable.h"

#include "app/commonvars.h"
#include "link/linkvars.h"
#include "link/vcomm.h"
#include "panel/configrules.h"
#include "panel/jxfront.h"
#include "platform/inifile.h"
#include "platform/monofont.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

const QString MacroSection = QStringLiteral("Macro");

namespace {

const QString Device = QStringLiteral("Device");
const QString Program = QStringLiteral("Program");

// Milliwatts in the file, watts in the program.
int ToMilliwatts(double watts)
{
    // Rounded, not cut: the watts came from whole milliwatts, and cutting would turn some of
    // them (from about 2097 W up) into one milliwatt less at every save.
    const double mw = std::round(watts * 1000.0);
    if (std::isnan(mw))
        return 0;
    return int(std::clamp(mw, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// ---- the types of the values in the file ----

template <class V, auto ReadValue, auto WriteValue>
struct IniType {
    using Value = V;
    static V Read(const TIniFile &ini, const QString &s, const QString &k, const V &def)
    {
        return (ini.*ReadValue)(s, k, def);
    }
    static void Write(TMemIniFile &ini, const QString &s, const QString &k, const V &v)
    {
        (ini.*WriteValue)(s, k, v);
    }
};
using IniText = IniType<QString, &TIniFile::ReadString, &TMemIniFile::WriteString>;
using IniBool = IniType<bool, &TIniFile::ReadBool, &TMemIniFile::WriteBool>;
using IniInteger = IniType<int, &TIniFile::ReadInteger, &TMemIniFile::WriteInteger>;
using IniFloat = IniType<double, &TIniFile::ReadFloat, &TMemIniFile::WriteFloat>;

// Watts, kept in the file as a whole number of milliwatts.
struct IniMilliwatts {
    using Value = double;
    static double Read(const TIniFile &ini, const QString &s, const QString &k, double def)
    {
        return ini.ReadInteger(s, k, ToMilliwatts(def)) * 0.001;
    }
    static void Write(TMemIniFile &ini, const QString &s, const QString &k, double v)
    {
        ini.WriteInteger(s, k, ToMilliwatts(v));
    }
};

// The default of a key that follows the multimeter's auto-range flag at the moment of reading.
struct TDmmAutoNow {};
constexpr TDmmAutoNow DmmAutoNow;

template <class D>
D DefaultNow(const D &fixed, bool)
{
    return fixed;
}
bool DefaultNow(TDmmAutoNow, bool dmmAutoNow)
{
    return dmmAutoNow;
}

// ---- places in the program ----

// A shared setting: applied to `into` and collected from `from`, most often the same one.
template <class Into, class From>
struct SharedPlace {
    Into &into;
    From &from;
    template <class V>
    void Apply(TJUXfrontF &, const V &v) const
    {
        into = v;
    }
    template <class V>
    void Collect(const TJUXfrontF &, V &v) const
    {
        v = from;
    }
};
template <class Var>
SharedPlace<Var, Var> Shared(Var &var)
{
    return {var, var};
}
template <class Into, class From>
SharedPlace<Into, From> Shared(Into &into, From &from)
{
    return {into, from};
}

// A check item of the main window's menus, and a shared flag that follows it if there is one.
struct MainCheck {
    TFrontOption option;
    std::atomic<bool> *follower = nullptr;
    void Apply(TJUXfrontF &w, bool v) const
    {
        w.SetOptionChecked(option, v);
        if (follower)
            *follower = w.OptionChecked(option);
    }
    void Collect(const TJUXfrontF &w, bool &v) const { v = w.OptionChecked(option); }
};

// A value that the communication window shows, read with get and set with set.
template <class V, class SetArg>
struct CommValue {
    V (Tpsucomf::*get)() const;
    void (Tpsucomf::*set)(SetArg);
    void Apply(TJUXfrontF &, const V &v) const
    {
        if (psucomf)
            (psucomf->*set)(v);
    }
    void Collect(const TJUXfrontF &, V &v) const
    {
        if (psucomf)
            v = (psucomf->*get)();
    }
};
using CommCheck = CommValue<bool, bool>;
using CommEdit = CommValue<QString, const QString &>;

// What the multimeter gets back at the next connection: loaded into a shared setting, saved as
// the item picked in the radio group at the moment of the save.
struct RestorePick {
    int &into;
    int (TJUXfrontF::*checked)() const;
    void Apply(TJUXfrontF &, int v) const { into = v; }
    void Collect(const TJUXfrontF &w, int &v) const { v = (w.*checked)(); }
};

// The wide layout, taken once the message loop runs; saved as the layout shown.
struct WideLayout {
    void Apply(TJUXfrontF &, bool v) const
    {
        if (v)
            PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::WideLayout, 0);
    }
    void Collect(const TJUXfrontF &, bool &v) const { v = Wide; }
};

// ---- rows ----

// An entry of one of TJuxConfig's arrays.
template <class Array>
auto Item(Array TJuxConfig::*array, int i)
{
    return [ array, i ](auto &c) -> auto &
    {
        return (c.*array)[i];
    };
}

// One setting: its key in its section, kept in the file as Type, with its default; held in
// TJuxConfig by field, and found in the program at place.
template <class Type, class Default, class Field, class Place>
TConfigSetting Row(const QString &section, const QString &key, Default def, Field field,
                   Place place)
{
    using V = typename Type::Value;
    static_assert(std::is_same_v<std::remove_cvref_t<std::invoke_result_t<Field, TJuxConfig &>>, V>,
                  "the row's type is not the type of its member");
    return {section,
            key,
            [=](const TIniFile &ini, TJuxConfig &c, bool dmmAutoNow) {
                const V fallback(DefaultNow(def, dmmAutoNow));
                std::invoke(field, c) = Type::Read(ini, section, key, fallback);
            },
            [=](TMemIniFile &ini, const TJuxConfig &c) {
                Type::Write(ini, section, key, std::invoke(field, c));
            },
            [=](TJUXfrontF &w, const TJuxConfig &c) { place.Apply(w, std::invoke(field, c)); },
            [=](const TJUXfrontF &w, TJuxConfig &c) { place.Collect(w, std::invoke(field, c)); }};
}

// The table, in the order of a save: type, section, key, default, member, place.
std::vector<TConfigSetting> MakeSettings()
{
    using C = TJuxConfig;
    using Main = TJUXfrontF;
    using Comm = Tpsucomf;
    std::vector<TConfigSetting> t = {
        Row<IniText>(Device, "Address", QString(), &C::Address,
                     CommEdit{&Comm::PortName, &Comm::SetPortName}),
        Row<IniText>(Device, "Port", QString::number(DefaultPortSpeed), &C::Port,
                     CommEdit{&Comm::PortSpeed, &Comm::SetPortSpeed}),
        Row<IniBool>(Device, "LinuxLockPort", false, &C::LinuxLockPort, Shared(LinuxLockPort)),
        Row<IniBool>(Device, "ResetOnConnect", true, &C::ResetOnConnect, Shared(ResetOnConnect)),
        Row<IniBool>(Device, "RestartProgramAtEnd", false, &C::RestartProgramAtEnd,
                     CommCheck{&Comm::RestartProgramAtEnd, &Comm::SetRestartProgramAtEnd}),
        Row<IniBool>(Device, "CurrentFilter", false, &C::CurrentFilter,
                     MainCheck{TFrontOption::CurrentFilter, &UseFiltCurr}),
        Row<IniBool>(Device, "ConnectAutomatically", false, &C::ConnectAutomatically,
                     CommCheck{&Comm::ConnectAutomatically, &Comm::SetConnectAutomatically}),
        Row<IniInteger>(Device, "SaveMeasEvery", 10, &C::SaveMeasEvery, Shared(SaveMeasEvery)),
        Row<IniInteger>(Device, "GraphAddEvery", 20, &C::GraphAddMs, Shared(GraphAddMs)),
        Row<IniBool>(Device, "RestoreDMMSettings", false, &C::RestoreDMMSettings,
                     CommCheck{&Comm::RestoreDmmSettings, &Comm::SetRestoreDmmSettings}),
        Row<IniBool>(Device, "DmmSetAuto", DmmAutoNow, &C::DmmSetAuto, Shared(DmmSetAuto, DmmAuto)),
        Row<IniInteger>(Device, "DmmSetFunc", -1, &C::DmmSetFunc,
                        RestorePick{DmmSetFunc, &Main::CheckedDmmFunction}),
        Row<IniInteger>(Device, "DmmSetRange", -1, &C::DmmSetRange,
                        RestorePick{DmmSetRange, &Main::CheckedDmmRange}),

        Row<IniBool>(Program, "TaskbarVAW", false, &C::TaskbarVAW,
                     MainCheck{TFrontOption::TaskbarTitle}),
        Row<IniBool>(Program, "OnOutClearStat", false, &C::OnOutClearStat,
                     MainCheck{TFrontOption::ClearStatsOnOutputOn}),
        Row<IniBool>(Program, "DirForSN", true, &C::DirForSN, Shared(DirForSN)),
        Row<IniBool>(Program, "EnableComm", true, &C::EnableComm, Shared(EnableComm)),
        Row<IniBool>(Program, "WideWindow", false, &C::WideWindow, WideLayout{}),
        Row<IniText>(Program, "MonospaceFont", LayoutMonoFamily, &C::MonoFontName,
                     Shared(MonoFontName)),
        Row<IniInteger>(Program, "DisplaysFontSize", 32, &C::DisplaysFontSize,
                        Shared(DisplaysFontSize)),
        Row<IniMilliwatts>(Program, "DefaultWatt", -1.0, &C::DefaultWatt, Shared(DefaultWatt)),
        Row<IniFloat>(Program, "ThermCoefA", 0.001125308852122, &C::NtcA, Shared(NtcA)),
        Row<IniFloat>(Program, "ThermCoefB", 0.000234711863267, &C::NtcB, Shared(NtcB)),
        Row<IniFloat>(Program, "ThermCoefC", 8.5663516e-08, &C::NtcC, Shared(NtcC)),
    };
    // The start-up commands close [Device], after [Program] in a new file.
    for (int i = 0; i < InitStringCount; ++i)
        t.push_back(Row<IniText>(Device, "InitString" + QString::number(i), QString(),
                                 Item(&C::InitStrs, i), Shared(InitStrs[i])));
    for (int i = 1; i <= MacroCount; ++i) {
        const QString n = QString::number(i);
        t.push_back(Row<IniText>(MacroSection, "Caption" + n, QString(), Item(&C::MacroCaption, i),
                                 Shared(MacroCaption[i])));
        t.push_back(Row<IniText>(MacroSection, "Command" + n, QString(), Item(&C::MacroCmd, i),
                                 Shared(MacroCmd[i])));
    }
    return t;
}

} // namespace

std::span<const TConfigSetting> ConfigSettings()
{
    static const std::vector<TConfigSetting> settings = MakeSettings();
    return settings;
}
