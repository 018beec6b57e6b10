#pragma once
#include "platform/winmsg.h"

#include <QMainWindow>
#include <QPixmap>
#include <QVariant>
#include <cstdint>

namespace Ui {
class TJUXfrontF;
}
class QAction;
class QFileDialog;
class QTimer;
class SessionEndWatcher;
class TIniFile;
class TMemIniFile;
struct TJuxConfig;
struct TLayoutPlaces;
struct TPeerPlacement;

// The "default colour" that a colour can name: the control's own background from the palette.
constexpr std::int64_t clDefault = 0x20000000;

// The Tag every control and menu item carries (a number the program keeps with it; 0 unless
// set). Stored as a dynamic property, so any object of the form can hold one.
inline std::int64_t Tag(const QObject *o)
{
    return o->property("Tag").toLongLong();
}
inline void SetTag(QObject *o, std::int64_t value)
{
    o->setProperty("Tag", QVariant::fromValue<qlonglong>(value));
}

// The item index of a radio group: the place of its checked button among the group's buttons,
// -1 when none is checked.
int CheckedIndex(const QWidget *group);

// Whether a connection runs, as the Connect/Disconnect item shows it: Running from the
// communication window's Connect until its Disconnect, whether the operator or the link thread
// (after a failure) asked for it; the opening of the port and the identification of the supply
// are part of it. The shared `Connected` is narrower and the link thread's own: a supply is
// identified and the poll loop runs. It falls when the thread closes the port, before this state
// follows.
enum class TConnectionState { Disconnected, Running };

// The main window's check items that the configuration file keeps.
enum class TFrontOption { CurrentFilter, TaskbarTitle, ClearStatsOnOutputOn };

// The main window (front panel).
class TJUXfrontF : public QMainWindow
{
public:
    explicit TJUXfrontF(QWidget *parent = nullptr);
    ~TJUXfrontF() override;

    // ---- configuration (jxconfig.cpp) and macros (jxmacro.cpp) ----
    void LoadConfiguration();
    void SaveConfiguration();
    bool OptionChecked(TFrontOption option) const;
    void SetOptionChecked(TFrontOption option, bool on);
    // The items checked in the multimeter's function and range groups; -1 none.
    int CheckedDmmFunction() const;
    int CheckedDmmRange() const;
    void CreateMacroButtons();
    // The click of every macro button; Sender is the button.
    void MacroButtonClick(QObject *Sender);

    // ---- life cycle and notifications ----
    void AppEndSession();
    void exitmnClick();
    void commmnClick();
    void connectmiClick();

    // ---- connection state and device information ----
    TConnectionState ConnectionState() const { return m_connection; }
    // Start-up's word on what to connect to: "Connect to: " and the port, or, with no port
    // named, the help on the Info page.
    void ShowPortToConnect(const QString &portName);
    void ShowConnected();
    void ShowDisconnected();
    void ShowThreadEnded();
    void ShowDeviceInfo();
    void psuinfostDblClick();
    void opendatadirmnClick();

    // ---- layout, colour scheme, About box, start-up picture (jxlayout.cpp, jxabout.cpp) ----
    void narrowMNClick();
    void FormChangeBounds(); // places the graph window inside the main window
    void FormResize();
    void FormDblClick();
    void mirbMNClick();
    void aboutmnClick();

    // ---- setpoints and output ----
    void SendSetpoints();
    void ApplyOutputSwitch();
    void OutputMNClick();
    void outputClick();
    void nastvoltExecute();
    void nastprudExecute();
    void voltedKeyPress(QChar &Key);
    void ampedKeyPress(QChar &Key);
    void voltsbChange();
    void ampssbChange();
    void voltedMouseWheelDown();
    void voltedMouseWheelUp();
    void ampedMouseWheelDown();
    void ampedMouseWheelUp();
    void voltedEnter();
    void voltedExit();
    void ampedEnter();
    void ampedExit();

