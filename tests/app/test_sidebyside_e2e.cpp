// End to end: real copies of the program, started one after the other in a runtime folder of
// the test's own, line their main windows up. Each copy reports its placement on stderr. One test
// runs them on a display of its own under a real window manager, which frames the windows.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/pump.h"
#include "support/xsession.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A socket of another program of the user that listens but never takes a connection: its queue
// is full, so a connection to it waits.
class DeafListener
{
public:
    explicit DeafListener(const QString &path)
    {
        const QByteArray p = QFile::encodeName(path);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        if (size_t(p.size()) >= sizeof addr.sun_path)
            return;
        std::copy(p.begin(), p.end(), addr.sun_path);
        const auto *a = reinterpret_cast<const sockaddr *>(&addr);
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ready = listening >= 0 && filler >= 0 && ::bind(listening, a, sizeof addr) == 0
                && ::listen(listening, 0) == 0 && ::connect(filler, a, sizeof addr) == 0;
    }
    ~DeafListener()
    {
        for (int fd : {filler, listening})
            if (fd >= 0)
                ::close(fd);
    }
    DeafListener(const DeafListener &) = delete;
    DeafListener &operator=(const DeafListener &) = delete;

    bool ready = false;

private:
    int listening = -1;
    int filler = -1;
};

class SideBySideEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *d : {"runtime", "config", "Documents"})
            QDir(home.path()).mkpath(d);
        QFile::setPermissions(home.path() + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    std::unique_ptr<ProgramCopy> Start(const QStringList &args = {}, const QString &display = {})
    {
        return std::make_unique<ProgramCopy>(home.path(), args, display);
    }
    void BesideALiveCopyNotAStoppedOne(bool busy);
    QString Sockets() const
    {
        return QDir(home.path() + "/runtime/brindlow-JUX-PSU")
            .entryList(QDir::System | QDir::Files)
            .join(",");
    }

    QTemporaryDir home;
};

TEST_F(SideBySideEndToEnd, SecondCopyStandsBesideTheFirst)
{
    auto a = Start();
    ASSERT_FALSE(a->WaitFor("beacon: ready at (-?\\d+),(-?\\d+)").isEmpty())
        << a->lines.join("\n").toStdString();
    EXPECT_FALSE(a->Saw("peer:")); // alone: nobody greeted

    auto b = Start();
    const QStringList placed =
        b->WaitFor("placement: at (-?\\d+),(-?\\d+) width (\\d+) TileLeftMax (\\d+)");
    ASSERT_FALSE(placed.isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty())
        << a->lines.join("\n").toStdString();
    EXPECT_EQ(placed[4], "20");
    EXPECT_EQ(placed[1].toInt(), 20 + 30 + placed[3].toInt());
    EXPECT_EQ(placed[2], "1");
}

