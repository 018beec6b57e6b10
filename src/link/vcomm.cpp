#include "link/vcomm.h"

#include "app/commonvars.h"
#include "link/clnttcpth.h"
#include "link/commrules.h"
#include "link/linkvars.h"
#include "link/vcomm_keys.h"
#include "platform/apptitle.h"
#include "platform/datetime.h"
#include "platform/monofont.h"
#include "ui_vcomm.h"

#include <QLabel>
#include <QLocale>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

Tpsucomf *psucomf = nullptr;
std::function<void(const QString &)> ShowMainWindowTitle;
std::function<void()> SaveMainConfiguration;

namespace {

// How often a measurement that waits behind a setpoint line looks whether the thread has taken
// the line; one pass of the thread's loop takes at least this long.
constexpr int WaitingMeasurePollMs = 10;

int LogLineCount(const QTextDocument *doc)
{
    return doc->isEmpty() ? 0 : doc->blockCount();
}

QString SerialPortList()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names.join(QLatin1Char(','));
}

} // namespace

Tpsucomf::Tpsucomf(QWidget *parent) : QMainWindow(parent), ui(new Ui::Tpsucomf)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *noOne = new QLabel(QStringLiteral("No one"), ui->netstb);
    noOne->setObjectName(QStringLiteral("netstbText"));
    ui->netstb->addWidget(noOne, 1);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!w->toolTip().isEmpty() && w->statusTip().isEmpty())
            w->setStatusTip(w->toolTip());
    }
    QFont logFont(LayoutMonoFamily);
    logFont.setStyleHint(QFont::Monospace);
    logFont.setPixelSize(11);
    ui->LogMemo->setFont(logFont);

    restartfiltertimer = new QTimer(this);
    restartfiltertimer->setObjectName(QStringLiteral("restartfiltertimer"));
    restartfiltertimer->setSingleShot(true);
    restartfiltertimer->setInterval(1000);
    m_waitingMeasure = new QTimer(this);
    m_waitingMeasure->setObjectName(QStringLiteral("waitingMeasure"));
    m_waitingMeasure->setInterval(WaitingMeasurePollMs);
    m_waitingList = new QTimer(this);
    m_waitingList->setObjectName(QStringLiteral("waitingList"));
    m_waitingList->setInterval(WaitingMeasurePollMs);

    connect(ui->connectb, &QPushButton::clicked, this, &Tpsucomf::connectbClick);
    connect(ui->disconnectb, &QPushButton::clicked, this, &Tpsucomf::disconnectbClick);
    connect(ui->sendb, &QPushButton::clicked, this, &Tpsucomf::sendbClick);
    // The box itself takes the keys while it has the focus and hands them to its inner edit
    // past that edit's event filters: the hook sits on the box.
    KeyPressHook::Install(ui->ScpiCmdCB, [this](QChar &k) { ScpiCmdCBKeyPress(k); });
    ui->LogMemo->viewport()->installEventFilter(this);
    connect(ui->clearlogmn, &QAction::triggered, this, &Tpsucomf::clearlogmnClick);
    connect(ui->saveccfgmn, &QAction::triggered, this, &Tpsucomf::saveccfgmnClick);
    connect(ui->MenuItem2, &QAction::triggered, this, &Tpsucomf::MenuItem2Click);
    connect(ui->measautomn, &QAction::triggered, this, &Tpsucomf::measautomnClick);
    connect(ui->logingmi, &QAction::triggered, this, &Tpsucomf::logingmiClick);
    connect(ui->getdata, &QAction::triggered, this, &Tpsucomf::getdataClick);
    connect(m_waitingMeasure, &QTimer::timeout, this, &Tpsucomf::WaitingMeasureTick);
    connect(m_waitingList, &QTimer::timeout, this, &Tpsucomf::WaitingListTick);
    ConnectAdjustmentPage();
    ui->centralwidget->installEventFilter(this);
    ui->commTS->installEventFilter(this);

    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMCommRequest(m); });
    FormCreate();
}

Tpsucomf::~Tpsucomf()
{
    if (psucomf == this)
        psucomf = nullptr;
    // Requests from now on go nowhere.
    hCommWnd = 0;
    delete ui;
}

void Tpsucomf::FormCreate()
{
    MeasPaused = false;
    hCommWnd = m_sink->handle();
    ui->LogMemo->setPlainText(SerialPortList());
}

void Tpsucomf::FormShow()
{
    RefreshAdjustmentPage();
    ui->compc->setCurrentWidget(ui->commTS);
}

void Tpsucomf::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

