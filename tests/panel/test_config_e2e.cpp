// End to end: configurations given to the real program, and macros run against the simulated
// supply by the real windows and communication thread.
#include "app/commonvars.h"
#include "link/linkvars.h"
#include "link/vcomm.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "platform/apptitle.h"
#include "platform/serialport.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/childprocess.h"
#include "support/endprogram.h"
#include "support/fifoguard.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "support/startprogram.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The real program with a configuration folder of its own.
class ConfiguredProgram
{
public:
    explicit ConfiguredProgram(const QByteArray &config)
    {
        WriteFile(xdg.path() + "/brindlow/JUX-PSU/JUX-PSU.ini", config);
    }
    ~ConfiguredProgram() { proc.Stop(0); }
    void Start(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", xdg.path());
        env.insert("JUX_TEST_DIALOG_ANSWER", "ok");
        proc.SetEnvironment(env);
        ASSERT_TRUE(proc.Start(DRALTO_PATH, args)) << proc.Error().toStdString();
    }
    // Ends the program as the desktop does; true when it ended by itself with 0.
    bool Terminate()
    {
        return proc.Signal(SIGTERM) && proc.WaitForExit(BusyBoundMs(60000)) && proc.Succeeded();
    }
    QTemporaryDir xdg;
    ChildProcess proc;
};

const int E2EWaitMs = BusyBoundMs(20000);

TEST(ConfiguredStart, ConnectsAutomaticallyAndSendsTheStartupCommandsInOrder)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ConfiguredProgram prog("[Device]\n"
                           "Address="
                           + sim.Path().toUtf8()
                           + "\n"
                             "ConnectAutomatically=1\n"
                             "ResetOnConnect=1\n"
                             "InitString0=VOLT 2.5\n"
                             "InitString3=CURR 0.3\n");
    prog.Start({});
    ASSERT_TRUE(sim.WaitForLine("MEAS:ALL:INFO?", E2EWaitMs))
        << sim.Lines().join('|').toStdString();
    EXPECT_EQ(sim.Lines().mid(0, 8),
              QStringList({"*rst", "*IDN?", "SYSTem:REMote", "VOLT:LIM?", "CURR:LIM?", "VOLT 2.5",
                           "CURR 0.3", "MEAS:ALL:INFO?"}));
    EXPECT_TRUE(prog.Terminate());
    EXPECT_TRUE(sim.Lines().contains("SYST:LOC"));
}

TEST(ConfiguredStart, PortOnTheCommandLineWinsOverTheFile)
{
    PsuSim configured, given;
    ASSERT_TRUE(configured.Started() && given.Started());
    ConfiguredProgram prog("[Device]\n"
                           "Address="
                           + configured.Path().toUtf8()
                           + "\n"
                             "ResetOnConnect=0\n");
    prog.Start({"//address=" + given.Path(), "/c"});
    ASSERT_TRUE(given.WaitForLine("MEAS:ALL:INFO?", E2EWaitMs))
        << given.Lines().join('|').toStdString();
    EXPECT_EQ(given.Lines().first(), "*IDN?"); // no reset asked for
    EXPECT_TRUE(prog.Terminate());
    EXPECT_TRUE(configured.Lines().isEmpty());
}

// Broken files do not stop the program: it starts, connects, polls, and ends when asked. (A
// 10 MB file takes some seconds of processor time to read, many times that on a busy machine and
// in a sanitizer build: generous bounds.)
void ExpectStartsAndEnds(ConfiguredProgram &prog)
{
    constexpr int SlowStartMs = BusyBoundMs(100000);
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    prog.Start({"//address=" + sim.Path(), "/c"});
    EXPECT_TRUE(sim.WaitForLineCount(12, SlowStartMs)) << sim.Lines().join('|').toStdString();
    EXPECT_TRUE(prog.Terminate()) << prog.proc.StdErr().toStdString();
    EXPECT_TRUE(sim.Lines().contains("SYST:LOC"));
}

void ExpectStartsAndEnds(const QByteArray &config)
{
    ConfiguredProgram prog(config);
    ExpectStartsAndEnds(prog);
}

// A named pipe in the file's place: no writer ever comes, and the program starts all the same.
TEST(ConfiguredStart, PipeAsFileStillStarts)
{
    ConfiguredProgram prog("");
    const QString path = prog.xdg.path() + "/brindlow/JUX-PSU/JUX-PSU.ini";
    ASSERT_TRUE(QFile::remove(path));
    const FifoGuard pipe(path);
    ASSERT_TRUE(pipe.Made());
    ExpectStartsAndEnds(prog);
    EXPECT_FALSE(pipe.Released());
}

TEST(ConfiguredStart, BinaryFileStillStarts)
{
    QByteArray binary(256 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) >> 3);
    ExpectStartsAndEnds(binary);
}

TEST(ConfiguredStart, TenMegabyteFileStillStarts)
{
    QByteArray huge = "[Tool]\n";
    while (huge.size() < 10 * 1024 * 1024)
        huge += "Key" + QByteArray::number(huge.size()) + "=value\n";
    ExpectStartsAndEnds(huge);
}

TEST(ConfiguredStart, HugeLinesAndOddValuesStillStart)
{
    const QByteArray mega(1024 * 1024, 'x');
    ExpectStartsAndEnds("[Program]\nMonospaceFont=" + mega
                        + "\nDisplaysFontSize=100000\n"
                          "[Device]\nGraphAddEvery=-5\nSaveMeasEvery=2147483647\n"
                          "InitString0=*cls\nInitString0=twice\n"
                          "[Macro]\nCaption1="
                        + mega + "\nCommand1=\xff\xfe\n");
}