TEST_F(SideBySideEndToEnd, RunningCopyPlacedByCommandLineNeitherMovesNorAnswers)
{
    auto a = Start({"/l", "100", "/u", "50"});
    ASSERT_FALSE(a->WaitFor("beacon: ready at 100,50").isEmpty())
        << a->lines.join("\n").toStdString();
    auto b = Start();
    EXPECT_FALSE(b->WaitFor("peer: no answer").isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_FALSE(a->WaitFor("beacon: greeting ignored at 100,50", XWait::ReactionMs).isEmpty());
    EXPECT_FALSE(b->Saw("placement:"));
}

TEST_F(SideBySideEndToEnd, NewCopyPlacedByCommandLineKeepsItsPlace)
{
    auto a = Start();
    ASSERT_FALSE(a->WaitFor("beacon: ready at .*").isEmpty());
    auto b = Start({"//left=300"});
    const QStringList placed =
        b->WaitFor("placement: at (-?\\d+),(-?\\d+) width \\d+ TileLeftMax (\\d+)");
    ASSERT_FALSE(placed.isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_EQ(placed[1], "300");
    EXPECT_EQ(placed[3], "20"); // recorded all the same
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty());
}

TEST_F(SideBySideEndToEnd, SocketOfAKilledCopyDoesNotStopTheNextStart)
{
    auto killed = Start();
    ASSERT_FALSE(killed->WaitFor("beacon: ready at .*").isEmpty());
    ASSERT_TRUE(killed->proc.Signal(SIGKILL));
    ASSERT_TRUE(killed->proc.WaitForExit(BusyBoundMs(XWait::EndMs)));
    const QString left = Sockets();
    ASSERT_FALSE(left.isEmpty()); // its socket stays behind

    auto b = Start();
    ASSERT_FALSE(b->WaitFor("beacon: ready at .*").isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_FALSE(b->Saw("peer:"));
    EXPECT_FALSE(Sockets().contains(left));

    // And the new copy's beacon is found by the next one.
    auto c = Start();
    EXPECT_FALSE(c->WaitFor("placement: at \\d+,1 width \\d+ TileLeftMax 20").isEmpty())
        << c->lines.join("\n").toStdString();
    EXPECT_FALSE(b->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty());
}

// Sockets of other programs that listen but never take the connection, newer than a live copy's:
// all of them are tried at once, the search for running copies ends at its deadline of one second
// on the program's own clock, and the live copy is greeted all the same.
TEST_F(SideBySideEndToEnd, SocketsThatNeverAcceptCostOneSecondInAll)
{
    auto a = Start();
    ASSERT_FALSE(a->WaitFor("beacon: ready at .*").isEmpty()) << a->Trace();
    const QString folder = home.path() + "/runtime/brindlow-JUX-PSU";
    std::vector<std::unique_ptr<DeafListener>> deaf;
    for (int i = 1; i <= 4; ++i) {
        deaf.push_back(std::make_unique<DeafListener>(
            folder + QStringLiteral("/MirbDigPSU_msgw_001.9999%1-1").arg(i)));
        ASSERT_TRUE(deaf.back()->ready) << i;
    }
    auto c = Start();
    EXPECT_FALSE(
        c->WaitFor("peer: search ended at its deadline of 1000 ms, silent sockets: 4").isEmpty())
        << c->Trace();
    EXPECT_FALSE(c->WaitFor("placement: at \\d+,1 width \\d+ TileLeftMax 20").isEmpty())
        << c->Trace();
    EXPECT_TRUE(c->Saw("peer: greeted MirbDigPSU_msgw_001"));
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty())
        << a->Trace();
    EXPECT_EQ(QDir(folder).entryList(QDir::System | QDir::Files).size(), 6); // none taken for dead
}

// The newest copy is stopped (Ctrl+Z in its terminal, SIGSTOP): a copy started then finds the live
// one behind it all the same and stands beside it on a window manager's screen.
void SideBySideEndToEnd::BesideALiveCopyNotAStoppedOne(bool busy)
{
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    auto a = Start({}, x.name);
    ASSERT_FALSE(a->WaitFor("beacon: ready at .*").isEmpty()) << a->Trace();
    ASSERT_TRUE(
        PumpUntil([&] { return x.MainFrames().size() == 1; }, BusyBoundMs(XWait::ReactionMs)));
    auto stopped = Start({}, x.name);
    const QStringList beside =
        stopped->WaitFor("placement: at (-?\\d+),1 width \\d+ TileLeftMax 20");
    ASSERT_FALSE(beside.isEmpty()) << stopped->Trace();
    const std::set<std::pair<int, int>> two{{20, 1}, {beside[1].toInt(), 1}};
    ASSERT_TRUE(PumpUntil([&] { return x.MainFrames() == two; }, BusyBoundMs(XWait::ReactionMs)));
    ASSERT_TRUE(stopped->proc.Signal(SIGSTOP));

    std::unique_ptr<ProgramCopy> c;
    QStringList placed;
    {
        std::optional<BusyMachine> load;
        if (busy)
            load.emplace(2);
        c = Start({}, x.name);
        placed = c->WaitFor("placement: at (-?\\d+),(-?\\d+) width (\\d+) TileLeftMax 20");
    }
    stopped->proc.Signal(SIGCONT); // so that it can end with the test
    ASSERT_FALSE(placed.isEmpty()) << c->Trace();
    EXPECT_TRUE(c->Saw("peer: search ended at its deadline of 1000 ms, silent sockets: 1"))
        << c->Trace();
    EXPECT_EQ(placed[2], "1");
    EXPECT_EQ(placed[1].toInt(), 20 + 30 + placed[3].toInt());
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty())
        << a->Trace();
    EXPECT_EQ(a->lines.filter("beacon: moved to").size(), 2) << a->Trace(); // greeted twice
    // The new copy's frame beside the live one, where the stopped one's stands too.
    std::vector<WindowManagedDisplay::Frame> frames;
    EXPECT_TRUE(PumpUntil(
        [&] {
            frames = x.Frames();
            return frames.size() == 3
                   && std::count_if(frames.begin(), frames.end(), [&](const auto &f) {
                          return f.left == placed[1].toInt() && f.top == 1;
                      }) == 2;
        },
        BusyBoundMs(XWait::ReactionMs)))
        << frames.size() << " frames";
}

