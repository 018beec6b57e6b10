/*
 * Defines every shared variable with its start value and, after all of them, one TStartValues per
 * owner group, built from references to that group's variables. Each Reset function calls its
 * group's Restore. InitCommonVars resets the groups that start-up needs and then records the start
 * time. Delay and ServeEventsWhile keep the main thread's event loop turning while that thread
 * waits: Delay until a time has passed, ServeEventsWhile while a caller's condition holds.
 */
#include "app/commonvars.h"

#include "app/msgwu.h"
#include "app/startvalues.h"
#include "platform/datetime.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>

// Zero until each window stores its own handle; ResetWindowHandles puts all four back to zero.
std::atomic<WndHandle> hMainWnd{0}, hCommWnd{0}, hGraphWnd{0}, hMsgWnd{0};

const QString CfgFileName = QStringLiteral("JUX-PSU.ini");

// RunDralto shows this in an information box when the first argument contains '?', adding one more
// line break.
const QString CmdLineHelp = QStringLiteral("Command line options: \n"
                                           " /t - application \"title\"\n"
                                           " /a - serial port\n"
                                           " /p - port speed\n"
                                           " /c - connect on startup\n"
                                           " /n - do not autoconnect on startup\n"
                                           " /l - left position of window\n"
                                           " /u - upper position of window\n"
                                           "\n"
                                           "dralto-x86_64.exe /a com5");

// ShowWhatToConnectTo puts this into the front window's info label when the port field is empty.
const QString NoPortHelpText =
    QStringLiteral("Connect to an PSU first.\r\n"
                   "Click on [Communication] in menu [Settings] and set Serial port\r\n"
                   "and speed (115200 is default) of your Power Supply.\r\n"
                   "On Windows it is usualy like COM10.\r\n"
                   "\r\n"
                   "Linux serial ports are like /dev/ttyUSB0\r\n"
                   "If you get connection error 13, you may need to add user to\r\n"
                   "dialout group by running command:\r\n"
                   " sudo usermod -a -G dialout $USER\r\n"
                   "On some systems group name may be different so try run:\r\n"
                   " sudo usermod -a -G $(stat -c \"%G\" <device path>) <username> \r\n"
                   "LogOut ang LogIn again or Restart your computer to apply changes!\r\n"
                   "\r\n"
                   "To save program configuration and Serial port name, click on menu\r\n"
                   "[Save Program Configuration] in [Tools] on Communication screen.\r\n");

QMutex CommLock;

SharedText IdnText, ModelText, SerialText, FirmwareText;
std::atomic<double> MaxVolt{0}, MaxAmp{0}, MaxPower{0}, VoltLimit{0}, CurrLimit{0};
std::atomic<bool> DmmPresent{true};
std::atomic<int> LastConnectError{0};
SharedText LastConnectErrorDesc;

std::atomic<double> PsuVolt{0}, PsuCurr{0}, PsuCurrFilt{0}, DmmValue{0}, DmmFilt{0}, EnergyWh{0},
    ChargeAh{0};
std::atomic<int> DmmFunction{0};
std::atomic<double> DmmRange{0};
std::atomic<bool> DmmAuto{false};
SharedText DmmUnit, DmmRaw;
std::atomic<std::uint32_t> PsuStatusWord{0};
std::atomic<std::uint64_t> PsuReadingNo{0};
std::atomic<int> ProgramSeconds{0};
std::atomic<double> PowerPeak{0};

std::atomic<double> VoltSetpoint{1.0}, CurrSetpoint{0.1};
std::atomic<bool> OutputRequest{false};
std::atomic<std::uint8_t> OutputCmd{0};
std::atomic<bool> ProgramRunning{false};
SharedText MacroCmdText, MacroReply;