bool Tpsucomf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LogMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LogMemoDblClick();
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // The page control fills the window and the log fills the rest of its page.
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        if (watched == ui->centralwidget)
            ui->compc->setGeometry(0, 0, size.width(), size.height());
        else if (watched == ui->commTS)
            ui->LogMemo->resize(size.width() - 2 * ui->LogMemo->x(),
                                size.height() - ui->LogMemo->y() - ui->LogMemo->x());
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tpsucomf::MeasureOnce()
{
    if (m_waitingMeasure->isActive())
        return;
    if (MeasureMustWaitFor(PendingCmdCode()))
        m_waitingMeasure->start();
    else
        PutPendingCmd(tcMeasure);
}

// The filter restart follows the operator's multimeter commands by a second; one that still waits
// in the slot (a second range click while the first one's list runs) is not replaced by it: the
// restart comes a second later.
void Tpsucomf::RestartDmmFilter()
{
    if (Connected && HoldsUntakenCommand(PendingCmdCode()))
        restartfiltertimer->start();
    else
        PutPendingCmd(tcDmmFiltReset);
}

void Tpsucomf::WaitingMeasureTick()
{
    // Without a running loop the line is gone with the connection, and so is its measurement.
    if (!Connected) {
        m_waitingMeasure->stop();
        return;
    }
    switch (WaitingMeasureStep(PendingCmdCode())) {
    case WaitingMeasure::KeepWaiting: return;
    case WaitingMeasure::PutNow: PutPendingCmd(tcMeasure); break;
    case WaitingMeasure::AlreadyDue: break;
    }
    m_waitingMeasure->stop();
}

void Tpsucomf::QueueSetpoints()
{
    if (!Connected)
        return;
    const QString line = SetpointLine(VoltSetpoint, CurrSetpoint, OutputCmd != 0);
    PutPendingCmd(tcSetpoints, line);
    AddLogLine(QStringLiteral("SEND> ") + line);
    if (MeasPaused)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::MeasureCountdown, 1);
}

// A list takes seconds when its lines get no reply (the multimeter's set commands), and the slot
// holds one command: an operator's second click in that time would replace the first, which the
// supply then never gets. So lists queue up behind whatever the thread has not taken yet.
bool Tpsucomf::QueueCommandList(const QString &List)
{
    if (!Connected) {
        // No loop runs: the next one starts with an empty slot, and nothing waits for it.
        m_waitingLists.clear();
        PutPendingCmd(tcCmdList, List);
        return true;
    }
    if (m_waitingLists.isEmpty() && !HoldsUntakenCommand(PendingCmdCode())) {
        PutPendingCmd(tcCmdList, List);
        return true;
    }
    if (m_waitingLists.size() >= MaxWaitingLists)
        return false;
    m_waitingLists.append(List);
    m_waitingList->start();
    return true;
}

void Tpsucomf::WaitingListTick()
{
    if (!Connected || m_waitingLists.isEmpty()) {
        m_waitingLists.clear();
        m_waitingList->stop();
        return;
    }
    if (HoldsUntakenCommand(PendingCmdCode()))
        return;
    PutPendingCmd(tcCmdList, m_waitingLists.takeFirst());
    if (m_waitingLists.isEmpty())
        m_waitingList->stop();
}

bool Tpsucomf::CommandListWaiting() const
{
    return Connected && (!m_waitingLists.isEmpty() || PendingCmdCode() == tcCmdList);
}

void Tpsucomf::RequestConnect()
{
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UncheckLogging, 0);
    Delay(300);
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Connect, 0);
}

// ---- the traffic log ----

void Tpsucomf::AddLogLine(const QString &Line)
{
    QPlainTextEdit *memo = ui->LogMemo;
    QTextDocument *doc = memo->document();
    const QString entry =
        LogEntryText(FormatDays(QStringLiteral("yyMMdd-HHmmss "), NowDays()), Line);
    memo->setUpdatesEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const int drop = LogLinesToDrop(LogLineCount(doc), int(entry.count(u'\n')) + 1);
    if (drop > 0) {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
        cursor.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::End);
    if (!doc->isEmpty())
        cursor.insertBlock();
    cursor.insertText(entry);
    cursor.endEditBlock();
    memo->setUpdatesEnabled(true);
    QScrollBar *bar = memo->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void Tpsucomf::SetLogFontFamily(const QString &family)
{
    ui->LogMemo->setFont(WithMonoFamily(ui->LogMemo->font(), family));
}

void Tpsucomf::LogMemoDblClick()
{
    ui->LogMemo->clear();
}

void Tpsucomf::clearlogmnClick()
{
    ui->LogMemo->clear();
}

// ---- connection ----

QString Tpsucomf::PortName() const
{
    return ui->hoste->text();
}

void Tpsucomf::SetPortName(const QString &name)
{
    ui->hoste->setText(name);
}

QString Tpsucomf::PortSpeed() const
{
    return ui->porte->text();
}

void Tpsucomf::SetPortSpeed(const QString &speed)
{
    ui->porte->setText(speed);
}

void Tpsucomf::SetConnectedLook(bool connected)
{
    ui->connectb->setEnabled(!connected);
    ui->sendb->setEnabled(connected);
    if (connected)
        ui->disconnectb->setEnabled(true);
}

void Tpsucomf::connectbClick()
{
    RecvTimeoutMs = RecvTimeoutStartMs;
    SetConnectedLook(true);
    // Whatever the system's locale, numbers keep "." as their decimal separator.
    QLocale::setDefault(QLocale::c());
    // A thread still held here would run on with nobody able to stop it.
    if (ClntThread)
        ClntThread->Terminate();
    auto *thread = new TClntTcpTh();
    ClntThread = thread;
    thread->StatusText = ui->hoste->text();
    CommBaud = BaudFromText(ui->porte->text());
    thread->start();
    thread->setPriority(QThread::TimeCriticalPriority);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::Connected, 2);
}

