// Side-by-side placement: the rules, the record between copies, and two beacons in one process
// talking over the real local sockets, with dead sockets and hostile peers in the way.
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/msgwu_beacon.h"
#include "app/sidebyside.h"
#include "platform/peerlink.h"
#include "support/pump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QRect Desktop(0, 0, 1920, 1080);

// The records that cross between copies.
QByteArray Ready()
{
    return EncodePeerRecord({WM_PEERHELLO, WParam(PeerHello::Ready), 0});
}
QByteArray Greeting()
{
    return EncodePeerRecord({WM_PEERHELLO, WParam(PeerHello::Greeting), 0});
}
QByteArray Notification(MainNotify code, LParam lParam)
{
    return EncodePeerRecord({WM_MAIN_NOTIFY, WParam(code), lParam});
}

TEST(SideBySide, GreetedCopy)
{
    struct Case {
        const char *name;
        bool fromCmdLine;
        int tileLeftMax;
        std::optional<QPoint> to;
    } cases[] = {
        {"never placed: left 20, top 1", false, 0, QPoint(20, 1)},
        {"greeted before: top 1 only", false, 570, QPoint(333, 1)},
        {"position from the command line", true, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GreetedPosition(c.fromCmdLine, c.tileLeftMax, QPoint(333, 444)), c.to);
    }
}

TEST(SideBySide, AnswerPlacesTheNewCopy)
{
    struct Case {
        const char *name;
        bool fromCmdLine;
        int tileLeftMax;
        std::int64_t peerLeft;
        int tileAfter;
        std::optional<QPoint> to;
    } cases[] = {
        {"first answer", false, 0, 20, 20, QPoint(570, 1)},
        {"position from the command line: kept", true, 0, 20, 20, std::nullopt},
        {"left edge 0", false, 0, 0, 0, QPoint(550, 1)},
        {"negative left edge compared as negative", false, 0, -100, 0, QPoint(550, 1)},
        {"smaller than told before", false, 600, 20, 600, QPoint(1150, 1)},
        {"far beyond the desktop: ignored", false, 0, std::int64_t(1) << 40, 0, std::nullopt},
        {"beyond the right end: ignored", false, 0, 1920, 0, std::nullopt},
        {"far left of the desktop: ignored", false, 0, -1921, 0, std::nullopt},
        {"a place wholly off the desktop is not taken", false, 0, 1400, 1400, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPeerPlacement r =
            PlaceBesidePeerRule(c.fromCmdLine, c.tileLeftMax, c.peerLeft, 520, Desktop);
        EXPECT_EQ(r.tileLeftMax, c.tileAfter);
        EXPECT_EQ(r.moveTo, c.to);
    }
}

TEST(SideBySide, RecordBetweenCopies)
{
    const QByteArray bytes = Notification(MainNotify::PlaceBesidePeer, -20);
    EXPECT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes.toHex(), QByteArray("4a585042"
                                        "05040000"
                                        "0004000000000000"
                                        "ecffffffffffffff"));
    const std::optional<WinMsg> m = DecodePeerRecord(bytes);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_MAIN_NOTIFY);
    EXPECT_EQ(m->code<MainNotify>(), MainNotify::PlaceBesidePeer);
    EXPECT_EQ(m->lParam, -20);
    EXPECT_FALSE(DecodePeerRecord(bytes.left(23)));
    EXPECT_FALSE(DecodePeerRecord(bytes + "x"));
    QByteArray otherMarker = bytes;
    otherMarker[0] = 'X';
    EXPECT_FALSE(DecodePeerRecord(otherMarker));
}

sockaddr_un SocketAddress(const QString &path)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path).left(sizeof addr.sun_path - 1);
    std::copy(p.begin(), p.end(), addr.sun_path);
    return addr;
}

// A socket file whose listener is gone, as a killed copy leaves it.
bool MakeDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = SocketAddress(path);
    const bool ok = fd >= 0
                    && ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0
                    && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
}

// Puts a socket's time of making seconds back.
bool Age(const QString &path, int seconds)
{
    struct timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
           == 0;
}

