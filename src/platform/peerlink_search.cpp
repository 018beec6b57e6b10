#include "platform/peerlink.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A full queue may empty any moment (its copy was only busy): tried again this often.
constexpr int RetryMs = 20;

} // namespace

TPeerSearch::TPeerSearch(QObject *parent, std::vector<QStringList> groups, QByteArray ready,
                         int timeoutMs, std::function<void()> done)
    : QObject(parent), m_picked(groups.size(), -1), m_ready(std::move(ready)),
      m_retry(new QTimer(this)), m_deadline(new QTimer(this)), m_done(std::move(done))
{
    // Every Try stays where it is from here on: the notifiers refer to them.
    m_groups.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        m_groups[g].resize(size_t(groups[g].size()));
        for (qsizetype i = 0; i < groups[g].size(); ++i)
            m_groups[g][size_t(i)].path = groups[g][i];
    }
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &TPeerSearch::Retry);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, [this] { Decide(true); });
    for (auto &group : m_groups)
        for (Try &t : group)
            Connect(t);
    m_retry->start();
    m_deadline->start(timeoutMs);
    Decide(false);
}

TPeerSearch::~TPeerSearch()
{
    for (auto &group : m_groups)
        for (Try &t : group)
            End(t, t.state);
}

void TPeerSearch::Connect(Try &t)
{
    const QByteArray p = QFile::encodeName(t.path);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        End(t, Reach::Refused);
        return;
    }
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (t.fd < 0)
        t.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (t.fd < 0) {
        End(t, Reach::Refused);
        return;
    }
    if (::connect(t.fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        && errno != EISCONN) {
        switch (errno) {
        case EAGAIN:
        case EINPROGRESS:
        case EALREADY:
        case EINTR: return; // tried again
        case ECONNREFUSED:
            RemoveDeadPeerSocket(t.path);
            End(t, Reach::Dead);
            return;
        default: End(t, Reach::Refused); return;
        }
    }
    t.connected = true;
    if (!PeerIsSameUser(t.fd)) {
        End(t, Reach::Refused);
        return;
    }
    t.notifier = new QSocketNotifier(qintptr(t.fd), QSocketNotifier::Read, this);
    connect(t.notifier, &QSocketNotifier::activated, this, [this, &t] {
        Read(t);
        Decide(false);
    });
}

// Whatever has come so far, without waiting.
void TPeerSearch::Read(Try &t)
{
    if (t.state != Reach::Trying || !t.connected)
        return;
    char buf[PeerRecordSize];
    const ssize_t n = ::recv(t.fd, buf, size_t(PeerRecordSize - t.got.size()), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        End(t, Reach::Refused);
        return;
    }
    t.got.append(buf, qsizetype(n));
    if (t.got.size() < PeerRecordSize)
        return;
    if (t.got != m_ready) {
        End(t, Reach::Refused);
        return;
    }
    t.state = Reach::Ready;
    StopNotifier(t);
}

// Its signal may be the one being handled.
void TPeerSearch::StopNotifier(Try &t)
{
    if (!t.notifier)
        return;
    t.notifier->setEnabled(false);
    t.notifier->deleteLater();
    t.notifier = nullptr;
}

void TPeerSearch::End(Try &t, Reach state)
{
    t.state = state;
    StopNotifier(t);
    if (t.fd >= 0)
        ::close(t.fd);
    t.fd = -1;
}

void TPeerSearch::Retry()
{
    bool waiting = false;
    for (auto &group : m_groups)
        for (Try &t : group)
            if (t.state == Reach::Trying && !t.connected) {
                Connect(t);
                waiting = waiting || (t.state == Reach::Trying && !t.connected);
            }
    if (!waiting)
        m_retry->stop();
    Decide(false);
}

// A group is decided once a socket has said it is ready and every newer one is known to have
// no live copy behind it; at the deadline the newest that said so is taken, silent ones aside.
void TPeerSearch::Decide(bool atDeadline)
{
    if (m_finished)
        return;
    if (atDeadline) {
        // What came while the deadline was due counts.
        for (auto &group : m_groups)
            for (Try &t : group) {
                if (t.state == Reach::Trying && !t.connected)
                    Connect(t);
                Read(t);
            }
    }
    bool decided = true;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        m_picked[g] = -1;
        for (size_t i = 0; i < m_groups[g].size(); ++i) {
            const Reach r = m_groups[g][i].state;
            if (r == Reach::Ready) {
                m_picked[g] = int(i);
                break;
            }
            if (r == Reach::Trying && !atDeadline) {
                decided = false;
                break;
            }
        }
    }
    if (decided || atDeadline)
        Finish(atDeadline);
}

void TPeerSearch::Finish(bool atDeadline)
{
    m_finished = true;
    m_atDeadline = atDeadline;
    m_retry->stop();
    m_deadline->stop();
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (size_t i = 0; i < m_groups[g].size(); ++i) {
            Try &t = m_groups[g][i];
            if (t.state == Reach::Trying)
                End(t, Reach::Silent);
            else if (int(i) != m_picked[g])
                End(t, t.state);
        }
    // Never from inside the constructor: the owner has its search by then.
    QTimer::singleShot(0, this, [this] {
        if (m_done)
            m_done();
    });
}

int TPeerSearch::SilentCount() const
{
    int n = 0;
    for (const auto &group : m_groups)
        for (const Try &t : group)
            n += t.state == Reach::Silent ? 1 : 0;
    return n;
}

TPeerSearch::Reach TPeerSearch::State(int group, int index) const
{
    return m_groups.at(size_t(group)).at(size_t(index)).state;
}

QLocalSocket *TPeerSearch::TakePicked(int group, QObject *parent)
{
    const int i = m_picked.at(size_t(group));
    if (!m_finished || i < 0 || m_groups[size_t(group)][size_t(i)].fd < 0)
        return nullptr;
    Try &t = m_groups[size_t(group)][size_t(i)];
    auto *s = new QLocalSocket(parent);
    const int fd = std::exchange(t.fd, -1);
    if (!s->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState)) {
        ::close(fd);
        delete s;
        return nullptr;
    }
    return s;
}
