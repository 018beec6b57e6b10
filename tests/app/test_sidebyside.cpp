// Side-by-side placement: the rules, the record between copies, and two beacons in one process
// talking over the real local sockets, with dead sockets and hostile peers in the way.
#include "app/commonvars.h"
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

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const QRect Desktop(0, 0, 1920, 1080);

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
        const TPeerPlacement r = PlaceBesidePeerRule(c.fromCmdLine, c.tileLeftMax, c.peerLeft, 520, Desktop);
        EXPECT_EQ(r.tileLeftMax, c.tileAfter);
        EXPECT_EQ(r.moveTo, c.to);
    }
}

TEST(SideBySide, RecordBetweenCopies)
{
    const QByteArray bytes = EncodePeerRecord({WM_MAIN_NOTIFY, 1024, -20});
    EXPECT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes.toHex(), QByteArray("4a585042" "05040000" "0004000000000000" "ecffffffffffffff"));
    const std::optional<WinMsg> m = DecodePeerRecord(bytes);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_MAIN_NOTIFY);
    EXPECT_EQ(m->wParam, 1024);
    EXPECT_EQ(m->lParam, -20);
    EXPECT_FALSE(DecodePeerRecord(bytes.left(23)));
    EXPECT_FALSE(DecodePeerRecord(bytes + "x"));
    QByteArray otherMarker = bytes;
    otherMarker[0] = 'X';
    EXPECT_FALSE(DecodePeerRecord(otherMarker));
}

// A socket file whose listener is gone, as a killed copy leaves it.
bool MakeDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (fd < 0 || size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::copy(p.begin(), p.end(), addr.sun_path);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                    ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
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
        PosFromCmdLine = false;
        TileLeftMax = 0;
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
        PosFromCmdLine = false;
        TileLeftMax = 0;
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    TWMirbMsg *Beacon(QWidget *main)
    {
        beacons.push_back(std::make_unique<TWMirbMsg>(main));
        return beacons.back().get();
    }
    // The beacon has ended every talk it began or was offered.
    static bool Quiet(const QObject *beacon)
    {
        return beacon->findChildren<QLocalSocket *>().isEmpty();
    }
    // What a peer of the running copy gets back after sending bytes (the connection closed).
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
        PumpUntil([&] {
            got += s.readAll();
            return s.state() == QLocalSocket::UnconnectedState;
        }, 10000);
        return got + s.readAll();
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
    Beacon(&running);
    TWMirbMsg *second = Beacon(&starting);
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told[0].wParam, 1024);
    EXPECT_EQ(told[0].lParam, 20);
    EXPECT_EQ(running.pos(), QPoint(20, 1));
    EXPECT_EQ(starting.pos(), QPoint(600, 500)); // the main window's handler moves it
    EXPECT_TRUE(PumpUntil([&] { return Quiet(second); }, 10000));

    // A third copy greets the newest beacon, the second copy's; told of the first copy before,
    // that one keeps its left edge.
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
    EXPECT_EQ(Send(next, EncodePeerRecord({WM_PEERHELLO, 1024, 0})).size(), 24);
}

TEST_F(BeaconTest, GarbledOrHostileGreetingsAreIgnored)
{
    TWMirbMsg *b = Beacon(&running);
    const QString path = b->ListeningPath();
    const QByteArray hello = EncodePeerRecord({WM_PEERHELLO, 1024, 0});
    struct Case {
        const char *name;
        QByteArray bytes;
        bool hangUp;
    } cases[] = {
        {"too short, then gone", hello.left(5), true},
        {"one byte too many", hello + "x", false},
        {"huge", QByteArray(1 << 20, 'A'), false},
        {"other marker", QByteArray("EVIL") + hello.mid(4), false},
        {"a notification instead of a greeting", EncodePeerRecord({WM_MAIN_NOTIFY, 4099, 0}), false},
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

TEST_F(BeaconTest, SilentPeersAreDroppedAndTheirNumberIsBounded)
{
    TWMirbMsg *b = Beacon(&running);
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(b->ListeningPath());
        ASSERT_TRUE(silent.back()->waitForConnected(3000));
    }
    const auto open = [&] {
        return int(std::count_if(silent.begin(), silent.end(), [](const auto &s) {
            return s->state() == QLocalSocket::ConnectedState;
        }));
    };
    // Beyond eight at once they are closed at once; the rest after the greeting time.
    EXPECT_TRUE(PumpUntil([&] { return open() <= 8; }, 20000));
    EXPECT_TRUE(PumpUntil([&] { return open() == 0; }, 15000));
    EXPECT_EQ(Send(b->ListeningPath(), EncodePeerRecord({WM_PEERHELLO, 1024, 0})).size(), 24);
}

TEST_F(BeaconTest, GarbledOrHostileAnswersAreIgnored)
{
    struct Case {
        const char *name;
        QByteArray answer;
        bool passedOn;
    } cases[] = {
        {"garbage", QByteArray("not a record at all, longer"), false},
        {"short", EncodePeerRecord({WM_MAIN_NOTIFY, 1024, 20}).left(10), false},
        {"another notification", EncodePeerRecord({WM_MAIN_NOTIFY, 4099, 0}), false},
        {"a greeting back", EncodePeerRecord({WM_PEERHELLO, 1024, 0}), false},
        {"a left edge far away (the main window's rule ignores it)",
         EncodePeerRecord({WM_MAIN_NOTIFY, 1024, std::int64_t(1) << 40}), true},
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

TEST_F(BeaconTest, NoPrivateFolderNoBeacon)
{
    // The runtime folder's place taken by a link to somewhere else.
    QTemporaryDir elsewhere;
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_EQ(PeerSocketFolder(), QString());
    TWMirbMsg *b = Beacon(&running);
    EXPECT_EQ(b->ListeningPath(), QString());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::System | QDir::Files));
}

} // namespace