// Each test has a runtime folder of its own; the main window of the starting copy is a recorder
// of its notifications, and each copy's main window a plain window.
class BeaconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        folder = PeerSocketFolder();
        ASSERT_FALSE(folder.isEmpty());
        ResetPlacement();
        notes = std::make_unique<MessageSink>(&host, [this](const WinMsg &m) {
            if (m.msg == WM_MAIN_NOTIFY)
                told.push_back(m);
        });
        hMainWnd = notes->handle();
        running.setGeometry(300, 200, 200, 100);
        starting.setGeometry(600, 500, 200, 100);
    }
    void TearDown() override
    {
        beacons.clear();
        hMainWnd = 0;
        ResetPlacement();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    TWMirbMsg *Beacon(QWidget *main)
    {
        beacons.push_back(std::make_unique<TWMirbMsg>(main));
        return beacons.back().get();
    }
    // The beacon's search has ended, and so has every talk it began or was offered.
    static bool Quiet(const QObject *beacon)
    {
        return beacon->findChildren<QLocalSocket *>().isEmpty()
               && beacon->findChildren<TPeerSearch *>().isEmpty();
    }
    // What a peer of the running copy gets back after the beacon's ready record when it sends
    // bytes (the connection closed), or hangs up after sending them.
    QByteArray Send(const QString &path, const QByteArray &bytes, bool hangUp = false)
    {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(3000))
            return "not connected";
        s.write(bytes);
        s.flush();
        if (hangUp)
            s.disconnectFromServer();
        QByteArray got;
        PumpUntil(
            [&] {
                got += s.readAll();
                return s.state() == QLocalSocket::UnconnectedState;
            },
            10000);
        got += s.readAll();
        if (got.startsWith(Ready()))
            return got.mid(PeerRecordSize);
        // Gone before the beacon took the connection, it may have missed the ready record.
        return hangUp ? got : "no ready record: " + got;
    }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    QString folder;
    QObject host;
    std::unique_ptr<MessageSink> notes;
    std::vector<WinMsg> told;
    QWidget running, starting;
    std::vector<std::unique_ptr<TWMirbMsg>> beacons;
};

TEST_F(BeaconTest, SingleCopyFindsNoneAndListens)
{
    TWMirbMsg *b = Beacon(&running);
    EXPECT_EQ(b->windowTitle(), "MirbDigPSU_msgw_001");
    EXPECT_EQ(hMsgWnd.load() != 0, true);
    EXPECT_TRUE(QFileInfo(b->ListeningPath()).fileName().startsWith("MirbDigPSU_msgw_001."));
    EXPECT_EQ(QFileInfo(b->ListeningPath()).absolutePath(), runtime.path() + "/brindlow-JUX-PSU");
    EXPECT_EQ((QFileInfo(folder).permissions() & QFileDevice::Permissions(0x0077)).toInt(), 0);
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(running.pos(), QPoint(300, 200));
    beacons.clear();
    EXPECT_EQ(hMsgWnd.load(), 0);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::System | QDir::Files)); // its socket is gone with it
}

TEST_F(BeaconTest, GreetedCopyMovesAndAnswersItsLeftEdge)
{
    TWMirbMsg *first = Beacon(&running);
    TWMirbMsg *second = Beacon(&starting);
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told[0].code<MainNotify>(), MainNotify::PlaceBesidePeer);
    EXPECT_EQ(told[0].lParam, 20);
    EXPECT_EQ(running.pos(), QPoint(20, 1));
    EXPECT_EQ(starting.pos(), QPoint(600, 500)); // the main window's handler moves it
    EXPECT_TRUE(PumpUntil([&] { return Quiet(second); }, 10000));

    // A third copy, started seconds after the second, greets the newest beacon, the second
    // copy's; told of the first copy before, that one keeps its left edge.
    ASSERT_TRUE(Age(first->ListeningPath(), 5));
    TileLeftMax = 20;
    QWidget third;
    Beacon(&third);
    ASSERT_TRUE(PumpUntil([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told[1].lParam, 600);
    EXPECT_EQ(starting.pos(), QPoint(600, 1));
    EXPECT_EQ(running.pos(), QPoint(20, 1));
}

TEST_F(BeaconTest, PositionFromCommandLineNeitherMovesNorAnswers)
{
    PosFromCmdLine = true;
    TWMirbMsg *first = Beacon(&running);
    TWMirbMsg *second = Beacon(&starting);
    EXPECT_TRUE(PumpUntil([&] { return Quiet(second) && Quiet(first); }, 10000));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(running.pos(), QPoint(300, 200));
}

TEST_F(BeaconTest, DeadSocketsAreRemovedOnTheWayToALiveOne)
{
    Beacon(&running);
    QThread::msleep(5);
    const QString dead = folder + "/MirbDigPSU_msgw_001.999999-1"; // newer than the live one
    ASSERT_TRUE(MakeDeadSocket(dead));
    const QString foreign = folder + "/MirbDigPSU_msgw_001.notours";
    ASSERT_TRUE(MakeDeadSocket(foreign));
    TWMirbMsg *newest = Beacon(&starting);
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(foreign)); // not a name the copies give: left alone
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(running.pos(), QPoint(20, 1));
    EXPECT_FALSE(newest->ListeningPath().isEmpty());
}

