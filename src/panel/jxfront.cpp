// The main window's life cycle and the dispatch of its notifications.
#include "panel/jxfront.h"

#include "app/commonvars.h"
#include "app/fieldkeys.h"
#include "app/msgwu.h"
#include "app/programrun.h"
#include "link/vcomm.h"
#include "panel/displaystate.h"
#include "panel/layoutrules.h"
#include "platform/colors.h"
#include "platform/messagebox.h"
#include "platform/sessionend.h"
#include "record/jxgraf.h"
#include "record/recorder.h"
#include "ui_jxfront.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <clocale>
#include <cmath>

TJUXfrontF *JUXfrontF = nullptr;

namespace {

void ForcePointSeparator()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

// One step of the automatic-connection countdown (MainNotify::ConnectCountdown with count n).
void AutoConnectCountdown(LParam n)
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
    if (n <= 0) {
        if (psucomf)
            psucomf->RequestConnect();
    } else {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ConnectCountdown, n - 1);
    }
}

// The communication window lies below this one and reaches it only through these hooks. They go
// through the global, which is cleared when the window goes: a closed window is not reached.
void AnswerCommWindow()
{
    ShowMainWindowTitle = [](const QString &title) {
        if (JUXfrontF)
            JUXfrontF->setWindowTitle(title);
    };
    SaveMainConfiguration = [] {
        if (JUXfrontF)
            JUXfrontF->SaveConfiguration();
    };
}

} // namespace

// The current program run's start and its program file (the U/I curve's own files use them).
QDateTime ProgramStart;
QString ProgramFile;

TJUXfrontF::TJUXfrontF(QWidget *parent) : QMainWindow(parent), ui(new Ui::TJUXfrontF)
{
    ui->setupUi(this);
    KeepKeysToTheirFields();
    SetupForm();
    ConnectHandlers();
    ConnectDmmHandlers();
    ConnectViewHandlers();
    ConnectDisplayHandlers();
    ConnectCurveHandlers();
    SetupLayout();
    FormCreate();
}

TJUXfrontF::~TJUXfrontF()
{
    // The window deletes itself on close while the program still runs its end: nothing may
    // reach it through the global any more.
    if (JUXfrontF == this)
        JUXfrontF = nullptr;
    // Later posts to the main window go nowhere.
    if (m_sink && hMainWnd == m_sink->handle())
        hMainWnd = 0;
    // The graph window placed inside belongs to the start-up, which ends it.
    if (NgrafF && NgrafF->parentWidget() == ui->centralwidget)
        NgrafF->setParent(nullptr);
    delete ui;
}

void TJUXfrontF::ConnectHandlers()
{
    connect(ui->exitmn, &QAction::triggered, this, &TJUXfrontF::exitmnClick);
    connect(ui->commmn, &QAction::triggered, this, &TJUXfrontF::commmnClick);
    connect(ui->connectmi, &QAction::triggered, this, &TJUXfrontF::connectmiClick);
    connect(ui->opendatadirmn, &QAction::triggered, this, &TJUXfrontF::opendatadirmnClick);
    connect(ui->OutputMN, &QAction::triggered, this, &TJUXfrontF::OutputMNClick);
    connect(ui->nastvolt, &QAction::triggered, this, &TJUXfrontF::nastvoltExecute);
    connect(ui->nastprud, &QAction::triggered, this, &TJUXfrontF::nastprudExecute);
    connect(ui->voltsb, &QScrollBar::valueChanged, this, &TJUXfrontF::voltsbChange);
    connect(ui->ampssb, &QScrollBar::valueChanged, this, &TJUXfrontF::ampssbChange);
    connect(HlavnyCasovac, &QTimer::timeout, this, &TJUXfrontF::HlavnyCasovacTimer);
    for (QObject *o : {static_cast<QObject *>(ui->volted), static_cast<QObject *>(ui->amped),
                       static_cast<QObject *>(ui->voltsb), static_cast<QObject *>(ui->ampssb),
                       static_cast<QObject *>(ui->Output), static_cast<QObject *>(ui->psuinfost),
                       static_cast<QObject *>(ui->centralwidget)})
        o->installEventFilter(this);
}

