// End to end: real copies of the program, started one after the other in a runtime folder of
// the test's own, line their main windows up. Each copy reports its placement on stderr.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/pump.h"

#include <csignal>
#include <memory>

namespace {

class Copy
{
public:
    Copy(const QString &home, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("JUX_TEST_TRACE_PLACEMENT", "1");
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start(QStringLiteral(DRALTO_PATH), QStringList{"/n"} + args);
    }
    ~Copy()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(10000))
                proc.kill();
            proc.waitForFinished(3000);
        }
    }
    // Waits for a line of the placement report that matches; its captures, or none.
    QStringList WaitFor(const QString &pattern, int ms = 20000)
    {
        const QRegularExpression re("^" + pattern + "$");
        QStringList caps;
        PumpUntil([&] {
            Read();
            for (const QString &l : lines)
                if (const auto m = re.match(l); m.hasMatch()) {
                    caps = m.capturedTexts();
                    return true;
                }
            return false;
        }, ms);
        return caps;
    }
    bool Saw(const QString &prefix)
    {
        Read();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }
    void Read()
    {
        buffer += proc.readAllStandardError();
        while (buffer.contains('\n')) {
            const int n = buffer.indexOf('\n');
            lines << QString::fromUtf8(buffer.left(n));
            buffer.remove(0, n + 1);
        }
    }

    QProcess proc;
    QStringList lines;
    QByteArray buffer;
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
    std::unique_ptr<Copy> Start(const QStringList &args = {})
    {
        auto c = std::make_unique<Copy>(home.path(), args);
        return c;
    }
    QString Sockets() const
    {
        return QDir(home.path() + "/runtime/brindlow-JUX-PSU").entryList(QDir::System | QDir::Files).join(",");
    }

    QTemporaryDir home;
};

TEST_F(SideBySideEndToEnd, SecondCopyStandsBesideTheFirst)
{
    auto a = Start();
    ASSERT_FALSE(a->WaitFor("beacon: ready at (-?\\d+),(-?\\d+)").isEmpty()) << a->lines.join("\n").toStdString();
    EXPECT_FALSE(a->Saw("peer:")); // alone: nobody greeted

    auto b = Start();
    const QStringList placed = b->WaitFor("placement: at (-?\\d+),(-?\\d+) width (\\d+) TileLeftMax (\\d+)");
    ASSERT_FALSE(placed.isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20").isEmpty()) << a->lines.join("\n").toStdString();
    EXPECT_EQ(placed[4], "20");
    EXPECT_EQ(placed[1].toInt(), 20 + 30 + placed[3].toInt());
    EXPECT_EQ(placed[2], "1");
}

TEST_F(SideBySideEndToEnd, RunningCopyPlacedByCommandLineNeitherMovesNorAnswers)
{
    auto a = Start({"/l", "100", "/u", "50"});
    ASSERT_FALSE(a->WaitFor("beacon: ready at 100,50").isEmpty()) << a->lines.join("\n").toStdString();
    auto b = Start();
    EXPECT_FALSE(b->WaitFor("peer: no answer").isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_FALSE(a->WaitFor("beacon: greeting ignored at 100,50").isEmpty());
    EXPECT_FALSE(b->Saw("placement:"));
}

TEST_F(SideBySideEndToEnd, NewCopyPlacedByCommandLineKeepsItsPlace)
{
    auto a = Start();
    ASSERT_FALSE(a->WaitFor("beacon: ready at .*").isEmpty());
    auto b = Start({"//left=300"});
    const QStringList placed = b->WaitFor("placement: at (-?\\d+),(-?\\d+) width \\d+ TileLeftMax (\\d+)");
    ASSERT_FALSE(placed.isEmpty()) << b->lines.join("\n").toStdString();
    EXPECT_EQ(placed[1], "300");
    EXPECT_EQ(placed[3], "20"); // recorded all the same
    EXPECT_FALSE(a->WaitFor("beacon: moved to 20,1, answered 20").isEmpty());
}

TEST_F(SideBySideEndToEnd, SocketOfAKilledCopyDoesNotStopTheNextStart)
{
    auto killed = Start();
    ASSERT_FALSE(killed->WaitFor("beacon: ready at .*").isEmpty());
    ::kill(pid_t(killed->proc.processId()), SIGKILL);
    killed->proc.waitForFinished(10000);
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
    EXPECT_FALSE(b->WaitFor("beacon: moved to 20,1, answered 20").isEmpty());
}

} // namespace