TEST_F(SideBySideEndToEnd, UnderAWindowManagerANewCopyStandsBesideALiveOneNotAStoppedOne)
{
    BesideALiveCopyNotAStoppedOne(false);
}

TEST_F(SideBySideEndToEnd, OnABusyMachineANewCopyStandsBesideALiveOneNotAStoppedOne)
{
    BesideALiveCopyNotAStoppedOne(true);
}

// The window manager frames a window only after it is shown, the later the busier the machine.
// Held still while a copy starts, it frames that copy's window only after the greeting and the
// answer: both title bars stay on screen all the same.
TEST_F(SideBySideEndToEnd, UnderAWindowManagerBothTitleBarsStayOnScreen)
{
    QDir(home.path()).mkpath("cache");
    struct Row {
        const char *name;
        bool heldForFirst;
    } rows[] = {
        {"held while the second copy starts", false},
        {"held while both copies start", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        WindowManagedDisplay x(home.path());
        ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
        x.HoldManager(r.heldForFirst);
        auto a = Start({}, x.name);
        ASSERT_FALSE(a->WaitFor("beacon: ready at .*").isEmpty())
            << a->lines.join("\n").toStdString();
        if (!r.heldForFirst) {
            ASSERT_TRUE(PumpUntil([&] { return x.MainFrames().size() == 1; },
                                  BusyBoundMs(XWait::ReactionMs)));
        }

        std::unique_ptr<ProgramCopy> b;
        QStringList placed;
        {
            const BusyMachine busy;
            x.HoldManager(true);
            b = Start({}, x.name);
            const bool answered = !b->WaitFor("peer: answer 20").isEmpty();
            x.HoldManager(false);
            ASSERT_TRUE(answered) << b->lines.join("\n").toStdString();
            placed = b->WaitFor("placement: at (-?\\d+),(-?\\d+) width (\\d+) TileLeftMax 20",
                                XWait::ReactionMs);
        }
        ASSERT_FALSE(placed.isEmpty()) << b->lines.join("\n").toStdString();
        EXPECT_EQ(placed[2], "1");
        EXPECT_EQ(placed[1].toInt(), 20 + 30 + placed[3].toInt());
        EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20", XWait::ReactionMs).isEmpty());
        const std::set<std::pair<int, int>> wanted{{20, 1}, {placed[1].toInt(), 1}};
        std::set<std::pair<int, int>> frames;
        // The manager, held until now, frames and moves both copies while this machine is kept
        // busy: as long as a copy's start.
        EXPECT_TRUE(PumpUntil([&] { return (frames = x.MainFrames()) == wanted; },
                              BusyBoundMs(XWait::StartMs)))
            << "frames at " <<
            [&] {
                QStringList at;
                for (const auto &[left, top] : frames)
                    at << QStringLiteral("%1,%2").arg(left).arg(top);
                return at.join(" ").toStdString();
            }()
            << (x.ManagerRunning() ? "" : ", the window manager has ended") << "\nfirst copy:\n"
            << a->Trace() << "\nsecond copy:\n"
            << b->Trace();
        a.reset();
        b.reset();
        ASSERT_TRUE(PumpUntil([&] { return Sockets().isEmpty(); }, BusyBoundMs(XWait::ReactionMs)))
            << Sockets().toStdString();
    }
}

} // namespace
