#include "start/dralto.h"

#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/msgwu_beacon.h"
#include "app/userdirs.h"
#include "link/clnttcpth.h"
#include "link/vcomm.h"
#include "panel/configrules.h"
#include "panel/jxfront.h"
#include "platform/apptitle.h"
#include "platform/messagebox.h"
#include "platform/testclose.h"
#include "platform/windowframe.h"
#include "record/jxgraf.h"
#include "record/readingqueue.h"
#include "record/recorder.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

const QString kAppTitle = QStringLiteral("JUX PSU Control for USB/Serial unit");

// How much of the main window stays on a screen whatever position the command line asks for:
// enough of its title bar to take hold of it.
constexpr int kReachablePx = 100;

// A non-integer position gives 10.
int positionValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 10;
}

// The main window where the command line puts it, moved as little as needed to keep it reachable
// on the screen nearest to that place. An edge that is not given is where the window manager puts
// the window at a start without either: with one edge, the window moves once it has been placed
// and framed.
void placeMainWindow(const QString &left, const QString &upper)
{
    TJUXfrontF *const window = JUXfrontF;
    const auto place = [window, left, upper] {
        QPoint wanted = window->pos();
        if (!left.isEmpty())
            wanted.setX(positionValue(left));
        if (!upper.isEmpty())
            wanted.setY(positionValue(upper));
        QList<QRect> areas;
        for (const QScreen *screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        window->move(ReachablePosition(wanted, window->frameGeometry().size(), areas));
    };
    if (!left.isEmpty() && !upper.isEmpty())
        place();
    else
        WhenShownAndFramed(window, place);
}

void applyValueOptions()
{
    const CmdLineOptions &cl = CommandLine();
    const QString left = cl.GetOptionValue('l', "left");
    const QString upper = cl.GetOptionValue('u', "upper");
    if (!left.isEmpty() || !upper.isEmpty()) {
        PosFromCmdLine = true;
        placeMainWindow(left, upper);
    }
    const QString address = cl.GetOptionValue('a', "address");
    if (!address.isEmpty())
        psucomf->SetPortName(address);
    const QString speed = cl.GetOptionValue('p', "port");
    if (!speed.isEmpty())
        psucomf->SetPortSpeed(speed);
    const QString title = cl.GetOptionValue('t', "title");
    if (!title.isEmpty()) {
        TitleOption = title;
        psucomf->setWindowTitle(psucomf->windowTitle() + " - " + title);
    }
}

void requestConnectionAtStart()
{
    const CmdLineOptions &cl = CommandLine();
    if (cl.HasOption('n', "noconnect"))
        return;
    if (cl.HasOption('c', "connect")) {
        PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UncheckLogging, 0);
        Delay(10);
        PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Connect, 0);
    } else if (psucomf->ConnectAutomatically() && !IsShiftDown()) {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ConnectCountdown, 100);
    }
}

void showMainWindow()
{
    JUXfrontF->show();
    // Closing the main window ends the program even while another window is open.
    QObject::connect(JUXfrontF, &QObject::destroyed, qApp, &QCoreApplication::quit);
    CloseOnInputForTest(JUXfrontF);
}

// ---- the end of the program, after the message loop ----

// However the loop ended (the main window closed, a signal, the end of the session), the link is
// asked to disconnect once more. A thread still in a slow read finishes its pass, hands the supply
// back to local control and ends; it needs the main thread for its log lines meanwhile, so keep
// serving it for a while. Only windows that still exist are reached: the main window may be gone.
void WaitForLinkToEnd()
{
    constexpr std::int64_t kMaxWaitMs = 5000;
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
    ServeEventsWhile([] { return TClntTcpTh::RunningCount() > 0; }, GetTickMs() + kMaxWaitMs);
}

// The main window is usually gone already (it deletes itself on close); after a signal it is not.
void DestroyWindows()
{
    delete JUXfrontF;
    delete NgrafF;
    delete psucomf;
}

void EndProgram()
{
    WaitForLinkToEnd();
    Recorder().WriteWaitingRecordsAtEnd(JUXfrontF && JUXfrontF->isVisible());
    DestroyWindows();
}

} // namespace

void ShowWhatToConnectTo()
{
    JUXfrontF->ShowPortToConnect(psucomf->PortName());
    if (psucomf->PortName().isEmpty())
        psucomf->SetPortName("COM10");
}

void InitModules()
{
    InitUserDirs();
    InitCommonVars();
    ResetPanelSettings();
    ConnectLinkToRecording();
}

void CreateWindowsAndLoadConfiguration()
{
    JUXfrontF = new TJUXfrontF();
    JUXfrontF->setAttribute(Qt::WA_DeleteOnClose);
    psucomf = new Tpsucomf();
    NgrafF = new TNgrafF();
    SetApplicationTitle(kAppTitle);
    JUXfrontF->LoadConfiguration();
    JUXfrontF->CreateMacroButtons();
}

void ApplyCommandLine()
{
    applyValueOptions();
    requestConnectionAtStart();
    ShowWhatToConnectTo();
    // Last: the beacon greets a copy that runs already.
    CreateBeaconWindow(JUXfrontF);
}

void CreateAndStart()
{
    CreateWindowsAndLoadConfiguration();
    ApplyCommandLine();
}

int RunDralto(const QStringList &args)
{
    ForgetQuitRequest();
    InitModules();
    SetCommandLine(args);
    if (!args.isEmpty() && args.first().contains('?')) {
        const QString exeName =
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        ShowQuestionInfoBox(exeName, CmdLineHelp + "\n");
        return 0;
    }
    CreateAndStart();
    showMainWindow();
    const int rc = QuitRequested() ? 0 : QApplication::exec();
    EndProgram();
    return rc;
}

namespace {

// Distance from a point to a rectangle, 0 inside; in 64 bits, since the point may lie anywhere an
// int reaches.
std::int64_t distanceTo(QPoint p, const QRect &r)
{
    const auto axis = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
        return v < lo ? lo - v : (v > hi ? v - hi : 0);
    };
    const std::int64_t dx = axis(p.x(), r.left(), r.right());
    const std::int64_t dy = axis(p.y(), r.top(), r.bottom());
    return dx * dx + dy * dy;
}

} // namespace

QPoint ReachablePosition(QPoint wanted, QSize window, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return wanted;
    const QRect area =
        *std::min_element(areas.begin(), areas.end(), [wanted](const QRect &a, const QRect &b) {
            return distanceTo(wanted, a) < distanceTo(wanted, b);
        });
    const int keepWide = std::min(window.width(), kReachablePx);
    const int keepHigh = std::min(window.height(), kReachablePx);
    const int minLeft = area.left() - (window.width() - keepWide);
    const int maxLeft = std::max(minLeft, area.right() + 1 - keepWide);
    const int maxTop = std::max(area.top(), area.bottom() + 1 - keepHigh);
    return {std::clamp(wanted.x(), minLeft, maxLeft), std::clamp(wanted.y(), area.top(), maxTop)};
}
