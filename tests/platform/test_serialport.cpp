// The serial layer: line cutting in memory, then the real port on pseudo-terminals, against a
// bare terminal of our own (exact bytes and timing) and against the simulated supply.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/serialport.h"
#include "support/psusim.h"
#include "support/pump.h"

namespace {

constexpr int kMax = SerialLineBuffer::kMaxLine;

// ---- line cutting ---------------------------------------------------------------------------

struct SplitCase {
    const char *name;
    std::vector<QByteArray> chunks; // appended one by one, lines taken after each
    std::vector<QByteArray> lines;
    bool anyEnd = true;
};

TEST(SerialLineBuffer, EachLineEndEndsOneLine)
{
    const std::vector<SplitCase> cases = {
        {"LF", {"a\nb\n"}, {"a", "b"}},
        {"CR", {"a\rb\r"}, {"a", "b"}},
        {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}},
        {"LF CR", {"a\n\rb\n\r"}, {"a", "b"}},
        {"mixed", {"a\rb\nc\r\nd\n\re\n"}, {"a", "b", "c", "d", "e"}},
        {"CR LF split across reads", {"a\r", "\nb\r", "\n"}, {"a", "b"}},
        {"LF CR split across reads", {"a\n", "\rb\n"}, {"a", "b"}},
        {"CR then a line that starts without LF", {"a\r", "b\r"}, {"a", "b"}},
        {"empty lines are lines", {"\r\n\r\n"}, {"", ""}},
        {"CR, then CR LF", {"a\r\r\n"}, {"a", ""}},
        {"unfinished line stays", {"a\nbc"}, {"a"}},
        {"LF only when off", {"a\r\nb\rc\n"}, {"a\r", "b\rc"}, false},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        SerialLineBuffer buf;
        buf.SetAnyLineEnd(c.anyEnd);
        std::vector<QByteArray> got;
        for (const QByteArray &chunk : c.chunks) {
            buf.Append(chunk);
            QByteArray line;
            while (buf.TakeLine(line))
                got.push_back(line);
        }
        EXPECT_EQ(got, c.lines);
    }
}

TEST(SerialLineBuffer, LongLineEndsAt64KiB)
{
    SerialLineBuffer buf;
    QByteArray line;
    buf.Append(QByteArray(kMax - 1, 'x'));
    EXPECT_FALSE(buf.TakeLine(line));
    EXPECT_EQ(buf.Room(), 1);
    buf.Append(QByteArray(kMax / 2, 'y') + "\n");
    ASSERT_TRUE(buf.TakeLine(line));
    EXPECT_EQ(line, QByteArray(kMax - 1, 'x') + "y");
    ASSERT_TRUE(buf.TakeLine(line));
    EXPECT_EQ(line, QByteArray(kMax / 2 - 1, 'y'));
    EXPECT_FALSE(buf.TakeLine(line));
    EXPECT_EQ(buf.Dropped(), 0);

    // A line of exactly the cap with its line end is one line, not one plus an empty one.
    buf.Append(QByteArray(kMax, 'z') + "\r\n");
    ASSERT_TRUE(buf.TakeLine(line));
    EXPECT_EQ(line.size(), kMax);
    EXPECT_FALSE(buf.TakeLine(line));
}