    // ---- display update and statistics ----
    // (its state: panel/displaystate.h)
    void UpdateDisplay(bool Full, int CycleMs);
    void clearstatmnClick(); // also MainNotify::ClearStats
    void sruntimeDblClick();
    void CrearDMMStatMNClick(); // also MainNotify::ClearDmmStats
    void statLBDblClick();
    void spointslClick();
    // Whether the statistics stand still (the points counter's click, or the output switched off
    // with "Clear Statistics on Output ON"): the display update then counts nothing.
    bool StatisticsPaused() const { return m_statisticsPaused; }
    // The background each setpoint field has while the supply is not limiting on its quantity:
    // the palette's own while the field has the focus, 0 (black, the panel behind it) otherwise.
    std::int64_t VoltFieldColor() const { return m_voltFieldColor; }
    std::int64_t AmpFieldColor() const { return m_ampFieldColor; }
    // The Output panel's colour while the output is on; the colour scheme sets it.
    std::int64_t OutputOnColor() const { return m_outputOnColor; }
    void vatittlemnClick();
    // Style of one StatSG cell, applied by the grid's item delegate before the cell is drawn.
    void StatSGPrepareCanvas(class QStyleOptionViewItem &option, int aCol, int aRow) const;
    // Connects the handlers above and installs the grid's delegate; the constructor calls it.
    void ConnectDisplayHandlers();
    // Called by the display update: the multimeter page (jxdmm.cpp). FollowDmmReport shows the
    // reported function and range where they changed, through ShowDmmRange and ShowDmmFunction.
    void FollowDmmReport();
    void ShowDmmRange();
    void ShowDmmFunction();
    // The sampling step for one reading given by its values, while connected. The display update
    // does not call it: the link's readings reach the recording through TakeLinkReadings, which
    // misses none that the display skips. ReadingNo: the link's number of the reading
    // (PsuReadingNo), which tells a new reading from one already taken.
    void AddMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                              const QString &DmmUnit, std::uint64_t ReadingNo);
    // Takes the readings the link has handed to the recording since the last call, wherever the
    // main thread runs anyway: at each reading's notification and at each tick of the main timer,
    // whether or not the display shows them. Those that come after the disconnected state was
    // shown go with the ended connection's records. Returns how many it took.
    int TakeLinkReadings();
    // ---- end of display update and statistics ----

    // ---- multimeter page (jxdmm.cpp); ShowDmmRange and ShowDmmFunction above ----
    void SetDmmRangeItems(std::int32_t function);
    void dmmFuncRGClick();
    void dmmRangRGClick();
    void dmmZeroTBClick();
    void tabdmmEnter();
    void ThermistorCalcMNClick();
    void FilterDMMreadingMNClick();
    void infoDMMClick();
    void DispKeyMNClick();
    // RestoreDmmFunction, RestoreDmmRange and ShowDmmIndicators (MainNotify::RestoreDmmFunction,
    // RestoreDmmRange and DmmIndicators) below.

    // ---- view options (jxview.cpp) ----
    void fixedscalemnClick();
    void adaptfixmnClick();
    void runpanClick(); // also runpan1
    void singlemeasuremnClick();
    void statvClick();
    void stataClick();
    void statpClick();
    void statrClick();
    void statDMMClick();
    void cur_filter_mnClick();
    void DMMfiltMNClick();
    void ClerGraphMNClick();

    // ---- U/I curve: grid (jxcurve.cpp), runner (jxcurverun.cpp), files (jxcurvefile.cpp) ----
    // Copies the grid's step rows into CurveTab. A V or A cell that holds no number stops it
    // there with a warning naming the cell; false then, and the caller goes no further. While
    // the program runs the table stays as it is and the grid shows it again.
    bool GridToCurve();
    void insertvaClick();
    void appendvaClick();
    void deletevaClick();
    void vacurvesgKeyPress(QChar &Key);
    void vacurvesgSelectCell(int aCol, int aRow, bool &CanSelect);
    void vacurvesgSetEditText(int ACol, int ARow, const QString &Value);
    void vacurvesgValidateEntry(int aCol, int aRow, const QString &OldValue, QString &NewValue);
    // The text colour of a grid cell (rows before the current step grey, the current one green).
    QColor vacurvesgPrepareCanvas(int aCol, int aRow) const;
    void vacurvesgDblClick();
    void EvaluateCurve();
    void statstopmenuClick();
    void restartmClick();
    void setactualmnClick();
    void HlavnyCasovacTimer();
    void readtimingmnClick();
    void savetimesmnClick();
    void saveasmnClick();
    // The [Curve] section into CurveTab and the grid's step rows (no evaluation); the
    // configuration reads its program the same way.
    void ReadCurve(const TIniFile &ini);
    // The grid's step rows from CurveTab into the [Curve] section.
    void WriteCurve(TMemIniFile &ini) const;
    // ---- end of U/I curve ----

    // ---- layout, colour scheme, start-up picture, About box, multimeter indicators and the
    // place beside another copy ----
    void DrawSplashPicture();
    void ApplyColorScheme();
    bool IsDarkTheme();
    void wideMNClick();
    void ShowAbout();
    void RestoreDmmFunction();
    void RestoreDmmRange();
    void ShowDmmIndicators();
    void PlaceBesidePeer(LParam peerLeft);

    QTimer *HlavnyCasovac = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    Ui::TJUXfrontF *ui;

    // Configuration helpers.
    QAction *OptionItem(TFrontOption option) const;
    TJuxConfig ConfigFromWindow(const TIniFile &file) const;
    void ApplyConfig(const TJuxConfig &c);
    void ApplyConfigFonts();

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void WMMainNotify(const WinMsg &m);
    // act: the chain's final action.
    void Countdown(const WinMsg &m, unsigned long sleepMs, void (*act)());
    void RepairDecimalSeparator();
    void SetupForm();
    void ConnectHandlers();
    void ShowDmmControls(bool dmm);
    void ShowDmmPage(bool shown);
    int NextShownPage(int hidden) const;
    void ShowChosenFunctionItems(int function);
    void ConnectDmmHandlers();
    void DmmChoiceRefused();
    void ConnectViewHandlers();

    // Layout helpers.
    void SetupLayout();
    void CentralResized();
    void FitLowerHalf();
    void PlaceLowerHalf(int tabTop, int statusRowTop);
    void ShowLayout(bool wide);
    void SetMaximizeButton(bool on);
    void FitFrameToWorkArea();
    TPeerPlacement PeerPlacement(LParam peerLeft) const;
    TLayoutPlaces LayoutPlaces() const;
    void PaintSplash();

    // U/I curve helpers.
    void ConnectCurveHandlers();
    int CurveRows() const; // the grid's step rows
    QString CurveCell(int aCol, int aRow) const;
    void SetCurveCell(int aCol, int aRow, const QString &text);
    void PrepareCurveRow(int aRow);
    void RenumberCurveRows();
    void SetCurveEditing(bool on);
    void ShowStepCells(int aRow);
    void ShowRunMarks(int fromRow, int toRow);
    void TakeValueCell(int aCol, int aRow, const QString &text);
    void ActivateLine(int i);
    bool WriteProgramFile();
    QString ProgramFileName() const;

    // Setpoint entry: the voltage and the current controls are two like sets.
    struct SetpointSet;
    SetpointSet VoltSet() const;
    SetpointSet AmpSet() const;
    bool SetpointEditEvent(bool volt, QEvent *e);
    void SetpointKeyPress(const SetpointSet &s, QChar &Key);
    void TakeTypedSetpoint(const SetpointSet &s);
    void SetpointScrollChange(const SetpointSet &s);
    void SetpointWheel(const SetpointSet &s, int step);
    void SetpointWheelTurned(bool volt, int delta);
    void SetSetpoints(double volt, double amp);
    void HoldSetpointsToModel();
    bool OutputPanelEvent(QEvent *e);

    // Set by ShowConnected and ShowDisconnected only (a test sets it through its own friend).
    friend struct TFrontTestAccess;
    TConnectionState m_connection = TConnectionState::Disconnected;
    bool m_statisticsPaused = false;
    std::int64_t m_voltFieldColor = 0;
    std::int64_t m_ampFieldColor = 0;
    std::int64_t m_outputOnColor = 0x00FF00; // until the colour scheme sets it
    MessageSink *m_sink;
    SessionEndWatcher *m_sessionEnd = nullptr;
    int m_voltWheel = 0; // wheel units carried towards the next whole step
    int m_ampWheel = 0;
    unsigned m_outputSwitches = 0;    // output switches carried out so far
    bool m_outputDoubleClick = false; // the Output panel's next release ends a double click
    bool m_wideWaitsForFrame = false; // the wide size is asked for once the window is framed
    QPixmap m_splash;                 // the start-up picture, until the graph covers its place
    int m_dmmItemsFunction = -1;      // the function whose items the range group shows; -1 none
    bool m_dmmItemsPicked = false;    // those items follow the operator's pick, not yet reported
    int m_shownPage = -1;             // the page of tabInfo in front, never a hidden one
};

extern TJUXfrontF *JUXfrontF;