void TJUXfrontF::FormCreate()
{
    m_sessionEnd = new SessionEndWatcher(this, [this](SessionEndCause cause) {
        // Nobody may be there to answer a box: what the end has to tell goes to stderr.
        const UnattendedEnd unattended;
        AppEndSession();
        // A signal means the program is to end; the desktop session ends it by itself.
        if (cause == SessionEndCause::Signal)
            QuitProgram();
    });
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMMainNotify(m); });
    hMainWnd = m_sink->handle();
    AnswerCommWindow();
    DarkTheme = IsDarkTheme();
    WideWidth = WideStartWidth;
    WideHeight = WideStartHeight;
    Wide = false;
    DisplayBusy = false;
    const QString title = CommandLine().GetOptionValue('t', "title");
    if (!title.isEmpty())
        setWindowTitle("JUX Controller - " + title);
    MainCaption = windowTitle();
    ForcePointSeparator();
    DisplayStats.StatCount = -1;
    UpdateDisplay(true, 0);
    ClearStartupStatistics(DisplayStats, GetTickMs());
    ProgramStart = QDateTime::currentDateTime();
    ui->runtimem->setText(QLocale::c().toString(ProgramStart, "HH:mm:ss dd.MMM.yyyy"));
    ProgramFile = DocsDir + "Default.time";
    for (QWidget *bar : {ui->voltbarp, ui->ampbarp, ui->wattbarp}) {
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, BgrColor(ColorBar));
        bar->setPalette(pal);
    }
}

void TJUXfrontF::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TJUXfrontF::FormShow()
{
    SetSetpoints(VoltSetpoint, CurrSetpoint);
    // Start-up puts the Info page in front when it does not know what to connect to: the first
    // showing leaves the help there for the newcomer.
    if (FirstShowDone || ui->tabInfo->currentWidget() != ui->infisheet)
        ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    // A folder that does not exist leaves a dialog in the current folder: on a first run the
    // documents folder is made here, so that programs are kept there from the first save on.
    QDir().mkpath(DocsDir);
    SaveDialog1->setDirectory(DocsDir);
    OpenDialog1->setDirectory(DocsDir);
    GridToCurve();
    if (!FirstShowDone)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::StartMainTimer, 0);
    FirstShowDone = true;
    FitFrameToWorkArea();
    FixedScale = ui->fixedscalemn->isChecked();
    AdaptiveScale = ui->adaptfixmn->isChecked();
    ApplyColorScheme();
    QPalette bar = ui->dmmBarP->palette();
    bar.setColor(QPalette::Window, BgrColor(ColorDmm));
    ui->dmmBarP->setPalette(bar);
    QPalette reading = ui->statDMM->palette();
    reading.setColor(QPalette::WindowText, BgrColor(ColorDmm));
    ui->statDMM->setPalette(reading);
    if (!Wide)
        SetMaximizeButton(false);
}

void TJUXfrontF::closeEvent(QCloseEvent *e)
{
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}

bool TJUXfrontF::FormCloseQuery()
{
    bool canClose = true;
    if (m_connection == TConnectionState::Running) {
        QMessageBox box(QMessageBox::Question, "Warning!", "Do you want to close?",
                        QMessageBox::Yes | QMessageBox::No, this);
        canClose = ExecMessageBox(box) == QMessageBox::Yes;
    }
    if (canClose) {
        SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
        // Meanwhile the disconnected notification hands the remaining records on.
        Delay(200);
        Recorder().WriteWaitingRecordsAtEnd(true);
    }
    return canClose;
}

void TJUXfrontF::AppEndSession()
{
    SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
    Delay(50);
    // The session may end the process right after this: the last records reach their file first.
    // Nobody may be there for a box: what cannot be written is told on stderr.
    Recorder().WriteWaitingRecordsAtEnd(false);
}

void TJUXfrontF::exitmnClick()
{
    close();
}

void TJUXfrontF::commmnClick()
{
    if (psucomf) {
        psucomf->show();
        psucomf->raise();
        psucomf->activateWindow();
    }
}

void TJUXfrontF::connectmiClick()
{
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::RepairDecimalSeparator, 0);
    if (!psucomf || psucomf->PortName().isEmpty())
        return;
    switch (m_connection) {
    case TConnectionState::Running:
        SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
        break;
    case TConnectionState::Disconnected:
        SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Connect, 0);
        Delay(1);
        SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UncheckLogging, 0);
        break;
    }
}

// Numbers are read and written with "." whatever the user's locale says: both Qt's default
// locale and the C library's.
void TJUXfrontF::RepairDecimalSeparator()
{
    ForcePointSeparator();
    ui->frontstb->showMessage(" DecimalSeparator updated on "
                              + QTime::currentTime().toString("HH:mm:ss"));
}