// A device that sends more than is read: the oldest whole lines give way, the newest stay.
TEST(SerialLineBuffer, UnreadLinesBeyondTheBoundGiveWayOldestFirst)
{
    constexpr int kBound = SerialLineBuffer::kMaxBuffered;
    ASSERT_EQ(kBound, 131072);
    SerialLineBuffer buf;
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += QByteArray::number(i).rightJustified(10, '0') + "\r\n"; // 12 bytes a line
    buf.Append(lines);
    // 240000 bytes: the first 108928 must go, and the cut moves on to the end of line 9077.
    EXPECT_EQ(buf.Dropped(), 108936);
    EXPECT_EQ(buf.Size(), 240000 - 108936);
    QByteArray line;
    ASSERT_TRUE(buf.TakeLine(line));
    EXPECT_EQ(line, "0000009078");

    // A cut right after a CR: the LF that follows in the next read ends no extra line.
    SerialLineBuffer split;
    split.Append(QByteArray(kBound, 'a') + "\r");
    EXPECT_EQ(split.Dropped(), kBound + 1);
    split.Append("\nnext\n");
    ASSERT_TRUE(split.TakeLine(line));
    EXPECT_EQ(line, "next");

    // No line end at all: only the excess goes, and the rest is cut at the line cap.
    SerialLineBuffer run;
    run.Append(QByteArray(kBound + 10, 'x'));
    EXPECT_EQ(run.Dropped(), 10);
    EXPECT_EQ(run.Size(), kBound);
    ASSERT_TRUE(run.TakeLine(line));
    EXPECT_EQ(line.size(), kMax);
}

// ---- a bare pseudo-terminal ---------------------------------------------------------------

// Master end in the test's hands; the port under test opens the slave by its path.
struct BarePty {
    int master = -1;
    int slave = -1;
    QString path;

