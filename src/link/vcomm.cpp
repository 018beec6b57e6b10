#include "link/vcomm.h"

#include "app/commonvars.h"
#include "app/fieldkeys.h"
#include "link/clnttcpth.h"
#include "link/cmdqueue.h"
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
    KeepKeysToTheirFields();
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

// Everything for the supply goes into the one queue, in the order given; the thread takes it
// from there. Without a running loop, what is given waits for none: the next connection starts
// with an empty queue, so only the newest command is kept until then.
bool Tpsucomf::Submit(TThreadCmd code, const QString &text)
{
    if (!Connected)
        LinkCommands.Clear();
    if (LinkCommands.Submit(code, text) != TCommandQueue::Submitted::Refused)
        return true;
    AddLogLine(QStringLiteral("Not sent, earlier commands still wait for the supply")
               + (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
    return false;
}

void Tpsucomf::MeasureOnce()
{
    // Behind whatever waits, a setpoint line among it: the reading shows what was set.
    Submit(tcMeasure);
}

// The filter restart follows the operator's multimeter commands by a second; while commands still
// wait for the thread (a second range click while the first one's list runs) it comes a second
// after those.
void Tpsucomf::RestartDmmFilter()
{
    if (Connected && LinkCommands.Waiting() > 0)
        restartfiltertimer->start();
    else
        Submit(tcDmmFiltReset);
}

void Tpsucomf::QueueSetpoints()
{
    if (!Connected)
        return;
    const QString line = SetpointLine(VoltSetpoint, CurrSetpoint, OutputCmd != 0);
    Submit(tcSetpoints, line);
    AddLogLine(QStringLiteral("SEND> ") + line);
    if (MeasPaused)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::MeasureCountdown, 1);
}

bool Tpsucomf::QueueCommandList(const QString &List)
{
    return Submit(tcCmdList, List);
}

bool Tpsucomf::CommandListWaiting() const
{
    return Connected && LinkCommands.ListAheadOfReadings();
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
    LinkCommands.Clear();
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
    if (Submit(tcSendQuery, text))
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
    // What waits is still sent; the thread's pass after it measures or idles as now chosen.
    WakeLink();
}

void Tpsucomf::logingmiClick()
{
    Submit(ui->logingmi->isChecked() ? tcLogOn : tcLogOff);
}

void Tpsucomf::getdataClick()
{
    Submit(tcReadReply);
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
    case CommRequest::RunMacro: Submit(tcMacro, MacroCmdText.get()); break;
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