void Tpsucomf::disconnectbClick()
{
    m_waitingLists.clear();
    if (ClntThread) {
        ClntThread->Terminate();
        ClntThread = nullptr;
    }
    if (!TitleOption.isEmpty()) {
        const QString title = TitleOption + QStringLiteral(" Disconnected");
        SetApplicationTitle(title);
        if (ShowMainWindowTitle)
            ShowMainWindowTitle(title);
    } else {
        SetApplicationTitle(QStringLiteral("JUX power supply controller"));
    }
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::Disconnected, 2);
    SetConnectedLook(false);
}

// ---- manual commands and menus ----

void Tpsucomf::sendbClick()
{
    const QString text = ui->ScpiCmdCB->currentText();
    PutPendingCmd(tcSendQuery, text);
    AddLogLine(QStringLiteral("SEND> ") + text);
}

void Tpsucomf::ScpiCmdCBKeyPress(QChar &Key)
{
    // Enter sends also while the Send button is disabled.
    if (Key == QChar(13))
        sendbClick();
}

void Tpsucomf::saveccfgmnClick()
{
    if (SaveMainConfiguration)
        SaveMainConfiguration();
}

void Tpsucomf::MenuItem2Click()
{
    hide();
}

void Tpsucomf::measautomnClick()
{
    const bool on = ui->measautomn->isChecked();
    MeasPaused = !on;
    PutPendingCmd(on ? tcMeasure : tcIdle);
}

void Tpsucomf::logingmiClick()
{
    PutPendingCmd(ui->logingmi->isChecked() ? tcLogOn : tcLogOff);
}

void Tpsucomf::getdataClick()
{
    PutPendingCmd(tcReadReply);
}

// The Options menu's items that only other windows act on.

bool Tpsucomf::RestartProgramAtEnd() const
{
    return ui->prgrestartmn->isChecked();
}

void Tpsucomf::SetRestartProgramAtEnd(bool on)
{
    ui->prgrestartmn->setChecked(on);
}

bool Tpsucomf::RestoreDmmSettings() const
{
    return ui->RestoreDmmSetMN->isChecked();
}

void Tpsucomf::SetRestoreDmmSettings(bool on)
{
    ui->RestoreDmmSetMN->setChecked(on);
}

bool Tpsucomf::ConnectAutomatically() const
{
    return ui->autoconnectmn->isChecked();
}

void Tpsucomf::SetConnectAutomatically(bool on)
{
    ui->autoconnectmn->setChecked(on);
}

// ---- requests ----

void Tpsucomf::WMCommRequest(const WinMsg &m)
{
    if (m.msg != WM_COMM_REQUEST)
        return;
    // Every code has its case, so that a new one cannot be left without; a number that is no
    // code matches none and is ignored.
    switch (m.code<CommRequest>()) {
    case CommRequest::MeasureOnce: MeasureOnce(); break;
    case CommRequest::Connect: connectbClick(); break;
    case CommRequest::UncheckLogging: ui->logingmi->setChecked(false); break;
    case CommRequest::Disconnect: disconnectbClick(); break;
    case CommRequest::RunMacro: PutPendingCmd(tcMacro); break;
    case CommRequest::RestartDmmFilter: RestartDmmFilter(); break;
    case CommRequest::RestartDmmFilterLater:
        if (!restartfiltertimer->isActive())
            restartfiltertimer->start();
        break;
    case CommRequest::ResetTotals: RequestTotalsReset(); break;
    case CommRequest::ResetProgramSeconds: RequestProgramSeconds(0); break;
    case CommRequest::SetProgramSeconds:
        RequestProgramSeconds(static_cast<std::int32_t>(m.lParam));
        break;
    case CommRequest::SendSetpoints: QueueSetpoints(); break;
    case CommRequest::AddPendingLog:
        AddLogLine(PendingLog);
        PendingLog.clear();
        break;
    case CommRequest::UpdateDmmMathEdits: UpdateDmmMathEdits(); break;
    }
}