// A listening socket of another program that never takes a connection, as the socket of a copy
// stopped with SIGSTOP: connections wait in its queue, or, with fill, its queue is full.
class NeverAccepting
{
public:
    NeverAccepting(const QString &path, bool fill)
    {
        const sockaddr_un addr = SocketAddress(path);
        const auto *a = reinterpret_cast<const sockaddr *>(&addr);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ready = fd >= 0 && ::bind(fd, a, sizeof addr) == 0 && ::listen(fd, fill ? 0 : 8) == 0;
        if (fill) {
            filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ready = ready && ::connect(filler, a, sizeof addr) == 0;
        }
    }
    ~NeverAccepting()
    {
        for (int f : {filler, fd})
            if (f >= 0)
                ::close(f);
    }
    NeverAccepting(const NeverAccepting &) = delete;
    NeverAccepting &operator=(const NeverAccepting &) = delete;

    int fd = -1;
    int filler = -1;
    bool ready = false;
};

// Newer than the live copy's socket: one that never takes a connection, one whose queue is full,
// and one that takes it but never says it is ready. None of them keeps the new copy from the live
// one, and none of them is greeted.
TEST_F(BeaconTest, SilentSocketsDoNotHideALiveCopy)
{
    TWMirbMsg *live = Beacon(&running);
    ASSERT_TRUE(Age(live->ListeningPath(), 5));
    const NeverAccepting stopped(folder + "/MirbDigPSU_msgw_001.424241-1", false);
    const NeverAccepting full(folder + "/MirbDigPSU_msgw_001.424242-1", true);
    ASSERT_TRUE(stopped.ready && full.ready);
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(folder + "/MirbDigPSU_msgw_001.424243-1"));

    TWMirbMsg *b = Beacon(&starting);
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told[0].lParam, 20);
    EXPECT_EQ(running.pos(), QPoint(20, 1));
    EXPECT_TRUE(PumpUntil([&] { return Quiet(b); }, 10000));

    // Taken late, as a stopped copy takes it once it goes on: closed, without a word.
    const int c = ::accept(stopped.fd, nullptr, nullptr);
    ASSERT_GE(c, 0);
    char got[64];
    EXPECT_EQ(::recv(c, got, sizeof got, 0), 0);
    ::close(c);
    QLocalSocket *m = mute.nextPendingConnection();
    ASSERT_TRUE(m);
    EXPECT_TRUE(PumpUntil([&] { return m->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(m->readAll(), QByteArray());
}

// A dead socket that carries this process's own next name (a killed copy with the same process
// number) does not stop the beacon from listening.
TEST_F(BeaconTest, DeadSocketOfTheSameNameDoesNotBlock)
{
    const QString probe = NewPeerSocketPath(folder, "MirbDigPSU_msgw_001");
    const int serial = probe.section('-', -1).toInt();
    const QString next = probe.section('-', 0, -2) + "-" + QString::number(serial + 1);
    ASSERT_TRUE(MakeDeadSocket(next));
    TWMirbMsg *b = Beacon(&running);
    EXPECT_EQ(b->ListeningPath(), next);
    EXPECT_EQ(Send(next, Greeting()).size(), 24);
}

TEST_F(BeaconTest, GarbledOrHostileGreetingsAreIgnored)
{
    TWMirbMsg *b = Beacon(&running);
    const QString path = b->ListeningPath();
    const QByteArray hello = Greeting();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool hangUp;
    } cases[] = {
        {"too short, then gone", hello.left(5), true},
        {"whole, then gone (a greeting that waited while the copy was stopped)", hello, true},
        {"one byte too many", hello + "x", false},
        {"huge", QByteArray(1 << 20, 'A'), false},
        {"other marker", QByteArray("EVIL") + hello.mid(4), false},
        {"a notification instead of a greeting", Notification(MainNotify::ShowAbout, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(path, c.bytes, c.hangUp), QByteArray());
        EXPECT_EQ(running.pos(), QPoint(300, 200));
    }
    // Still serving: a real greeting is answered.
    const QByteArray answer = Send(path, hello);
    ASSERT_EQ(answer.size(), 24);
    EXPECT_EQ(DecodePeerRecord(answer)->lParam, 20);
    EXPECT_EQ(running.pos(), QPoint(20, 1));
}

// A client of the beacon's socket that says nothing; whether the beacon has closed it shows
// without any event being handled (what the beacon said before is read away).
class SilentPeer
{
public:
    explicit SilentPeer(const QString &path) : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0))
    {
        const sockaddr_un addr = SocketAddress(path);
        connected =
            fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~SilentPeer() { ::close(fd); }
    bool Closed() const
    {
        char buf[64];
        ssize_t n = 0;
        while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    const int fd;
    bool connected = false;
};

TEST_F(BeaconTest, SilentPeersAreDroppedAndTheirNumberIsBounded)
{
    TWMirbMsg *b = Beacon(&running);
    const std::int64_t start = GetTickMs();
    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<SilentPeer>(b->ListeningPath()));
        ASSERT_TRUE(silent.back()->connected) << i;
    }
    const auto closed = [&] {
        return int(
            std::count_if(silent.begin(), silent.end(), [](const auto &s) { return s->Closed(); }));
    };
    // The beacon takes its connections in order: once the last one is closed, the twelve before
    // it have been taken too. Beyond eight at once they are closed at once; the eight wait for
    // their greeting until the beacon's time-out (5 s on its clock, by a timer that may end up to
    // 5 % early) ends them.
    const SilentPeer last(b->ListeningPath());
    ASSERT_TRUE(last.connected);
    PumpUntil([&] { return last.Closed() || GetTickMs() - start >= 4750; }, 20000);
    const int closedAtOnce = closed();
    const std::int64_t took = GetTickMs() - start;
    EXPECT_TRUE(last.Closed());
    EXPECT_EQ(closedAtOnce, 4);
    ASSERT_LT(took, 4750) << "a time-out may have come";
    EXPECT_TRUE(PumpUntil([&] { return closed() == 12; }, 20000));
    EXPECT_EQ(Send(b->ListeningPath(), Greeting()).size(), 24);
}