    BarePty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        path = QString::fromLocal8Bit(ptsname(master));
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    ~BarePty()
    {
        CloseMaster();
        if (slave >= 0)
            ::close(slave);
    }
    void Write(const QByteArray &b) const
    {
        for (qsizetype done = 0; done < b.size();) {
            const ssize_t n = ::write(master, b.constData() + done, size_t(b.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }
    // What the port under test has sent: waits for its first byte (the terminal hands bytes on
    // a moment after they were written), then takes what is there.
    QByteArray Read() const
    {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return {};
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class BarePort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pty.path.isEmpty());
        port.Connect(pty.path);
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
        port.Config(115200, 8, 'N', 2, false, false);
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
        port.SetConvertLineEnd(true);
    }
    BarePty pty;
    TBlockSerial port;
};

// Each pair's second byte is written only after the line before it was read, so it surely comes
// with a later read.
TEST_F(BarePort, PairSplitAcrossReadsGivesNoEmptyLine)
{
    pty.Write("first\r");
    EXPECT_EQ(port.RecvString(20000), "first");
    pty.Write("\nsecond\n");
    EXPECT_EQ(port.RecvString(20000), "second");
    pty.Write("third\n");
    EXPECT_EQ(port.RecvString(20000), "third");
    pty.Write("\rfourth\r\n");
    EXPECT_EQ(port.RecvString(20000), "fourth");
    EXPECT_EQ(port.RecvString(100), "");
    EXPECT_EQ(port.LastError(), TBlockSerial::kErrTimeout);
}

// A line whose end comes with a later read is still one line, also when a read timed out on
// its first part; lines that came with a reply (or after it) are each read whole, in the order
// they came.
TEST_F(BarePort, LinesSplitAcrossReadsOrArrivingBehindAReply)
{
    pty.Write("12.500,1.");
    EXPECT_EQ(port.RecvString(50), "");
    EXPECT_EQ(port.LastError(), TBlockSerial::kErrTimeout);
    pty.Write("250,15.625\nbehind\n");
    EXPECT_EQ(port.RecvString(20000), "12.500,1.250,15.625");
    EXPECT_EQ(port.LastError(), 0);
    pty.Write("later\n");
    EXPECT_EQ(port.RecvString(20000), "behind");
    EXPECT_EQ(port.RecvString(20000), "later");
    EXPECT_EQ(port.RecvString(100), "");
}

TEST_F(BarePort, BabblingDeviceGivesLinesOf64KiB)
{
    std::thread writer([this] { pty.Write(QByteArray(kMax + 5000, 'x') + "\nend\n"); });
    const QString first = port.RecvString(20000);
    const QString second = port.RecvString(20000);
    const QString third = port.RecvString(20000);
    writer.join();
    EXPECT_EQ(first.size(), kMax);
    EXPECT_EQ(second, QString(5000, 'x'));
    EXPECT_EQ(third, "end");
}

TEST_F(BarePort, SendPacketWaitingAndPurge)
{
    port.SendString("VOLT 1\n");
    EXPECT_EQ(port.LastError(), 0);
    EXPECT_EQ(pty.Read(), "VOLT 1\n");

    EXPECT_FALSE(port.CanRead(50));
    EXPECT_EQ(port.WaitingDataEx(), 0);
    pty.Write("abc\r\nde");
    EXPECT_TRUE(port.CanRead(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.WaitingDataEx() == 7; }, 20000));
    EXPECT_EQ(port.RecvPacket(300), "abc\r\nde");
    EXPECT_EQ(port.RecvPacket(100), "");
    EXPECT_EQ(port.LastError(), TBlockSerial::kErrTimeout);

    pty.Write("stale\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.WaitingDataEx() == 6; }, 20000));
    port.Purge();
    EXPECT_EQ(port.WaitingDataEx(), 0);
    EXPECT_EQ(port.RecvString(100), "");
    pty.Write("fresh\n");
    EXPECT_EQ(port.RecvString(20000), "fresh");
}

// A line many times what the terminal holds (some 12 KiB), to a reader that takes it 512 bytes at
// a time: the port's writes come back short, then find no room (EAGAIN); it waits for room and
// goes on where it stopped, so the line arrives whole and in order.
TEST_F(BarePort, LineLongerThanTheTerminalHoldsReachesASlowReaderWhole)
{
    QByteArray line;
    for (int i = 0; line.size() < 256 * 1024; ++i)
        line += QByteArray::number(i).rightJustified(7, '0') + ',';
    line += '\n';
    std::atomic<int> error{-1};
    std::thread writer([&] {
        port.SendString(QString::fromLatin1(line));
        error = port.LastError();
    });
    QByteArray got;
    while (got.size() < line.size()) {
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(pty.master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    writer.join();
    EXPECT_EQ(error, 0);
    ASSERT_EQ(got.size(), line.size());
    EXPECT_TRUE(got == line) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), line.begin()).first
                                    - got.begin();
    pollfd p{pty.master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0); // nothing more
}

// The device vanishing while a read waits: the read ends at once with an error, and later calls
// fail at once too, without burning the processor. The time-outs are long, so that a call that
// waited for its time-out instead shows however busy the machine is.
TEST_F(BarePort, HangUpDuringReadEndsItAtOnce)
{
    constexpr int kLong = 60000;
    std::thread unplug([this] {
        QTest::qSleep(300);
        pty.CloseMaster();
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = ThreadCpuMs();
    EXPECT_EQ(port.RecvString(kLong), "");
    const qint64 waited = wall.elapsed();
    unplug.join();
    EXPECT_NE(port.LastError(), 0);
    EXPECT_NE(port.LastError(), TBlockSerial::kErrTimeout);
    EXPECT_LT(waited, kLong / 2);
    EXPECT_LT(ThreadCpuMs() - cpu0, 100.0);

    wall.restart();
    const double cpu1 = ThreadCpuMs();
    for (int i = 0; i < 50; ++i) {
        port.RecvString(kLong);
        EXPECT_NE(port.LastError(), 0);
        port.SendString("MEAS:ALL:INFO?\n");
        EXPECT_NE(port.LastError(), 0);
        EXPECT_FALSE(port.CanRead(kLong));
        EXPECT_EQ(port.WaitingDataEx(), 0);
    }
    EXPECT_LT(wall.elapsed(), kLong / 2);
    EXPECT_LT(ThreadCpuMs() - cpu1, 200.0);
}

// ---- opening ------------------------------------------------------------------------------

// The port object takes a lock file named after the port before it opens it: each name here is
// this run's own, so that a second copy of the suite never holds the same lock at that moment.
TEST(SerialOpen, FailuresGiveTheSystemsNumbers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTemporaryFile plain;
    ASSERT_TRUE(plain.open());
    struct Case {
        QString name;
        int error;
        QString text;
    };
    const std::vector<Case> cases = {
        {dir.path() + "/missing-folder/ttyUSB0", 2, "No such file or directory"},
        {"ttyNoSuchDevice" + QString::number(getpid()), 2, "No such file or directory"},
        {plain.fileName(), 25, "Inappropriate ioctl for device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TBlockSerial port;
        port.Connect(c.name);
        EXPECT_EQ(port.LastError(), c.error);
        EXPECT_EQ(port.LastErrorDesc(), c.text);
        port.SendString("*IDN?\n");
        EXPECT_NE(port.LastError(), 0);
        EXPECT_EQ(port.RecvString(100), "");
        EXPECT_NE(port.LastError(), 0);
    }
}

int OpenErrorOf(const QString &path)
{
    TBlockSerial port;
    port.Connect(path);
    return port.LastError();
}

// Root opens anything, so as root the port is tried by a child process that has dropped to the
// unprivileged user "nobody"; its exit status carries the error number.
int OpenErrorAsUser(const QString &path)
{
    if (geteuid() != 0)
        return OpenErrorOf(path);
    const passwd *nobody = getpwnam("nobody");
    if (!nobody)
        return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(255);
        _exit(std::min(OpenErrorOf(path), 254));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(SerialOpen, UnreadablePortGivesPermissionDenied)
{
    BarePty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(pty.path).constData(), 0), 0);
    EXPECT_EQ(OpenErrorAsUser(pty.path), 13);
}

// The port's lock file is named after its whole path: a path that makes that name longer than a
// file name may be is reported as such, not as a permission problem.
TEST(SerialOpen, OverlongPortPathReportsTheLockFileName)
{
    BarePty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + "/" + QString(120, 'a') + "/" + QString(120, 'b');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString link = deep + "/tty";
    ASSERT_EQ(
        ::symlink(QFile::encodeName(pty.path).constData(), QFile::encodeName(link).constData()), 0);
    TBlockSerial port;
    port.Connect(link);
    EXPECT_EQ(port.LastError(), 36);
    // "LCK.." and the whole path, its "/" made "_".
    const qsizetype lockName = 5 + link.toUtf8().size();
    ASSERT_GT(lockName, 255);
    EXPECT_EQ(port.LastErrorDesc(),
              QString("File name too long: lock file name for this port path has %1 bytes "
                      "(at most 255)")
                  .arg(lockName));
    // The same port by its short name opens.
    TBlockSerial shortName;
    shortName.Connect(pty.path);
    EXPECT_EQ(shortName.LastError(), 0) << shortName.LastErrorDesc().toStdString();
}

// ---- against the simulated supply --------------------------------------------------------

void Open(TBlockSerial &port, const QString &path)
{
    port.SetLinuxLock(true);
    port.Connect(path);
    ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
    port.Config(115200, 8, 'N', 2, false, false);
    port.SetConvertLineEnd(true);
}

TEST(SerialSim, IdentificationByLinkAndByBareName)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ASSERT_TRUE(sim.PtyPath().startsWith("/dev/"));
    for (const QString &name : {sim.Path(), sim.PtyPath().mid(5)}) {
        SCOPED_TRACE(name.toStdString());
        TBlockSerial port;
        Open(port, name);
        port.SendString("*IDN?\n");
        EXPECT_EQ(port.LastError(), 0);
        EXPECT_EQ(port.RecvString(20000), "OWON,SPE3103,24371986,FV:V5.2.0");
        EXPECT_EQ(port.LastError(), 0);
        EXPECT_EQ(port.LastErrorDesc(), "OK");
    }
    EXPECT_EQ(sim.Lines(), QStringList({"*IDN?", "*IDN?"}));
}

TEST(SerialSim, ReplyLineEndsOfEveryKind)
{
    for (const char *eol : {"crlf", "lf", "cr", "lfcr"}) {
        SCOPED_TRACE(eol);
        PsuSim sim({"--eol", eol, "--model", "SPM6103"});
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        TBlockSerial port;
        Open(port, sim.Path());
        port.SendString("*IDN?;MEAS:ALL:INFO?;CONF:ALL?\n");
        EXPECT_EQ(port.RecvString(20000), "OWON,SPM6103,24371986,FV:V5.2.0");
        EXPECT_EQ(port.RecvString(20000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
        EXPECT_EQ(port.RecvString(20000), "VOLT:DC,+0.00mV,AUTO,200mV");
        EXPECT_EQ(port.RecvString(150), "");
        EXPECT_EQ(port.LastError(), TBlockSerial::kErrTimeout);
    }
}

TEST(SerialSim, SilentSupplyTimesOut)
{
    PsuSim sim({"--silent"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    port.SendString("*IDN?\n");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(port.RecvString(300), "");
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_LT(t.elapsed(), 10000); // the time-out ends the read
    EXPECT_EQ(port.LastError(), 9997);
    EXPECT_EQ(port.LastErrorDesc(), "Timeout during operation");
    EXPECT_FALSE(port.CanRead(100));
    EXPECT_TRUE(sim.WaitForLine("*IDN?", 20000));
}

TEST(SerialSim, PulledCableGivesErrorsWithoutSpinning)
{
    PsuSim sim({"--hangup-after", "2", "--latency", "100"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    port.SendString("SYST:REM\n");
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.RecvString(20000), "OWON,SPE3103,24371986,FV:V5.2.0");
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = ThreadCpuMs();
    for (int i = 0; i < 20; ++i) {
        port.SendString("MEAS:ALL:INFO?\n");
        port.RecvString(20000);
        EXPECT_NE(port.LastError(), 0);
        EXPECT_NE(port.LastError(), TBlockSerial::kErrTimeout);
    }
    EXPECT_LT(wall.elapsed(), 15000); // no read waited for its time-out
    EXPECT_LT(ThreadCpuMs() - cpu0, 200.0);
    EXPECT_EQ(sim.Lines(), QStringList({"SYST:REM", "*IDN?"}));
    // The device is gone for the next attempt too, as an unplugged adapter is.
    TBlockSerial again;
    again.Connect(sim.Path());
    EXPECT_EQ(again.LastError(), 2);
}

// Two-line replies: the second line is waiting shortly after the first was read.
TEST(SerialSim, MultimeterLineIsWaitingAfterTheFirst)
{
    PsuSim sim({"--model", "SPM3103"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    port.SendString("MEAS:ALL:INFO?;CONF:ALL?\n");
    EXPECT_EQ(port.RecvString(20000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.WaitingDataEx() > 1; }, 20000));
    EXPECT_EQ(port.RecvString(20000), "VOLT:DC,+0.00mV,AUTO,200mV");
    EXPECT_EQ(port.WaitingDataEx(), 0);
}

// What the simulated supply answers, including changes made through its control channel.
TEST(SerialSim, SupplyAnswersLikeTheRealOne)
{
    PsuSim sim({"--model", "SPM3103", "--load", "10"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    struct Step {
        const char *control; // applied first when set
        const char *send;
        QStringList replies;
    };
    const std::vector<Step> steps = {
        {nullptr, "SYSTem:REMote;VOLT:LIM?;curr:lim?", {"30.000", "10.000"}},
        {nullptr, "volt 5.000;curr 1.000;output 1", {}},
        {nullptr, "MEAS:ALL:INFO?", {"5.000,0.500,2.500,OFF,OFF,OFF,1"}},
        {"load 2", "meas:all:info?", {"2.000,1.000,2.000,OFF,OFF,OFF,2"}},
        {nullptr,
         "MEAS:ALL:INFO?;CONF:ALL?",
         {"2.000,1.000,2.000,OFF,OFF,OFF,2", "VOLT:DC,+2.0000V,AUTO,2V"}},
        {nullptr, "func:res;res:rang 200;conf:all?", {"RES,OL,MANUAL,200 Ohm"}},
        {nullptr, "res:rang:auto 1;CONF:ALL?", {"RES,+10.000KOhm,AUTO,20k Ohm"}},
        {nullptr, "func:curr:ac;curr:ac:rang 200e-3;conf:all?", {"CURR:AC,+12.345mA,MANUAL,200mA"}},
        {"dmmvalue 1e-6", "func:cap;CONF:ALL?", {"CAP,+1.000uF,AUTO,2uF"}},
        {"trip ovp", "MEAS:ALL:INFO?", {"0.000,0.000,0.000,ON,OFF,OFF,3"}},
        {"trip none", "output 0;MEAS:ALL:INFO?", {"0.000,0.000,0.000,OFF,OFF,OFF,0"}},
        {nullptr,
         "VOLT 99;bogus;VOLT abc;*idn?",
         {"ERR", "ERR", "ERR", "OWON,SPM3103,24371986,FV:V5.2.0"}},
        {"measreply 1.0,abc", "MEAS:ALL:INFO?", {"1.0,abc"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.send);
        if (s.control) {
            ASSERT_TRUE(sim.Control(s.control)) << s.control;
        }
        port.SendString(QString(s.send) + "\n");
        for (const QString &r : s.replies)
            EXPECT_EQ(port.RecvString(20000), r);
        EXPECT_EQ(port.RecvString(100), "");
    }
    EXPECT_FALSE(sim.Control("load minus"));
    const QList<PsuSim::LogLine> log = sim.Log();
    ASSERT_EQ(log.size(), int(steps.size()));
    for (int i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].text, steps[size_t(i)].send);
        if (i > 0) {
            EXPECT_GE(log[i].ms, log[i - 1].ms);
        }
    }
}

// A supply that never stops sending: every read gets a whole line, the bytes held in this
// process stay under the bound after every call, and what waits beyond it is dropped.
TEST(SerialSim, FloodingSupplyKeepsTheReadBufferBounded)
{
    const QString flood = "1.000,0.100,0.100,OFF,OFF,OFF,1";
    PsuSim sim({"--flood", flood});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    const QDeadlineTimer deadline(BusyBoundMs(60000));
    int reads = 0;
    while (port.DroppedBytes() < 4 * SerialLineBuffer::kMaxBuffered && !deadline.hasExpired()) {
        port.SendString("MEAS:ALL:INFO?\n");
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
        const QString line = port.RecvString(20000);
        ASSERT_EQ(port.LastError(), 0);
        ASSERT_TRUE(line == flood || line == "0.000,0.000,0.000,OFF,OFF,OFF,0")
            << line.left(80).toStdString();
        ASSERT_LE(port.Buffered(), SerialLineBuffer::kMaxBuffered);
        ++reads;
    }
    EXPECT_GE(port.DroppedBytes(), 4 * SerialLineBuffer::kMaxBuffered) << reads << " reads";
    ASSERT_TRUE(sim.Control("flood"));
    // Once the flood stops, what still waits is read off and the supply's replies come through.
    port.Purge();
    port.SendString("*IDN?\n");
    ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc().toStdString();
    QString idn;
    const QDeadlineTimer idnDeadline(BusyBoundMs(20000));
    while (!idnDeadline.hasExpired() && idn != "OWON,SPE3103,24371986,FV:V5.2.0") {
        idn = port.RecvString(20000);
        ASSERT_EQ(port.LastError(), 0);
    }
    // The line sent last reached the supply whole, however much was dropped on the way in.
    EXPECT_EQ(sim.Lines().last(), "*IDN?");
    EXPECT_EQ(idn, "OWON,SPE3103,24371986,FV:V5.2.0");
}

TEST(SerialSim, GarbageEveryNthReply)
{
    PsuSim sim({"--garbage", "3"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    TBlockSerial port;
    Open(port, sim.Path());
    port.SendString("VOLT?;VOLT?;VOLT?;VOLT?\n");
    EXPECT_EQ(port.RecvString(20000), "5.000");
    EXPECT_EQ(port.RecvString(20000), "5.000");
    const QString garbage = port.RecvString(20000);
    EXPECT_NE(garbage, "5.000");
    EXPECT_FALSE(garbage.isEmpty());
    EXPECT_EQ(port.RecvString(20000), "5.000");
}

} // namespace
