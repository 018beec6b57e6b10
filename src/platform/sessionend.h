#pragma once
// The end of the desktop session and the termination signals, delivered on the main thread.
#include <QObject>
#include <functional>

enum class SessionEndCause {
    DesktopSession, // the session manager asks the program to save its state before the end
    Signal,         // SIGTERM, SIGHUP or SIGINT: the program is expected to end
};

// Calls its handler on the owner's thread when the desktop session ends or when the process gets
// SIGTERM, SIGHUP or SIGINT. The signal handler itself only writes one byte into a pipe; everything
// else happens in the event loop. Lives as long as its owner.
class SessionEndWatcher : public QObject
{
public:
    using Handler = std::function<void(SessionEndCause)>;
    SessionEndWatcher(QObject *owner, Handler handler);
    ~SessionEndWatcher() override;

private:
    void signalArrived();
    Handler m_handler;
    class QSocketNotifier *m_notifier = nullptr;
};

// Tests: makes the watcher act as if the process had got a termination signal (raises SIGTERM
// at this process; the installed handler catches it).
void RaiseTerminationSignalForTest();