// A beacon that ends while a greeting waits for its answer and another copy's greeting is still
// being read: the talks end with it and call nothing of it back.
TEST_F(BeaconTest, EndsWithTalksOpen)
{
    QLocalServer mute; // ready, but never answers
    ASSERT_TRUE(mute.listen(folder + "/MirbDigPSU_msgw_001.424242-1"));
    QObject::connect(&mute, &QLocalServer::newConnection, [&] {
        QLocalSocket *s = mute.nextPendingConnection();
        s->write(Ready());
        s->flush();
    });
    TWMirbMsg *b = Beacon(&starting);
    const SilentPeer peer(b->ListeningPath());
    ASSERT_TRUE(peer.connected);
    ASSERT_TRUE(PumpUntil([&] { return b->findChildren<QLocalSocket *>().size() == 2; }));
    beacons.clear();
    EXPECT_TRUE(PumpUntil([&] { return peer.Closed(); }));
}

TEST_F(BeaconTest, GarbledOrHostileAnswersAreIgnored)
{
    struct Case {
        const char *name;
        QByteArray answer;
        bool passedOn;
    } cases[] = {
        {"garbage", QByteArray("not a record at all, longer"), false},
        {"short", Notification(MainNotify::PlaceBesidePeer, 20).left(10), false},
        {"another notification", Notification(MainNotify::ShowAbout, 0), false},
        {"a greeting back", Greeting(), false},
        {"a left edge far away (the main window's rule ignores it)",
         Notification(MainNotify::PlaceBesidePeer, std::int64_t(1) << 40), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QLocalServer fake;
        const QString path = folder + "/MirbDigPSU_msgw_001.424242-1";
        QLocalServer::removeServer(path);
        ASSERT_TRUE(fake.listen(path));
        QObject::connect(&fake, &QLocalServer::newConnection, [&] {
            QLocalSocket *s = fake.nextPendingConnection();
            s->write(Ready());
            s->flush();
            QObject::connect(s, &QLocalSocket::readyRead, [s, &c] {
                s->readAll();
                s->write(c.answer);
                s->flush();
                s->disconnectFromServer();
            });
        });
        TWMirbMsg *b = Beacon(&starting);
        EXPECT_TRUE(PumpUntil([&] { return Quiet(b); }, 10000));
        PumpUntil([] { return false; }, 20);
        EXPECT_EQ(told.size(), c.passedOn ? 1u : 0u);
        beacons.clear();
    }
}

// Another user's peers and folders need files of that user and a process running as it: only
// root can make them (the suite runs as root here and in CI).
struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<OtherUser> Nobody()
{
    const passwd *pw = ::getpwnam("nobody");
    if (::geteuid() != 0 || !pw)
        return std::nullopt;
    return OtherUser{pw->pw_uid, pw->pw_gid};
}

// In a child process after fork: only system calls from here on.
bool BecomeUser(const OtherUser &u)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(u.gid) == 0 && ::setuid(u.uid) == 0;
}

