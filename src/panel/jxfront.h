#pragma once
#include "platform/winmsg.h"

#include <QMainWindow>
#include <QVariant>
#include <cstdint>

namespace Ui {
class TJUXfrontF;
}
class QFileDialog;
class QTimer;
class SessionEndWatcher;

// The "default colour" that a control's colour Tag can hold (the edit's own background).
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

// The main window (front panel).
class TJUXfrontF : public QMainWindow
{
public:
    explicit TJUXfrontF(QWidget *parent = nullptr);
    ~TJUXfrontF() override;

    // ---- configuration and macros (filled in with their own files) ----
    void LoadConfiguration();
    void CreateMacroButtons();

    // ---- life cycle and notifications ----
    void AppEndSession();
    void exitmnClick();
    void commmnClick();
    void connectmiClick();

    // ---- connection state and device information ----
    void ShowConnected();
    void ShowDisconnected();
    void ShowThreadEnded();
    void ShowDeviceInfo();
    void psuinfostDblClick();
    void opendatadirmnClick();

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
    void clearstatmnClick();    // also WM_MAIN_NOTIFY 83
    void sruntimeDblClick();
    void CrearDMMStatMNClick(); // also WM_MAIN_NOTIFY 220
    void statLBDblClick();
    void spointslClick();
    void vatittlemnClick();
    // Style of one StatSG cell, applied by the grid's item delegate before the cell is drawn.
    void StatSGPrepareCanvas(class QStyleOptionViewItem &option, int aCol, int aRow) const;
    // Connects the handlers above and installs the grid's delegate; the constructor calls it.
    void ConnectDisplayHandlers();
    // Called by the display update; their bodies come with the multimeter tab and the recording.
    void ShowDmmRange();
    void ShowDmmFunction();
    void AddMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                              const QString &DmmUnit);
    // ---- end of display update and statistics ----

    // ---- later subsystems' entry points (their bodies come with those subsystems) ----
    void GridToCurve();
    void EvaluateCurve();
    void ApplyColorScheme();
    bool IsDarkTheme();
    void wideMNClick();
    void ShowAbout();
    void RestoreDmmFunction();
    void RestoreDmmRange();
    void ShowDmmIndicators();
    void PlaceBesidePeer(LParam peerLeft);
    void HlavnyCasovacTimer();

    Ui::TJUXfrontF *ui;
    QTimer *HlavnyCasovac = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void WMMainNotify(const WinMsg &m);
    void Countdown(const WinMsg &m);
    void RepairDecimalSeparator();
    void SetupForm();
    void ConnectHandlers();
    void ShowDmmControls(bool dmm);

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
    bool OutputPanelEvent(QEvent *e);

    MessageSink *m_sink;
    SessionEndWatcher *m_sessionEnd = nullptr;
    int m_voltWheel = 0; // wheel units carried towards the next whole step
    int m_ampWheel = 0;
    unsigned m_outputSwitches = 0;     // output switches carried out so far
    bool m_outputDoubleClick = false;  // the Output panel's next release ends a double click
};

extern TJUXfrontF *JUXfrontF;
