#include "platform/peerlink.h"

#include "platform/clock.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A full queue may empty any moment (its copy was only busy): tried again this often.
constexpr int RetryMs = 20;

} // namespace

TPeerSearch::TPeerSearch(QObject *parent, std::vector<QStringList> groups, QByteArray ready,
                         QByteArray greeting, int timeoutMs, std::function<void()> done)
    : QObject(parent), m_picked(groups.size(), -1), m_ready(std::move(ready)),
      m_greeting(std::move(greeting)), m_done(std::move(done))
{
    const std::int64_t deadline = MonotonicMs() + timeoutMs;
    m_groups.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        m_groups[g].resize(size_t(groups[g].size()));
        for (qsizetype i = 0; i < groups[g].size(); ++i) {
            Try &t = m_groups[g][size_t(i)];
            t.path = groups[g][i];
            t.name = QFile::encodeName(t.path);
        }
    }
    // The first attempts here, so that dead sockets are gone when the beacon listens.
    for (auto &group : m_groups)
        for (Try &t : group)
            Connect(t);
    if (::pipe2(m_stop, O_CLOEXEC | O_NONBLOCK) != 0)
        m_stop[0] = m_stop[1] = -1;
    // The end is told through a pipe, and the results are read after the thread is joined: the
    // message loop's own queue is no hand-over that the thread checker can see.
    if (::pipe2(m_ended, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_endedNotifier = new QSocketNotifier(qintptr(m_ended[0]), QSocketNotifier::Read, this);
        connect(m_endedNotifier, &QSocketNotifier::activated, this, [this] {
            m_endedNotifier->setEnabled(false);
            m_thread.join();
            if (m_done)
                m_done();
        });
    } else {
        m_ended[0] = m_ended[1] = -1;
    }
    m_thread = std::thread([this, deadline] { Run(deadline); });
}

TPeerSearch::~TPeerSearch()
{
    if (m_stop[1] >= 0)
        (void)!::write(m_stop[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (auto &group : m_groups)
        for (Try &t : group)
            End(t, t.state);
    delete m_endedNotifier;
    for (int fd : {m_stop[0], m_stop[1], m_ended[0], m_ended[1]})
        if (fd >= 0)
            ::close(fd);
}

void TPeerSearch::Connect(Try &t)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (size_t(t.name.size()) >= sizeof addr.sun_path) {
        End(t, Reach::Refused);
        return;
    }
    std::memcpy(addr.sun_path, t.name.constData(), size_t(t.name.size()));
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
    if (!PeerIsSameUser(t.fd))
        End(t, Reach::Refused);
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
    if (t.got.size() == PeerRecordSize)
        t.state = t.got == m_ready ? Reach::Ready : Reach::Refused;
    if (t.state == Reach::Refused)
        End(t, Reach::Refused);
}

void TPeerSearch::End(Try &t, Reach state)
{
    t.state = state;
    if (t.fd >= 0)
        ::close(t.fd);
    t.fd = -1;
}

bool TPeerSearch::Waiting() const
{
    for (const auto &group : m_groups)
        for (const Try &t : group)
            if (t.state == Reach::Trying && !t.connected)
                return true;
    return false;
}

// A group is decided once a socket has said it is ready and every newer one is known to have
// no live copy behind it. At the deadline the newest that said so is taken, silent ones aside;
// when none did, the newest that took the connection and whose process is not stopped.
bool TPeerSearch::Decide(bool atDeadline)
{
    bool decided = true;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        std::vector<Try> &group = m_groups[g];
        m_picked[g] = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            const Reach r = group[i].state;
            if (r == Reach::Ready) {
                m_picked[g] = int(i);
                break;
            }
            if (r == Reach::Trying && !atDeadline) {
                decided = false;
                break;
            }
        }
        for (size_t i = 0; atDeadline && m_picked[g] < 0 && i < group.size(); ++i)
            if (group[i].state == Reach::Trying && group[i].connected
                && !PeerIsStopped(group[i].fd))
                m_picked[g] = int(i);
    }
    return decided;
}

// In the search's own thread.
void TPeerSearch::Run(std::int64_t deadline)
{
    std::vector<pollfd> fds;
    std::vector<Try *> polled;
    for (;;) {
        if (Decide(false))
            return Finish(false);
        const std::int64_t left = deadline - MonotonicMs();
        if (left <= 0) {
            // What came while the deadline was due counts.
            for (auto &group : m_groups)
                for (Try &t : group) {
                    if (t.state == Reach::Trying && !t.connected)
                        Connect(t);
                    Read(t);
                }
            Decide(true);
            return Finish(true);
        }
        fds.assign(1, pollfd{m_stop[0], POLLIN, 0});
        polled.assign(1, nullptr);
        for (auto &group : m_groups)
            for (Try &t : group)
                if (t.state == Reach::Trying && t.connected) {
                    fds.push_back(pollfd{t.fd, POLLIN, 0});
                    polled.push_back(&t);
                }
        const int wait = int(Waiting() ? std::min<std::int64_t>(left, RetryMs) : left);
        if (::poll(fds.data(), nfds_t(fds.size()), wait) < 0 && errno != EINTR)
            return Finish(true);
        if (fds[0].revents != 0)
            return; // the owner ends the search
        for (size_t k = 1; k < fds.size(); ++k)
            if (fds[k].revents != 0)
                Read(*polled[k]);
        for (auto &group : m_groups)
            for (Try &t : group)
                if (t.state == Reach::Trying && !t.connected)
                    Connect(t);
    }
}

// Greets the copies picked, closes every other connection and lets the owner know.
void TPeerSearch::Finish(bool atDeadline)
{
    m_atDeadline = atDeadline;
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (size_t i = 0; i < m_groups[g].size(); ++i) {
            Try &t = m_groups[g][i];
            if (t.state == Reach::Trying)
                t.state = Reach::Silent;
            if (int(i) != m_picked[g])
                End(t, t.state);
            else if (::send(t.fd, m_greeting.constData(), size_t(m_greeting.size()),
                            MSG_NOSIGNAL | MSG_DONTWAIT)
                     != m_greeting.size()) {
                End(t, Reach::Refused); // gone meanwhile
                m_picked[g] = -1;
            }
        }
    if (m_ended[1] >= 0)
        (void)!::write(m_ended[1], "x", 1);
}

int TPeerSearch::SilentCount() const
{
    int n = 0;
    for (const auto &group : m_groups)
        for (const Try &t : group)
            n += t.state == Reach::Silent ? 1 : 0;
    return n;
}

QLocalSocket *TPeerSearch::TakeGreeted(int group, QObject *parent)
{
    const int i = m_picked.at(size_t(group));
    if (i < 0 || m_groups[size_t(group)][size_t(i)].fd < 0)
        return nullptr;
    const int fd = std::exchange(m_groups[size_t(group)][size_t(i)].fd, -1);
    auto *s = new QLocalSocket(parent);
    if (!s->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState)) {
        ::close(fd);
        delete s;
        return nullptr;
    }
    return s;
}