// Waits for bytes on fd (or its end). What is awaited here is a copy's answer, there within a
// second on a quiet machine.
bool WaitToRead(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, BusyBoundMs(5000)) == 1;
}

// A child process that runs body (system calls only) and ends with its result; the test serves
// its events while it waits for the child. A child that a failed test leaves behind, stopped or
// waiting, ends with the object: it holds the test's output open, and the test would only end at
// the suite's time-out.
class Child
{
public:
    explicit Child(const std::function<int()> &body) : pid(::fork())
    {
        if (pid == 0)
            ::_exit(body());
    }
    ~Child()
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    pid_t Pid() const { return pid; }
    // A child that was let go ends at once on a quiet machine.
    int Wait()
    {
        int status = -1;
        if (!PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                       BusyBoundMs(5000))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    const pid_t pid;
    bool reaped = false;
};

TEST_F(BeaconTest, GreetingOfAnotherUserIsNotAnswered)
{
    const std::optional<OtherUser> nobody = Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root";
    TWMirbMsg *b = Beacon(&running);
    // The socket open to anybody, as only the peer's user tells the two apart.
    for (const QString &path : {runtime.path(), folder})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(b->ListeningPath()).constData(), 0666), 0);
    const sockaddr_un addr = SocketAddress(b->ListeningPath());
    const QByteArray hello = Greeting();
    const QByteArray answered = Ready() + Notification(MainNotify::PlaceBesidePeer, 20);
    enum { Unanswered, Answered, NotConnected, NoUser, NotClosed };
    struct Row {
        const char *name;
        bool otherUser;
        bool afterClose; // the greeting is written only once the beacon has closed
        int outcome;
        QPoint runningAt;
    } rows[] = {
        {"another user: closed unanswered", true, false, Unanswered, QPoint(300, 200)},
        {"another user, greeting after the close", true, true, Unanswered, QPoint(300, 200)},
        {"the same user: answered", false, false, Answered, QPoint(20, 1)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Child peer([&] {
            if (r.otherUser && !BecomeUser(*nobody))
                return int(NoUser);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
                return int(NotConnected);
            char got[64];
            if (r.afterClose && !(WaitToRead(fd) && ::recv(fd, got, sizeof got, MSG_PEEK) == 0))
                return int(NotClosed);
            // Writing to a connection the beacon has closed fails; it must not end the peer.
            const bool sent =
                ::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size();
            // All the beacon says until it closes.
            size_t have = 0;
            ssize_t n = 0;
            while (have < sizeof got && WaitToRead(fd)
                   && (n = ::read(fd, got + have, sizeof got - have)) > 0)
                have += size_t(n);
            return int(sent && have == size_t(answered.size())
                               && std::memcmp(got, answered.constData(), have) == 0
                           ? Answered
                           : Unanswered);
        });
        EXPECT_EQ(peer.Wait(), r.outcome);
        EXPECT_EQ(running.pos(), r.runningAt);
    }
}

