#pragma once
#include "link/cmdqueue.h"
#include "platform/winmsg.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace Ui {
class Tpsucomf;
}
class QLabel;
class QTimer;
class TClntTcpTh;

// The communication window: opens and closes the connection, submits every other window's commands
// to the queue that the communication thread takes them from (LinkCommands, link/cmdqueue.h), and
// shows the traffic.
class Tpsucomf : public QMainWindow
{
public:
    explicit Tpsucomf(QWidget *parent = nullptr);
    ~Tpsucomf() override;

    // One time-stamped entry of the traffic log; line breaks inside it start new log lines.
    void AddLogLine(const QString &Line);
    // The setpoint line as command tcSetpoints, while a connection's loop runs. It takes the
    // place of a setpoint line that still waits (the latest setpoint wins).
    void QueueSetpoints();
    // LF-separated SCPI commands as command tcCmdList, behind whatever waits. False when
    // MaxWaitingLists lists (or MaxWaiting commands) wait already: this one is refused, and the
    // caller says so.
    bool QueueCommandList(const QString &List);
    static constexpr int MaxWaitingLists = TCommandQueue::MaxWaitingLists;
    // Whether a command list of a running connection still waits, runs, or has run with no
    // reading published since: every reading shown while this holds was taken before the list
    // took effect.
    bool CommandListWaiting() const;
    // Post UncheckLogging, wait 300 ms, post Connect.
    void RequestConnect();
    // The multimeter zero and scaling edits from the shared values, with their highlights.
    void UpdateDmmMathEdits();

    // What the other windows read and set of this one: the serial port and its speed as the
    // operator typed them (handed to the thread at Connect), the three options that only others
    // act on, and the monospace family of the traffic log.
    QString PortName() const;
    void SetPortName(const QString &name);
    QString PortSpeed() const;
    void SetPortSpeed(const QString &speed);
    bool RestartProgramAtEnd() const;
    void SetRestartProgramAtEnd(bool on);
    bool RestoreDmmSettings() const;
    void SetRestoreDmmSettings(bool on);
    bool ConnectAutomatically() const;
    void SetConnectAutomatically(bool on);
    void SetLogFontFamily(const QString &family);

    QTimer *restartfiltertimer;

    // Communicate page and menus.
    void connectbClick();
    void disconnectbClick();
    void sendbClick();
    void ScpiCmdCBKeyPress(QChar &Key);
    void LogMemoDblClick();
    void clearlogmnClick();
    void saveccfgmnClick();
    void MenuItem2Click();
    void measautomnClick();
    void logingmiClick();
    void getdataClick();

    // Adjustment page.
    void saveveryedKeyPress(QChar &Key);
    void AddGraphDelayKeyPress(QChar &Key);
    void DmmZeroLEKeyPress(QChar &Key);
    void DmmXmLEKeyPress(QChar &Key);
    void DmmBlusLEKeyPress(QChar &Key);
    void dmmMathUnitLEKeyPress(QChar &Key);
    void VoltAuroRangeCBChange();
    void restartfiltertimerTimer();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The form stays here: other windows go through the functions above (a test reaches it
    // through its own friend).
    friend struct TCommTestAccess;
    Ui::Tpsucomf *ui;

    void FormCreate();
    void FormShow();
    void WMCommRequest(const WinMsg &m);
    bool Submit(TThreadCmd code, const QString &text = {});
    void MeasureOnce();
    void RestartDmmFilter();
    void SetConnectedLook(bool connected);
    void ConnectAdjustmentPage();
    void RefreshAdjustmentPage();
    void HighlightLabel(QLabel *label, bool on);

    MessageSink *m_sink;
    QPointer<TClntTcpTh> ClntThread;
};

extern Tpsucomf *psucomf;

// What the communication window asks of the main window, which lies above it: to show a title
// (that of a titled copy when it disconnects) and to save the configuration. The main window sets
// both when it is made; unset, they do nothing.
extern std::function<void(const QString &)> ShowMainWindowTitle;
extern std::function<void()> SaveMainConfiguration;
