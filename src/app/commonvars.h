#pragma once
// Shared state of the program: the device description, the published reading, setpoints and
// requests, settings, flags between the threads and the window handles.
//
// Scalars that one thread writes and another reads are atomics; texts that cross threads are
// SharedText (always read as a whole copy). Values used by the main thread only are plain.
#include "platform/sharedtext.h"
#include "platform/winmsg.h"

#include <QMutex>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>

// ---- window handles and private messages ----
extern std::atomic<WndHandle> hMainWnd, hCommWnd, hGraphWnd, hMsgWnd;

// The codes (wParam) of each message: what the receiving window is asked to do. A window ignores
// a code that is not listed. PlaceBesidePeer and Greeting also cross to other running copies.
enum class MainNotify : WParam {
    FullUpdate = 0, // lParam: milliseconds since the previous reading
    Connected = 1,
    Disconnected = 2, // also hands the remaining measurement records on
    StartMainTimer = 45,
    ShowGraph = 80,
    WideLayout = 82,
    ClearStats = 83,
    DeviceInfo = 101,  // the link thread has identified the supply
    QuickUpdate = 102, // display update without the readout texts
    ThreadEnded = 105,
    GraphPaused = 120,
    GraphResumed = 124,
    RestoreDmmFunction = 210,
    RestoreDmmRange = 211,
    ClearDmmStats = 220,
    DmmIndicators = 230,
    ShowGraphReadout = 501,
    ShowMacroReply = 502,
    GraphUpdate = 600,
    PlaceBesidePeer = 1024, // lParam: the answering copy's main-window left edge
    RepairDecimalSeparator = 4096,
    ShowAbout = 4099,
    // Countdowns (lParam: passes left through the message queue), each ending in one action:
    MeasureCountdown = 8192,  // CommRequest::MeasureOnce
    DmmRangeCountdown = 8193, // RestoreDmmRange
    DmmStatsCountdown = 8194, // ClearDmmStats
    ConnectCountdown = 8195,  // RequestConnect
};

enum class CommRequest : WParam {
    MeasureOnce = 0,
    Connect = 1,
    UncheckLogging = 2, // every new connection starts without detailed logging
    Disconnect = 3,
    RunMacro = 7,
    RestartDmmFilter = 11,
    RestartDmmFilterLater = 12, // through the one-shot timer
    ResetTotals = 41,           // energy and charge
    ResetProgramSeconds = 50,
    SetProgramSeconds = 51, // lParam: the second (its low 32 bits)
    SendSetpoints = 101,
    AddPendingLog = 201,
    UpdateDmmMathEdits = 210,
};

enum class GraphCmd : WParam {
    Redraw = 1,
};

enum class PeerHello : WParam {
    Ready = 1, // a beacon took the connection and waits for the greeting
    Greeting = 1024,
};

// Each message id carries its own codes' enumeration (platform/winmsg.h).
constexpr TypedMsg<MainNotify> WM_MAIN_NOTIFY{WM_USER + 5};
constexpr TypedMsg<CommRequest> WM_COMM_REQUEST{WM_USER + 7};
constexpr TypedMsg<PeerHello> WM_PEERHELLO{WM_USER + 9};
constexpr TypedMsg<GraphCmd> WM_GRAPHCMD{WM_USER + 11};

// ---- constants ----
constexpr double InvalidReading = -268000000.0;
extern const QString CfgFileName;    // "JUX-PSU.ini"
extern const QString CmdLineHelp;    // option help, LF-separated
extern const QString NoPortHelpText; // CR LF after every line

// Thread command codes.
enum TThreadCmd : int {
    tcNone = -1,
    tcMeasure = 0,
    tcSendText = 1,
    tcReadReply = 2,
    tcSendQuery = 3,
    tcLogOn = 4,
    tcLogOff = 5,
    tcMacro = 7,
    tcCmdList = 8,
    tcSetpoints = 9,
    tcDmmFiltReset = 11,
    tcIdle = 99,
};

// ---- records ----
struct TGraphSample {
    double time = 0; // day count
    double volt = 0;
    double curr = 0;
    double power = 0;
    double res = 0;
    double dmm = 0;
};
// Records of the graph history, which link/graphhist keeps.
constexpr int GraphBufSize = 8193;

struct TMeasRecord {
    double time = 0;    // day count
    char unit[5] = {0}; // at most 4 bytes of UTF-8, NUL-terminated
    std::uint32_t status = 0;
    double dmm = 0;
    double volt = 0;
    double curr = 0;
};
// Records the measurement buffer holds, and a writer's batch (record/recorder.h).
constexpr int MeasBufSize = 3601;

// ---- the communication lock (lives for the whole program) ----
extern QMutex CommLock;

// ---- device description (written by the link thread before it announces it) ----
extern SharedText IdnText, ModelText, SerialText, FirmwareText;
extern std::atomic<double> MaxVolt, MaxAmp, MaxPower, VoltLimit, CurrLimit;
extern std::atomic<bool> DmmPresent;
extern std::atomic<int> LastConnectError;
extern SharedText LastConnectErrorDesc;