// No copy says within the bound that it is ready: the newest that took the connection is greeted
// all the same, as a live copy too busy to say so in time may be, unless its process is stopped
// by a signal (it cannot answer). The slow copy here takes its connection only after the bound,
// says it is ready and answers; the stopped one, going on, finds no greeting.
TEST_F(BeaconTest, CopyTooBusyToSayItIsReadyIsGreetedAllTheSame)
{
    const QString slowPath = folder + "/MirbDigPSU_msgw_001.424241-1";
    const NeverAccepting slow(slowPath, false);
    ASSERT_TRUE(slow.ready);
    ASSERT_TRUE(Age(slowPath, 5));
    const sockaddr_un addr = SocketAddress(folder + "/MirbDigPSU_msgw_001.424242-1");
    int listening[2];
    ASSERT_EQ(::pipe(listening), 0);
    Child stopped([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(fd, 8) != 0 || ::write(listening[1], "x", 1) != 1)
            return 1;
        ::raise(SIGSTOP);
        const int c = ::accept(fd, nullptr, nullptr);
        char got[64];
        return c >= 0 && ::recv(c, got, sizeof got, 0) == 0 ? 0 : 2;
    });
    char c;
    ASSERT_TRUE(WaitToRead(listening[0]) && ::read(listening[0], &c, 1) == 1);
    ::close(listening[0]);
    ::close(listening[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(stopped.Pid(), &status, WUNTRACED), stopped.Pid());
    ASSERT_TRUE(WIFSTOPPED(status));

    TWMirbMsg *b = Beacon(&starting);
    ASSERT_TRUE(PumpUntil([&] { return b->findChildren<TPeerSearch *>().isEmpty(); }, 10000));
    // The greeting waits in the queue; the answer comes in one piece with the ready record.
    const int talk = ::accept(slow.fd, nullptr, nullptr);
    ASSERT_GE(talk, 0);
    char hello[PeerRecordSize];
    ASSERT_TRUE(WaitToRead(talk));
    ASSERT_EQ(::recv(talk, hello, sizeof hello, MSG_WAITALL), PeerRecordSize);
    const std::optional<WinMsg> greeting = DecodePeerRecord(QByteArray(hello, sizeof hello));
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->msg, WM_PEERHELLO);
    const QByteArray answer = Ready() + Notification(MainNotify::PlaceBesidePeer, 20);
    ASSERT_EQ(::send(talk, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL), answer.size());
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told[0].lParam, 20);
    ::close(talk);
    ::kill(stopped.Pid(), SIGCONT);
    EXPECT_EQ(stopped.Wait(), 0);
}

TEST_F(BeaconTest, ListenerOfAnotherUserIsNotGreeted)
{
    const std::optional<OtherUser> nobody = Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root";
    const QByteArray answer = Notification(MainNotify::PlaceBesidePeer, 777);
    const QByteArray readyRecord = Ready();
    struct Row {
        const char *name;
        bool otherUser;
        size_t told;
    } rows[] = {
        {"another user: not greeted", true, 0},
        {"the same user: greeted and answered", false, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        told.clear();
        // The socket file is this user's; the process that listens on it is not.
        const sockaddr_un addr = SocketAddress(folder + "/MirbDigPSU_msgw_001.424242-1");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        Child listener([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
                || (r.otherUser && !BecomeUser(*nobody)) || ::listen(fd, 1) != 0
                || ::write(ready[1], "x", 1) != 1 || !WaitToRead(fd))
                return 1;
            const int c = ::accept(fd, nullptr, nullptr);
            char hello[PeerRecordSize];
            if (::send(c, readyRecord.constData(), size_t(readyRecord.size()), MSG_NOSIGNAL)
                    == readyRecord.size()
                && WaitToRead(c) && ::read(c, hello, sizeof hello) == PeerRecordSize)
                (void)!::send(c, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            return 0;
        });
        char c;
        ASSERT_TRUE(WaitToRead(ready[0]) && ::read(ready[0], &c, 1) == 1);
        ::close(ready[0]);
        ::close(ready[1]);
        TWMirbMsg *b = Beacon(&starting);
        EXPECT_EQ(listener.Wait(), 0);
        EXPECT_TRUE(PumpUntil([&] { return Quiet(b); }, 10000));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(told.size(), r.told);
        beacons.clear();
        ::unlink(addr.sun_path);
    }
}

TEST_F(BeaconTest, NoPrivateFolderNoBeacon)
{
    const std::optional<OtherUser> nobody = Nobody();
    QTemporaryDir elsewhere;
    const auto chownTo = [](const QString &path, uid_t uid) {
        return ::chown(QFile::encodeName(path).constData(), uid, gid_t(-1)) == 0;
    };
    struct Row {
        const char *name;
        bool asRoot;
        std::function<bool()> make;
    } rows[] = {
        {"the folder's place taken by a link to somewhere else", false,
         [&] { return QFile::link(elsewhere.path(), folder); }},
        {"the sockets' folder of another user", true,
         [&] { return QDir().mkpath(folder) && chownTo(folder, nobody->uid); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.asRoot && !nobody) {
            std::printf("skipped without root: %s\n", r.name);
            continue;
        }
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        ASSERT_TRUE(r.make());
        EXPECT_EQ(PeerSocketFolder(), QString());
        TWMirbMsg *b = Beacon(&running);
        EXPECT_EQ(b->ListeningPath(), QString());
        for (const QString &f : {folder, elsewhere.path()})
            EXPECT_TRUE(QDir(f).isEmpty(QDir::System | QDir::Files));
        beacons.clear();
    }
}

} // namespace