std::atomic<int> SaveMeasEvery{0};
std::atomic<int> GraphAddMs{10};
std::atomic<bool> UseFiltCurr{false}, DmmUseFilt{false};
std::atomic<int> NtcMode{0};
std::atomic<double> NtcA{0}, NtcB{0}, NtcC{0};
std::atomic<double> DmmZero{0}, DmmMathMul{1.0}, DmmMathAdd{0.0};
SharedText DmmMathUnit;
std::atomic<bool> DmmMathOn{false}, AutoFix{true};
bool DirForSN = false;
QString MonoFontName;
std::atomic<bool> LinuxLockPort{false}, ResetOnConnect{false};
std::array<SharedText, 6> InitStrs;

std::atomic<bool> Connected{false}, DisplayBusy{false}, GraphPaused{false}, GraphDrawing{false},
    MeasPaused{false};

namespace {
// The share of a new reading in the filtered current.
constexpr double NewCurrentWeight = 0.03;
} // namespace

std::atomic<int> MeasPeriodMs{80}, IdleSleepMs{10};
// Both weights come from NewCurrentWeight, so they always sum to 1 (0.03 + 0.97); ResetLinkTiming
// restores this pair.
double CurrFiltB = NewCurrentWeight;
double CurrFiltA = 1 - NewCurrentWeight;

QString TitleOption;
bool PosFromCmdLine = false;
double AppStartTime = 0;
SharedText MainCaption;
bool DarkTheme = false;
int TileLeftMax = 0;
bool SplashPending = true;
bool FirstShowDone = false;
bool SetpointLock = false;
std::array<QString, 13> MacroCaption, MacroCmd;
int DmmSetFunc = -1, DmmSetRange = -1;
bool DmmSetAuto = false;
bool Wide = false;
int WideWidth = 0, WideHeight = 0;

// ColorsStart records these values, so ResetColors undoes the changes the colour scheme makes at
// the first showing.
std::uint32_t ColorVolt = 0x804000, ColorAmp = 0x000040, ColorRes = 0x0080FF, ColorPow = 0xFF0080,
              ColorEnergy = 0x436343, ColorBar = 0xFF0080, ColorDmm = 0xA0A000,
              ColorAux1 = 0x009080, ColorAux2 = 0x002080;
double StatMax1 = 0, StatMin1 = 0, StatMax2 = 0, StatMin2 = 0, StatMax3 = 0, StatMin3 = 0,
       StatMax4 = 0, StatMin4 = 0;
bool FixedScale = false, AdaptiveScale = false, ShowVolt = false, ShowAmp = false, ShowPow = false,
     ShowRes = false, ShowDmm = false;
QString GraphReadout;
double DrawMs = 0;

QString CfgDir, DocsDir;