// The serial port as the program makes it, telling whether it was asked to lock the port.
std::atomic<int> LockAsked{-1};
class WatchedPort : public TBlockSerial
{
public:
    void SetLinuxLock(bool on) override
    {
        LockAsked = on ? 1 : 0;
        TBlockSerial::SetLinuxLock(on);
    }
};

class MacrosOnSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = std::make_unique<PsuSim>(QStringList{"--serial", "MAC42"});
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        ASSERT_TRUE(cfg.isValid());
        LockAsked = -1;
        savedFactory = SerialFactory;
        SerialFactory = [] { return std::unique_ptr<SerialLink>(new WatchedPort); };
        InitModules();
        CfgDir = cfg.path() + "/brindlow/JUX-PSU/";
        WriteFile(CfgDir + "JUX-PSU.ini", "[Device]\nLinuxLockPort=1\n"
                                          "[Program]\nTaskbarVAW=1\n"
                                          "[Macro]\n"
                                          "Caption1=Set two\nCommand1=VOLT 2\\nCURR 0.5\\s\n"
                                          "Caption2=Unknown\nCommand2=FOO\n"
                                          "Caption4=Long\nCommand4=SYST:BEEP "
                                              + QByteArray(64 * 1024 - 10, 'x')
                                              + "\n"
                                                "Caption12=Errors\nCommand12=SYST:ERR?\n");
        main = StartProgram(sim->Path());
        ui = FrontForm(*main);
        ui->tabInfo->setCurrentWidget(ui->tabmacro);
        ASSERT_TRUE(PumpUntil(
            [] { return JUXfrontF->ConnectionState() == TConnectionState::Running; }, E2EWaitMs));
        ASSERT_TRUE(WaitForReadings(2));
    }
    void TearDown() override
    {
        EndStartedProgram(main);
        SerialFactory = savedFactory;
        SetCommandLine({});
        sim.reset();
    }
    QPushButton *Button(int i) const
    {
        return ui->tabmacro->findChild<QPushButton *>(QStringLiteral("macro%1").arg(i));
    }
    // More measurement polls than now, and the display updated by them.
    bool WaitForReadings(int more)
    {
        const qsizetype polls = sim->Lines().count("MEAS:ALL:INFO?");
        const auto counted = DisplayStats.StatCount;
        return PumpUntil(
            [&] {
                return sim->Lines().count("MEAS:ALL:INFO?") >= polls + more
                       && DisplayStats.StatCount >= counted + more;
            },
            E2EWaitMs);
    }
    QString Status() const { return ui->frontstb->currentMessage(); }

    std::unique_ptr<PsuSim> sim;
    QTemporaryDir cfg;
    SerialLinkFactory savedFactory;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_F(MacrosOnSim, QueryShowsTheReplyInTheStatusBar)
{
    QTest::mouseClick(Button(3), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Read Identification");
    EXPECT_TRUE(PumpUntil([&] { return Status() == " OWON,SPE3103,MAC42,FV:V5.2.0"; }, E2EWaitMs))
        << Status().toStdString();
    // Rendered for review: the Macro page with the reply in the status bar.
    ui->tabInfo->setCurrentWidget(ui->tabmacro);
    EXPECT_TRUE(SaveScreenshot(main->grab(), "main_macros.png"));
    EXPECT_TRUE(WaitForReadings(2));
    // Options of the same file, end to end: the port was asked to lock, and the readings go into
    // the application's title.
    EXPECT_EQ(LockAsked, 1);
    EXPECT_TRUE(
        QRegularExpression(R"(^\d+\.\dW \d+\.\dV \d+\.\dA$)").match(ApplicationTitle()).hasMatch())
        << ApplicationTitle().toStdString();
    // The last button, in the last place.
    QTest::mouseClick(Button(12), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Errors");
    EXPECT_TRUE(sim->WaitForLine("SYST:ERR?", E2EWaitMs)) << sim->Lines().join('|').toStdString();
    EXPECT_TRUE(PumpUntil([&] { return Status() == " 0,No error"; }, E2EWaitMs))
        << Status().toStdString();
}

TEST_F(MacrosOnSim, EscapesLongAndUnaskedReplies)
{
    // Escapes are expanded: two lines reach the supply.
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(sim->WaitForLine("CURR 0.5 ", E2EWaitMs)) << sim->Lines().join('|').toStdString();
    EXPECT_TRUE(sim->Lines().contains("VOLT 2"));
    EXPECT_TRUE(WaitForReadings(3));

    // A command without "?" that the supply answers all the same ("ERR"): the answer is not
    // read as a macro reply; the next poll reads it as a failed reading, takes its own reply off
    // the wire, and the readings go on.
    MacroReply = QString("untouched");
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Unknown");
    EXPECT_TRUE(sim->WaitForLine("FOO", E2EWaitMs));
    EXPECT_TRUE(PumpUntil(
        [] { return CommForm(*psucomf)->LogMemo->toPlainText().contains("Reading Error: [ERR]"); },
        E2EWaitMs));
    EXPECT_TRUE(WaitForReadings(3));
    EXPECT_EQ(MacroReply.get(), "untouched");

    // 64 KiB in one command.
    QTest::mouseClick(Button(4), Qt::LeftButton);
    const QString longCmd = "SYST:BEEP " + QString(64 * 1024 - 10, u'x');
    EXPECT_TRUE(sim->WaitForLine(longCmd, E2EWaitMs));
    EXPECT_TRUE(WaitForReadings(3));
}

} // namespace
