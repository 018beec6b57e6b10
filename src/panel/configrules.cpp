#include "panel/configrules.h"

#include "platform/inifile.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool EnableComm = true;
double DefaultWatt = -1.0;
int DisplaysFontSize = 32;

namespace {

const QString Device = QStringLiteral("Device");
const QString Program = QStringLiteral("Program");
const QString Macro = QStringLiteral("Macro");

constexpr int MacroWithDefault = 3;
constexpr int DefaultReadoutPt = 32;

QString InitKey(int i)
{
    return QStringLiteral("InitString") + QString::number(i);
}

QString CaptionKey(int i)
{
    return QStringLiteral("Caption") + QString::number(i);
}

QString CommandKey(int i)
{
    return QStringLiteral("Command") + QString::number(i);
}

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

void ReadDevice(const TIniFile &ini, TJuxConfig &c, bool dmmAutoNow)
{
    c.Address = ini.ReadString(Device, "Address", c.Address);
    c.Port = ini.ReadString(Device, "Port", c.Port);
    c.LinuxLockPort = ini.ReadBool(Device, "LinuxLockPort", c.LinuxLockPort);
    for (int i = 0; i < InitStringCount; ++i)
        c.InitStrs[i] = ini.ReadString(Device, InitKey(i), QString());
    c.ResetOnConnect = ini.ReadBool(Device, "ResetOnConnect", c.ResetOnConnect);
    c.RestoreDMMSettings = ini.ReadBool(Device, "RestoreDMMSettings", c.RestoreDMMSettings);
    c.DmmSetAuto = ini.ReadBool(Device, "DmmSetAuto", dmmAutoNow);
    c.DmmSetFunc = ini.ReadInteger(Device, "DmmSetFunc", c.DmmSetFunc);
    c.DmmSetRange = ini.ReadInteger(Device, "DmmSetRange", c.DmmSetRange);
    c.RestartProgramAtEnd = ini.ReadBool(Device, "RestartProgramAtEnd", c.RestartProgramAtEnd);
    c.CurrentFilter = ini.ReadBool(Device, "CurrentFilter", c.CurrentFilter);
    c.ConnectAutomatically = ini.ReadBool(Device, "ConnectAutomatically", c.ConnectAutomatically);
    c.SaveMeasEvery = ini.ReadInteger(Device, "SaveMeasEvery", c.SaveMeasEvery);
    c.GraphAddMs = ini.ReadInteger(Device, "GraphAddEvery", c.GraphAddMs);
}

void ReadProgram(const TIniFile &ini, TJuxConfig &c)
{
    c.TaskbarVAW = ini.ReadBool(Program, "TaskbarVAW", c.TaskbarVAW);
    c.OnOutClearStat = ini.ReadBool(Program, "OnOutClearStat", c.OnOutClearStat);
    c.DirForSN = ini.ReadBool(Program, "DirForSN", c.DirForSN);
    c.EnableComm = ini.ReadBool(Program, "EnableComm", c.EnableComm);
    c.WideWindow = ini.ReadBool(Program, "WideWindow", c.WideWindow);
    c.NtcA = ini.ReadFloat(Program, "ThermCoefA", c.NtcA);
    c.NtcB = ini.ReadFloat(Program, "ThermCoefB", c.NtcB);
    c.NtcC = ini.ReadFloat(Program, "ThermCoefC", c.NtcC);
    c.DefaultWatt = ini.ReadInteger(Program, "DefaultWatt", ToMilliwatts(c.DefaultWatt)) * 0.001;
    c.DisplaysFontSize = ini.ReadInteger(Program, "DisplaysFontSize", c.DisplaysFontSize);
    c.MonoFontName = ini.ReadString(Program, "MonospaceFont", c.MonoFontName);
}

} // namespace

TJuxConfig ReadConfig(const TIniFile &ini, bool dmmAutoNow)
{
    TJuxConfig c;
    ReadDevice(ini, c, dmmAutoNow);
    ReadProgram(ini, c);
    for (int i = 1; i <= MacroCount; ++i) {
        c.MacroCaption[i] = ini.ReadString(Macro, CaptionKey(i), QString());
        c.MacroCmd[i] = ini.ReadString(Macro, CommandKey(i), QString());
    }
    ApplyDefaultMacro(c.MacroCaption, c.MacroCmd);
    return c;
}

void WriteConfigSettings(TMemIniFile &ini, const TJuxConfig &c)
{
    ini.WriteString(Device, "Address", c.Address);
    ini.WriteString(Device, "Port", c.Port);
    ini.WriteBool(Device, "LinuxLockPort", c.LinuxLockPort);
    ini.WriteBool(Device, "ResetOnConnect", c.ResetOnConnect);
    ini.WriteBool(Device, "RestartProgramAtEnd", c.RestartProgramAtEnd);
    ini.WriteBool(Device, "CurrentFilter", c.CurrentFilter);
    ini.WriteBool(Device, "ConnectAutomatically", c.ConnectAutomatically);
    ini.WriteInteger(Device, "SaveMeasEvery", c.SaveMeasEvery);
    ini.WriteInteger(Device, "GraphAddEvery", c.GraphAddMs);
    ini.WriteBool(Device, "RestoreDMMSettings", c.RestoreDMMSettings);
    ini.WriteBool(Device, "DmmSetAuto", c.DmmSetAuto);
    ini.WriteInteger(Device, "DmmSetFunc", c.DmmSetFunc);
    ini.WriteInteger(Device, "DmmSetRange", c.DmmSetRange);

    ini.WriteBool(Program, "TaskbarVAW", c.TaskbarVAW);
    ini.WriteBool(Program, "OnOutClearStat", c.OnOutClearStat);
    ini.WriteBool(Program, "DirForSN", c.DirForSN);
    ini.WriteBool(Program, "EnableComm", c.EnableComm);
    ini.WriteBool(Program, "WideWindow", c.WideWindow);
    ini.WriteString(Program, "MonospaceFont", c.MonoFontName);
    ini.WriteInteger(Program, "DisplaysFontSize", c.DisplaysFontSize);
    ini.WriteInteger(Program, "DefaultWatt", ToMilliwatts(c.DefaultWatt));
    ini.WriteFloat(Program, "ThermCoefA", c.NtcA);
    ini.WriteFloat(Program, "ThermCoefB", c.NtcB);
    ini.WriteFloat(Program, "ThermCoefC", c.NtcC);

    for (int i = 0; i < InitStringCount; ++i)
        ini.WriteString(Device, InitKey(i), c.InitStrs[i]);
}

void WriteConfigMacros(TMemIniFile &ini, const TJuxConfig &c)
{
    for (int i = 1; i <= MacroCount; ++i) {
        ini.WriteString(Macro, CaptionKey(i), c.MacroCaption[i]);
        ini.WriteString(Macro, CommandKey(i), c.MacroCmd[i]);
    }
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
    if (above < pt)
        pt = std::max(1, int(above));
    while (pt > 1 && pixels(pt) + 1 >= readoutHeightPx)
        --pt;
    return pt;
}