// ---- the start values, by owner ----
// Each group takes its values from the definitions above while the program's static objects are
// made, before anything has changed them.
namespace {

// Every variable named here is defined above in this file, so in-file initialisation order has
// already given each its start value when these objects are made. PsuReadingNo is left out of
// PublishedReadingStart, so a reset never moves that count backwards.
const TStartValues DeviceInfoStart(IdnText, ModelText, SerialText, FirmwareText, MaxVolt, MaxAmp,
                                   MaxPower, VoltLimit, CurrLimit, DmmPresent, LastConnectError,
                                   LastConnectErrorDesc);
const TStartValues PublishedReadingStart(PsuVolt, PsuCurr, PsuCurrFilt, DmmValue, DmmFilt, EnergyWh,
                                         ChargeAh, DmmFunction, DmmRange, DmmAuto, DmmUnit, DmmRaw,
                                         PsuStatusWord, ProgramSeconds, PowerPeak);
const TStartValues RequestsStart(VoltSetpoint, CurrSetpoint, OutputRequest, OutputCmd,
                                 ProgramRunning, MacroCmdText, MacroReply);
// Mixes atomics with plain main-thread values (the macro arrays, DmmSetFunc, DmmSetRange,
// DmmSetAuto, Wide), so ResetSharedSettings also changes main-thread state.
const TStartValues SharedSettingsStart(SaveMeasEvery, GraphAddMs, UseFiltCurr, DmmUseFilt, NtcMode,
                                       NtcA, NtcB, NtcC, DmmZero, DmmMathMul, DmmMathAdd,
                                       DmmMathUnit, DmmMathOn, AutoFix, DirForSN, MonoFontName,
                                       LinuxLockPort, ResetOnConnect, InitStrs, MacroCaption,
                                       MacroCmd, DmmSetFunc, DmmSetRange, DmmSetAuto, Wide);
const TStartValues ThreadFlagsStart(Connected, DisplayBusy, GraphPaused, GraphDrawing, MeasPaused);
const TStartValues PlacementStart(PosFromCmdLine, TileLeftMax);
const TStartValues MainWindowStart(TitleOption, FirstShowDone, SetpointLock);
const TStartValues WindowHandlesStart(hMainWnd, hCommWnd, hGraphWnd, hMsgWnd);
const TStartValues LinkTimingStart(MeasPeriodMs, IdleSleepMs, CurrFiltB, CurrFiltA);
const TStartValues ColorsStart(ColorVolt, ColorAmp, ColorRes, ColorPow, ColorEnergy, ColorBar,
                               ColorDmm, ColorAux1, ColorAux2);

} // namespace

// Nothing in these functions takes CommLock, so keeping the link thread stopped is the caller's
// duty.
void ResetDeviceInfo()
{
    DeviceInfoStart.Restore();
}

void ResetPublishedReading()
{
    PublishedReadingStart.Restore();
}

void ResetRequests()
{
    RequestsStart.Restore();
}

void ResetSharedSettings()
{
    SharedSettingsStart.Restore();
}

void ResetThreadFlags()
{
    ThreadFlagsStart.Restore();
}

void ResetPlacement()
{
    PlacementStart.Restore();
}

void ResetMainWindowValues()
{
    MainWindowStart.Restore();
}

void ResetWindowHandles()
{
    WindowHandlesStart.Restore();
}

void ResetLinkTiming()
{
    LinkTimingStart.Restore();
}

void ResetColors()
{
    ColorsStart.Restore();
}

// Returns only when the time left is negative, so more than Ms milliseconds have passed, with at
// least one processEvents pass before that.
void Delay(std::uint32_t Ms)
{
    // A zero request is treated as 1 ms.
    if (Ms == 0)
        Ms = 1;
    const std::int64_t target = GetTickMs() + Ms;
    // Between passes the thread sleeps until an event arrives or this timer ends the wait, instead
    // of spinning a core for the whole time.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const std::int64_t left = target - GetTickMs();
        // The comparison is strict. With Ms = 10 started at tick 1000, the target is 1010 and the
        // call returns at tick 1011 or later.
        if (left < 0)
            return;
        // Armed 1 ms past the remaining time, so the wake falls after the target. For example, 7
        // ms left at tick 1003 arms an 8 ms timer. Starting it again each pass replaces the
        // previous one.
        wake.start(std::chrono::milliseconds(left + 1));
        // Blocks until the timer's event or any other event arrives; a pass woken early works out
        // the time left again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// busy() is tested before each pass, so a false at entry returns at once. Each pass serves events
// for up to 10 ms and then sleeps 2 ms, so `until` can be overrun by about one pass.
void ServeEventsWhile(bool (*busy)(), std::int64_t until)
{
    while (busy() && GetTickMs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// InitModules runs this before the command line is read and before the configuration loads, so
// both of those overwrite these start values and are not overwritten by them.
void InitCommonVars()
{
    ResetWindowHandles();
    ResetLinkTiming();
    ResetSharedSettings();
    ResetPlacement();
    // The colour scheme changes some of the colours at the first showing.
    ResetColors();
    // Taken after the resets.
    AppStartTime = NowDays();
}