void TJUXfrontF::WMMainNotify(const WinMsg &m)
{
    if (m.msg != WM_MAIN_NOTIFY)
        return;
    // Every code has its case, so that a new one cannot be left without; a number that is no
    // code (from another copy, say) matches none and is ignored.
    switch (m.code<MainNotify>()) {
    // A reading that arrives once the connection has ended (the link thread finishing the pass
    // it was in) changes nothing: the panel keeps showing the disconnected state.
    case MainNotify::FullUpdate:
        TakeLinkReadings();
        if (m_connection != TConnectionState::Running)
            break;
        UpdateDisplay(true, int(m.lParam));
        if (ProgramRunning)
            EvaluateCurve();
        break;
    case MainNotify::Connected: ShowConnected(); break;
    case MainNotify::Disconnected: ShowDisconnected(); break;
    case MainNotify::StartMainTimer: HlavnyCasovac->start(); break;
    case MainNotify::ShowGraph:
        if (NgrafF)
            NgrafF->show();
        break;
    case MainNotify::WideLayout: wideMNClick(); break;
    case MainNotify::ClearStats: clearstatmnClick(); break;
    case MainNotify::DeviceInfo: ShowDeviceInfo(); break;
    case MainNotify::QuickUpdate:
        TakeLinkReadings();
        if (m_connection == TConnectionState::Running)
            UpdateDisplay(false, LastCycleMs);
        break;
    case MainNotify::ThreadEnded: ShowThreadEnded(); break;
    case MainNotify::GraphPaused:
        ui->freezel->setText("Graph Paused!");
        ui->freezel->show();
        break;
    case MainNotify::GraphResumed: ui->freezel->hide(); break;
    case MainNotify::RestoreDmmFunction: RestoreDmmFunction(); break;
    case MainNotify::RestoreDmmRange: RestoreDmmRange(); break;
    case MainNotify::ClearDmmStats: CrearDMMStatMNClick(); break;
    case MainNotify::DmmIndicators: ShowDmmIndicators(); break;
    case MainNotify::ShowGraphReadout: ui->frontstb->showMessage(" " + GraphReadout); break;
    case MainNotify::ShowMacroReply: ui->frontstb->showMessage(" " + MacroReply.get()); break;
    case MainNotify::GraphUpdate:
        if (!GraphUpdateWanted(ui->autostop->isChecked(), PowerPeak))
            break;
        if (NgrafF)
            NgrafF->UpdateGraph();
        break;
    case MainNotify::PlaceBesidePeer: PlaceBesidePeer(m.lParam); break;
    case MainNotify::RepairDecimalSeparator: RepairDecimalSeparator(); break;
    case MainNotify::ShowAbout: ShowAbout(); break;
    case MainNotify::MeasureCountdown:
        Countdown(m, 1,
                  [] { PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::MeasureOnce, 0); });
        break;
    case MainNotify::DmmRangeCountdown:
        Countdown(m, 1,
                  [] { PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::RestoreDmmRange, 0); });
        break;
    case MainNotify::DmmStatsCountdown:
        Countdown(m, 5,
                  [] { PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ClearDmmStats, 0); });
        break;
    // Like the other chains, a count at or below 0 acts on this pass; a negative one must not
    // count down for ever.
    case MainNotify::ConnectCountdown: AutoConnectCountdown(std::max<LParam>(m.lParam, 0)); break;
    }
}

// One pass of a countdown chain: let the queued work run first, then either go round once more
// or act.
void TJUXfrontF::Countdown(const WinMsg &m, unsigned long sleepMs, void (*act)())
{
    QCoreApplication::processEvents();
    QThread::msleep(sleepMs);
    if (m.lParam > 0)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, m.code<MainNotify>(), m.lParam - 1);
    else
        act();
}

bool TJUXfrontF::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui->volted || watched == ui->amped)
        return SetpointEditEvent(watched == ui->volted, e);
    if (watched == ui->voltsb || watched == ui->ampssb) {
        if (e->type() != QEvent::Wheel)
            return false;
        SetpointWheelTurned(watched == ui->voltsb, static_cast<QWheelEvent *>(e)->angleDelta().y());
        return true;
    }
    if (watched == ui->Output)
        return OutputPanelEvent(e);
    if (watched == ui->psuinfost && e->type() == QEvent::MouseButtonDblClick) {
        psuinfostDblClick();
        return true;
    }
    if (watched == ui->centralwidget) {
        switch (e->type()) {
        case QEvent::Resize: CentralResized(); break;
        case QEvent::Paint: PaintSplash(); break;
        // A double click that a control passed on is not one on the background.
        case QEvent::MouseButtonDblClick:
            if (ui->centralwidget->childAt(static_cast<QMouseEvent *>(e)->position().toPoint()))
                break;
            FormDblClick();
            return true;
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}
