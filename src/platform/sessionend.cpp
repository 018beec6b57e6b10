#include "platform/sessionend.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The pipe and the handlers stay for the life of the process: a signal may arrive at any time.
bool installSignalPipe()
{
    static const bool ok = [] {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
            return false;
        for (int fd : signalPipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        struct sigaction sa = {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        // Ctrl+C in the terminal too: the supply goes back to local control and the port's
        // lock file goes, as on any other end.
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(sig, &sa, nullptr);
        return true;
    }();
    return ok;
}

} // namespace

SessionEndWatcher::SessionEndWatcher(QObject *owner, Handler handler)
    : QObject(owner), m_handler(std::move(handler))
{
    if (installSignalPipe()) {
        m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndWatcher::signalArrived);
    }
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
            if (m_handler)
                m_handler(SessionEndCause::DesktopSession);
        });
    }
}

SessionEndWatcher::~SessionEndWatcher() = default;

void SessionEndWatcher::signalArrived()
{
    char buf[16];
    bool any = false;
    while (::read(signalPipe[0], buf, sizeof buf) > 0)
        any = true;
    if (any && m_handler)
        m_handler(SessionEndCause::Signal);
}

void RaiseTerminationSignalForTest()
{
    ::raise(SIGTERM);
}