// ---- published reading ----
extern std::atomic<double> PsuVolt, PsuCurr, PsuCurrFilt, DmmValue, DmmFilt, EnergyWh, ChargeAh;
extern std::atomic<int> DmmFunction;
extern std::atomic<double> DmmRange; // in the function's unit, -1 none
extern std::atomic<bool> DmmAuto;
extern SharedText DmmUnit, DmmRaw;
extern std::atomic<std::uint32_t> PsuStatusWord;
// Counts the readings the link thread has published, each with its values under CommLock: a
// reading read together with its number is told apart from the one before, however many display
// updates show it.
extern std::atomic<std::uint64_t> PsuReadingNo;
extern std::atomic<int> ProgramSeconds;
extern std::atomic<double> PowerPeak;

// ---- setpoints and requests ----
// The setpoints the operator gives (V, A); 1 V and 0.1 A until the first is given.
extern std::atomic<double> VoltSetpoint, CurrSetpoint;
extern std::atomic<bool> OutputRequest;
extern std::atomic<std::uint8_t> OutputCmd;
extern std::atomic<bool> ProgramRunning;
extern SharedText MacroCmdText, MacroReply;

// ---- shared settings ----
extern std::atomic<int> SaveMeasEvery; // seconds, -1 off
extern std::atomic<int> GraphAddMs;
extern std::atomic<bool> UseFiltCurr, DmmUseFilt;
extern std::atomic<int> NtcMode;
extern std::atomic<double> NtcA, NtcB, NtcC;
extern std::atomic<double> DmmZero, DmmMathMul, DmmMathAdd;
extern SharedText DmmMathUnit; // at most 5 characters
extern std::atomic<bool> DmmMathOn, AutoFix;
extern bool DirForSN;
extern QString MonoFontName;
extern std::atomic<bool> LinuxLockPort, ResetOnConnect;
extern std::array<SharedText, 6> InitStrs;

// ---- flags between the threads ----
extern std::atomic<bool> Connected, DisplayBusy, GraphPaused, GraphDrawing, MeasPaused;

// ---- link constants ----
extern std::atomic<int> MeasPeriodMs, IdleSleepMs;
extern double CurrFiltB, CurrFiltA;

// ---- start-up and window values (main thread) ----
extern QString TitleOption;
extern bool PosFromCmdLine;
extern double AppStartTime;
extern SharedText MainCaption;
extern bool DarkTheme;
extern int TileLeftMax;
extern bool SplashPending;
extern bool FirstShowDone;
extern bool SetpointLock;
extern std::array<QString, 13> MacroCaption, MacroCmd; // 1..12
extern int DmmSetFunc, DmmSetRange;
extern bool DmmSetAuto;
extern bool Wide;
extern int WideWidth, WideHeight;

// ---- display and graph state (main thread) ----
extern std::uint32_t ColorVolt, ColorAmp, ColorRes, ColorPow, ColorEnergy, ColorBar, ColorDmm,
    ColorAux1, ColorAux2;
extern double StatMax1, StatMin1, StatMax2, StatMin2, StatMax3, StatMin3, StatMax4, StatMin4;
extern bool FixedScale, AdaptiveScale, ShowVolt, ShowAmp, ShowPow, ShowRes, ShowDmm;
extern QString GraphReadout;
extern double DrawMs;

// ---- per-user folders (each ends with "/") ----
extern QString CfgDir, DocsDir;

// ---- services ----
// Waits more than Ms milliseconds while the main thread's messages are processed (at least one
// pass); it sleeps while no message is waiting. Main thread only.
void Delay(std::uint32_t Ms);
// Serves the main thread's messages while busy() holds, until the GetTickMs tick `until` at the
// latest: a wait for another thread that needs the main thread meanwhile. Main thread only.
void ServeEventsWhile(bool (*busy)(), std::int64_t until);

// ---- the way back to the start ----
// Every shared variable starts with the value its definition (commonvars.cpp) gives it; each of
// these gives one owner's variables theirs back. Call them while no link thread runs. What a
// setting holds when the configuration file lacks its key is another value, the settings table's
// (panel/configtable.cpp), which loading the configuration puts in place of the start value.
void ResetDeviceInfo();       // the device description
void ResetPublishedReading(); // the published reading but PsuReadingNo, which only counts up
void ResetRequests();         // setpoints and requests
// The shared settings and the main thread's values that the configuration sets (the macros, the
// multimeter's restored function and range, the wide layout).
void ResetSharedSettings();
void ResetThreadFlags();
void ResetPlacement();        // PosFromCmdLine, TileLeftMax
void ResetMainWindowValues(); // TitleOption, FirstShowDone, SetpointLock
void ResetWindowHandles();
void ResetLinkTiming(); // MeasPeriodMs, IdleSleepMs and the current filter's weights
void ResetColors();

// The start-up's part of the shared state: the window handles, the link's timing, the settings,
// the placement and the colours back to their start values, and the start time. Called once by
// InitModules.
void InitCommonVars();
