/*
 * Keeps the listening local sockets of one user's running copies in a private runtime folder and
 * lists them by caption, newest first. It packs one fixed 24-byte message record and checks who
 * and in what state the process at the other end of a connection is.
 */
#include "platform/peerlink.h"

#include <QDir>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each record begins with these four bytes. DecodePeerRecord rejects any record that does not.
const char PeerMarker[4] = {'J', 'X', 'P', 'B'};

// The folder exists as a real directory of this user with no access for anybody else.
bool privateFolder(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st = {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR
    // test below.
    if (::lstat(p.constData(), &st) != 0) {
        // Only a folder that does not exist yet is created; any other lstat failure gives false.
        if (errno != ENOENT || ::mkdir(p.constData(), 0700) != 0)
            return false;
        if (::lstat(p.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Group and other permission bits are removed only when some are set.
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

struct Candidate {
    QString path;
    struct timespec modified;
};

// Newer modification time sorts first. Ties are broken by nanoseconds and then by path, so the
// order is the same every time.
bool newerFirst(const Candidate &a, const Candidate &b)
{
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec > b.modified.tv_nsec;
    return a.path > b.path;
}

} // namespace

QString PeerSocketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !privateFolder(runtime))
        return QString();
    const QString folder = runtime + "/brindlow-JUX-PSU";
    // Both the runtime folder and this subfolder must pass the ownership and permission check.
    return privateFolder(folder) ? folder : QString();
}

QString NewPeerSocketPath(const QString &folder, const QString &caption)
{
    // The pid separates processes, and the atomic counter separates calls within this process,
    // including calls from different threads: "cap.4711-1", then "cap.4711-2".
    static std::atomic<int> serial{0};
    return QStringLiteral("%1/%2.%3-%4").arg(folder, caption).arg(qint64(::getpid())).arg(++serial);
}

QStringList PeerSocketsNewestFirst(const QString &folder, const QString &caption, int maxCount)
{
    if (folder.isEmpty())
        return {};
    const QRegularExpression ours(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(caption) + "\\.\\d+-\\d+"));
    std::vector<Candidate> found;
    // Sockets are not regular files, so QDir::System is needed to list them.
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QString path = folder + "/" + name;
        struct stat st = {};
        // Symbolic links, non-sockets and sockets of other users are skipped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode)
            || st.st_uid != ::getuid())
            continue;
        found.push_back({path, st.st_mtim});
    }
    std::sort(found.begin(), found.end(), newerFirst);
    QStringList paths;
    for (const Candidate &c : found) {
        // The cap is applied after sorting, so the newest ones are kept; a maxCount of zero or
        // less gives an empty list.
        if (paths.size() >= maxCount)
            break;
        paths << c.path;
    }
    return paths;
}

void RemoveDeadPeerSocket(const QString &path)
{
    struct stat st = {};
    const QByteArray p = QFile::encodeName(path);
    // Only a socket is unlinked, so any other file at that path stays.
    if (::lstat(p.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(p.constData());
}

QByteArray EncodePeerRecord(const WinMsg &m)
{
    // The record is zero-filled; the layout is marker 0..3, msg 4..7, wParam 8..15, lParam 16..23.
    QByteArray out(PeerRecordSize, '\0');
    char *d = out.data();
    std::copy(std::begin(PeerMarker), std::end(PeerMarker), d);
    qToLittleEndian<quint32>(m.msg, d + 4);
    qToLittleEndian<qint64>(m.wParam, d + 8);
    qToLittleEndian<qint64>(m.lParam, d + 16);
    return out;
}

std::optional<WinMsg> DecodePeerRecord(const QByteArray &bytes)
{
    // The size is checked first, so the marker comparison reads only bytes that are present.
    if (bytes.size() != PeerRecordSize
        || !std::equal(std::begin(PeerMarker), std::end(PeerMarker), bytes.constData()))
        return std::nullopt;
    const char *d = bytes.constData();
    WinMsg m;
    m.msg = qFromLittleEndian<quint32>(d + 4);
    m.wParam = WParam(qFromLittleEndian<qint64>(d + 8));
    m.lParam = LParam(qFromLittleEndian<qint64>(d + 16));
    return m;
}

bool PeerIsSameUser(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    return fd >= 0 && PeerIsSameUser(int(fd));
}

bool PeerIsSameUser(int socketFd)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    // A short or failed credentials read counts as another user.
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::getuid();
}

bool PeerIsStopped(int socketFd)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred
        || cred.pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(qint64(cred.pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold blanks and parentheses itself.
    const QByteArray line = stat.read(4096);
    // The last ")" is used because the name itself may contain ")". In "42 (a) b) T ...", close is
    // 8 and the state at 10 is 'T'.
    const qsizetype close = line.lastIndexOf(')');
    // A line cut off before the state field gives false.
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    // 'T' means stopped by a signal, and 't' means stopped by tracing.
    return state == 'T' || state == 't';
}

bool PeerHasHungUp(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    // A socket that is not connected counts as hung up.
    if (fd < 0 || socket.state() != QLocalSocket::ConnectedState)
        return true;
    pollfd p = {int(fd), POLLRDHUP, 0};
    // A zero timeout checks the state without waiting.
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
