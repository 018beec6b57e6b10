/*
 * Runs the program from its command line to its exit. RunDralto first initialises the shared
 * state. For a '?' argument it shows the option help; otherwise CreateAndStart builds the windows,
 * the Qt loop runs, and afterwards the link thread and the measurement writer are waited for
 * before the windows are deleted. CreateAndStart loads the configuration, applies the options over
 * it, posts the connection request and creates the beacon last. The command line is held in one
 * file-scope CmdLineOptions, which SetCommandLine replaces.
 */
#include "app/dralto.h"

#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/msgwu_beacon.h"
#include "app/userdirs.h"
#include "link/clnttcpth.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "platform/apptitle.h"
#include "platform/colors.h"
#include "platform/messagebox.h"
#include "record/jxgraf.h"
#include "record/jxsavethu.h"
#include "ui_jxfront.h"
#include "ui_vcomm.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <memory>

namespace {

// Starts empty, so CommandLine() can be used before SetCommandLine.
std::unique_ptr<CmdLineOptions> commandLine = std::make_unique<CmdLineOptions>(QStringList());

const QString kAppTitle = QStringLiteral("JUX PSU Control for USB/Serial unit");

// A non-integer position gives 10.
int positionValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // " -12" gives -12 because the text is trimmed first; "12px" gives 10.
    return ok ? v : 10;
}

// Runs after LoadConfiguration, so options override the configured port, speed and position.
// Either position option sets PosFromCmdLine, which the beacon passes to GreetedPosition.
void applyValueOptions()
{
    const CmdLineOptions &cl = CommandLine();
    const QString left = cl.GetOptionValue('l', "left");
    if (!left.isEmpty()) {
        PosFromCmdLine = true;
        JUXfrontF->move(positionValue(left), JUXfrontF->y());
    }
    const QString upper = cl.GetOptionValue('u', "upper");
    if (!upper.isEmpty()) {
        PosFromCmdLine = true;
        JUXfrontF->move(JUXfrontF->x(), positionValue(upper));
    }
    const QString address = cl.GetOptionValue('a', "address");
    if (!address.isEmpty())
        psucomf->ui->hoste->setText(address);
    const QString speed = cl.GetOptionValue('p', "port");
    if (!speed.isEmpty())
        psucomf->ui->porte->setText(speed);
    const QString title = cl.GetOptionValue('t', "title");
    if (!title.isEmpty()) {
        TitleOption = title;
        psucomf->setWindowTitle(psucomf->windowTitle() + " - " + title);
    }
}

// /n beats /c, and /c beats the autoconnect menu item; holding Shift at start skips only the
// autoconnect.
void requestConnectionAtStart()
{
    const CmdLineOptions &cl = CommandLine();
    if (cl.HasOption('n', "noconnect"))
        return;
    if (cl.HasOption('c', "connect")) {
        // 2 is CommRequest::UncheckLogging and 1 is Connect; Delay serves events between the two
        // posts.
        PostMessage(hCommWnd, WM_COMM_REQUEST, 2, 0);
        Delay(10);
        PostMessage(hCommWnd, WM_COMM_REQUEST, 1, 0);
    } else if (psucomf->ui->autoconnectmn->isChecked() && !IsShiftDown()) {
        // 8195 is MainNotify::ConnectCountdown. AutoConnectCountdown reposts it with 99, 98 and so
        // on, and connects at 0, so the request takes 101 passes through the queue.
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, 8195, 100);
    }
}

// The window's close asked the link to disconnect; a thread still in a slow read finishes its
// pass, hands the supply back to local control and ends. It needs the main thread for its log
// lines meanwhile, so keep serving it for a while.
void WaitForLinkToEnd()
{
    constexpr std::int64_t kMaxWaitMs = 2500;
    // 3 is CommRequest::Disconnect; the loop ends when no TClntTcpTh runs or after 2.5 s.
    PostMessage(hCommWnd, WM_COMM_REQUEST, 3, 0);
    const std::int64_t until = GetTickMs() + kMaxWaitMs;
    while (TClntTcpTh::RunningCount() > 0 && GetTickMs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace

void ShowWhatToConnectTo()
{
    QLabel *info = JUXfrontF->ui->psuinfost;
    if (psucomf->ui->hoste->text().isEmpty()) {
        info->setText(NoPortHelpText);
        QPalette pal = info->palette();
        pal.setColor(QPalette::WindowText, BgrColor(DarkTheme ? 0x80A0FF : 0x000050));
        info->setPalette(pal);
        JUXfrontF->ui->tabInfo->setCurrentWidget(JUXfrontF->ui->infisheet);
        psucomf->ui->hoste->setText("COM10");
    } else {
        info->setText("Connect to: " + psucomf->ui->hoste->text());
    }
}

void InitModules()
{
    InitUserDirs();
    InitCommonVars();
}

const CmdLineOptions &CommandLine() { return *commandLine; }

void SetCommandLine(const QStringList &args)
{
    commandLine = std::make_unique<CmdLineOptions>(args);
}

void CreateAndStart()
{
    JUXfrontF = new TJUXfrontF();
    JUXfrontF->setAttribute(Qt::WA_DeleteOnClose);
    psucomf = new Tpsucomf();
    NgrafF = new TNgrafF();
    SetApplicationTitle(kAppTitle);
    JUXfrontF->LoadConfiguration();
    JUXfrontF->CreateMacroButtons();
    applyValueOptions();
    requestConnectionAtStart();
    ShowWhatToConnectTo();
    // Last: the beacon greets a copy that runs already.
    CreateBeaconWindow(JUXfrontF);
}

int RunDralto(const QStringList &args)
{
    InitModules();
    SetCommandLine(args);
    // Only the first argument is checked; the help path returns 0 without creating any windows.
    if (!args.isEmpty() && args.first().contains('?')) {
        const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        ShowQuestionInfoBox(exeName, CmdLineHelp + "\n");
        return 0;
    }
    CreateAndStart();
    JUXfrontF->show();
    // Closing the main window ends the program even while another window is open.
    QObject::connect(JUXfrontF, &QObject::destroyed, qApp, &QCoreApplication::quit);
    const int rc = QApplication::exec();
    // JUXfrontF has already deleted itself on close; the other windows are deleted only after the
    // link and the writer have finished.
    WaitForLinkToEnd();
    WaitForMeasurementWriter();
    delete NgrafF;
    NgrafF = nullptr;
    delete psucomf;
    psucomf = nullptr;
    return rc;
}

// Each step serves pending events and sleeps 1 ms; at zero or below it connects, but only while
// psucomf exists.
void AutoConnectCountdown(LParam n)
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
    if (n <= 0) {
        if (psucomf)
            psucomf->RequestConnect();
    } else {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, 8195, n - 1);
    }
}
