// End to end: the real windows, thread and serial port against the simulated supply write the
// measurement file; the real program ended by SIGTERM leaves every buffered record in it.
#include "recordfixture.h"

#include "app/commonvars.h"
#include "link/clnttcpth.h"
#include "link/graphhist.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "platform/datetime.h"
#include "record/jxgraf.h"
#include "record/recorder.h"
#include "start/dralto.h"
#include "support/childprocess.h"
#include "support/filesizelimit.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "support/startprogram.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"
#include "ui_jxgraf.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

namespace {

const char *const SpeReply = "measreply 12.345,1.234,15.234,OFF,ON,OFF,2";
// The reply above as a record: the over-current alarm 0x400, the output bit 0x40 and mode 2.
const char *const SpeRecord = "\t12.345\t1.234\t1090";
const QRegularExpression
    DeDateTime(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every line of a measurement file ends with CR LF, the file has no byte-order mark, and it
// holds exactly one block of the three comment lines, at its start.
void ExpectWellFormed(const QByteArray &file, const QByteArray &heads)
{
    EXPECT_TRUE(file.startsWith(heads)) << file.left(300).toStdString();
    EXPECT_EQ(file.count("\r\n"), file.count('\n'));
    EXPECT_TRUE(file.endsWith("\r\n"));
    EXPECT_EQ(file.count("# "), 3);
}

// The record lines after the comment lines, without their line ends.
QList<QByteArray> Records(const QByteArray &file)
{
    QList<QByteArray> out;
    for (const QByteArray &line : file.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            out << line.chopped(1);
    }
    return out;
}

// Each record: the de_DE date and time, the supply's three fields as `supply` matches them, then
// the meter's fields exactly as `meter` (none for a supply without a meter). meterLate: a reading
// whose meter line came too late for its poll (a busy machine) may hold the meter's "no reading"
// value instead; its supply fields must still be right. Returns how many records hold the meter's
// reading.
int ExpectRecordFields(const QList<QByteArray> &records, const QRegularExpression &supply,
                       const QByteArray &meter, bool meterLate)
{
    int withMeter = 0;
    for (const QByteArray &r : records) {
        const QList<QByteArray> f = r.split('\t');
        EXPECT_TRUE(DeDateTime.match(QString::fromUtf8(f[0])).hasMatch()) << r.toStdString();
        EXPECT_TRUE(supply.match(QString::fromUtf8(f.mid(1, 3).join('\t'))).hasMatch())
            << r.toStdString();
        if (meterLate && f.value(4) == "-268000000")
            continue;
        EXPECT_EQ(f.mid(4).join('\t'), meter) << r.toStdString();
        ++withMeter;
    }
    return withMeter;
}

// Each record: the de_DE date and time, then the fields that follow it exactly.
void ExpectRecords(const QList<QByteArray> &records, const QByteArray &after,
                   bool meterLate = false)
{
    const QList<QByteArray> f = after.mid(1).split('\t');
    const QRegularExpression supply(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QString::fromUtf8(f.mid(0, 3).join('\t')))));
    ExpectRecordFields(records, supply, f.mid(3).join('\t'), meterLate);
}

class RecordEndToEnd : public ::testing::Test
{
protected:
    void Start(const QStringList &simOptions, const QStringList &controls)
    {
        sim = std::make_unique<PsuSim>(simOptions);
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        for (const QString &c : controls)
            ASSERT_TRUE(sim->Control(c));
        ForgetEarlierRun();
        ForgetEarlierRecords();
        InitModules();
        ASSERT_TRUE(docs.isValid());
        DocsDir = docs.path() + "/";
        // The program has run for 86 s: past the 51.84 s in which nothing is written.
        AppStartTime = NowDays() - 0.001;
        SetMeasFileLocale(QLocale(QStringLiteral("de_DE")));
        ClearGraphHistory();
        SetCommandLine({"//address=" + sim->Path(), "/c"});
        CreateWindowsAndLoadConfiguration();
        // In place of what a configuration file would say: a record at every reading, one folder.
        SaveMeasEvery = 0;
        DirForSN = false;
        ResetOnConnect = false; // keeps the simulated meter's value
        ApplyCommandLine();
        main = JUXfrontF;
        main->show();
        ui = FrontForm(*main);
        file = DocsDir + "Measured/" + FormatDays("yyyy-MM-dd_HH-mm-ss_zzz", AppStartTime) + ".txt";
        ASSERT_TRUE(WaitForRecords(5));
    }
    void TearDown() override
    {
        if (main) {
            SetConnectionState(*main, TConnectionState::Disconnected);
            main->close();
        }
        PumpUntil([&] { return main.isNull(); }, BusyBoundMs(20000));
        PumpUntil([] { return !Connected; }, BusyBoundMs(20000));
        EXPECT_TRUE(Recorder().WaitForMeasurementWriter(BusyBoundMs(10000)));
        PumpUntil([] { return false; }, 100);
        delete NgrafF;
        NgrafF = nullptr;
        delete psucomf;
        psucomf = nullptr;
        JUXfrontF = nullptr;
        sim.reset();
        ResetMeasFileLocale();
        ResetLinkTiming();
    }
    // Connected, the supply identified, and n records taken since. The bound only limits a
    // failure: a busy machine and a sanitizer build stretch every step.
    bool WaitForRecords(int n)
    {
        return PumpUntil(
            [&] {
                return main->ConnectionState() == TConnectionState::Running && Connected
                       && Rec().MeasIdx >= n - 1;
            },
            60000);
    }
    // Disconnects by the menu; returns how many records the hand-offs since the last disconnect
    // took (a slow build runs long enough for a timed one before it).
    int Disconnect()
    {
        main->connectmiClick();
        EXPECT_TRUE(
            PumpUntil([&] { return main->ConnectionState() == TConnectionState::Disconnected; },
                      BusyBoundMs(20000)));
        EXPECT_EQ(ui->frontstb->currentMessage(), " Writing data to measurement file 1");
        EXPECT_TRUE(LinkEnded());
        EXPECT_TRUE(PumpUntil([] { return !Rec().Batch.SaveBusy; }, BusyBoundMs(10000)));
        const QString log = CommForm(*psucomf)->LogMemo->toPlainText();
        const QRegularExpression handed("Measurements to file: (\\d+) "
                                        + QRegularExpression::escape(file));
        int taken = -1;
        for (auto it = handed.globalMatch(log, logSeen); it.hasNext();)
            taken = std::max(taken, 0) + it.next().captured(1).toInt() + 1;
        logSeen = log.size();
        return taken;
    }
    // The link thread has ended, and the main window has handled its end: a reading of its last
    // pass has gone to the recording.
    bool LinkEnded()
    {
        return PumpUntil(
            [&] {
                return TClntTcpTh::RunningCount() == 0 && main->windowTitle() == "JUX Controller";
            },
            BusyBoundMs(20000));
    }
    // Keeps the main thread from its events, as a long redraw or another program's menus on the
    // same display do, until the supply has answered n more polls (about half a second).
    bool HoldMainThreadForPolls(int n)
    {
        const auto polls = [&] { return sim->Lines().count(QStringLiteral("MEAS:ALL:INFO?")); };
        const qsizetype until = polls() + n;
        QDeadlineTimer bound(BusyBoundMs(10000));
        while (polls() < until) {
            if (bound.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void Reconnect()
    {
        main->connectmiClick();
        ASSERT_TRUE(WaitForRecords(3));
    }

    QTemporaryDir docs;
    QString file;
    qsizetype logSeen = 0; // of the communication log, what Disconnect() has counted
    std::unique_ptr<PsuSim> sim;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_F(RecordEndToEnd, SupplyWithoutMultimeterFileAppendedAndCreatedAnew)
{
    Start({"--model", "SPE3103", "--serial", "E2E42"}, {SpeReply});
    const QByteArray heads = "# Title: \tJUX Controller\r\n"
                             "# PSU IDN: \tOWON,SPE3103,E2E42,FV:V5.2.0\r\n"
                             "# date time\tVoltage V\tCurrent A\tFlag DEC\r\n";
    const int first = Disconnect();
    QByteArray text = ReadAll(file);
    ExpectWellFormed(text, heads);
    ASSERT_GE(first, 5);
    EXPECT_EQ(Records(text).size(), first);
    ExpectRecords(Records(text), SpeRecord);

    // A second connection of the run appends to the same file.
    Reconnect();
    const int second = Disconnect();
    text = ReadAll(file);
    ExpectWellFormed(text, heads);
    EXPECT_EQ(Records(text).size(), first + second);
    ExpectRecords(Records(text), SpeRecord);

    // Removed meanwhile: created anew with its comment lines.
    ASSERT_TRUE(QFile::remove(file));
    Reconnect();
    const int third = Disconnect();
    text = ReadAll(file);
    ExpectWellFormed(text, heads);
    EXPECT_EQ(Records(text).size(), third);
}

TEST_F(RecordEndToEnd, SupplyWithMultimeterAndTheLiveGraph)
{
    Start({"--model", "SPM3103", "--serial", "M77"}, {"dmmvalue 1.5"});
    // Output on into a changing load, polled fast so that the graph fills its width soon.
    MeasPeriodMs = 10;
    main->outputClick();
    ASSERT_TRUE(PumpUntil([] { return NgrafF->isVisible(); }, BusyBoundMs(20000)));
    const auto samples = [] { return GraphHistoryCount(); };
    for (const char *load : {"load 10", "load 4", "load 20", "load 7", "load 12"}) {
        const std::int64_t from = samples();
        ASSERT_TRUE(PumpUntil([&] { return samples() >= from + 100; }, BusyBoundMs(10000)));
        ASSERT_TRUE(sim->Control(load));
    }
    const std::int64_t from = samples();
    ASSERT_TRUE(PumpUntil([&] { return samples() >= from + 50; }, BusyBoundMs(10000)));
    // The graph window stands inside the main window.
    EXPECT_EQ(NgrafF->parentWidget(), ui->centralwidget);
    EXPECT_TRUE(SaveScreenshot(main->grab(), "main_with_graph.png"));
    EXPECT_GE(DrawMsAvg, 0);

    const int n = Disconnect();
    const QByteArray text = ReadAll(file);
    ExpectWellFormed(text, "# Title: \tJUX Controller\r\n"
                           "# PSU IDN: \tOWON,SPM3103,M77,FV:V5.2.0\r\n"
                           "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n");
    const QList<QByteArray> records = Records(text);
    EXPECT_EQ(records.size(), n);
    // The supply's values follow the load; the meter's reading is 1.5 V wherever it came in time.
    const QRegularExpression supply(QStringLiteral("^\\d+\\.\\d{3}\\t\\d+\\.\\d{3}\\t\\d+$"));
    EXPECT_GT(ExpectRecordFields(records, supply, "1.5\tV=", true), 0);
}

// With a record at every reading, each reading the supply gave is stored once: the quick and the
// full display update of a reading, and a main thread that handles several notifications of the
// newest reading at once, store it once. So the file never holds more records than polls.
TEST_F(RecordEndToEnd, EachReadingIsStoredOnce)
{
    Start({"--model", "SPE3103", "--serial", "ONCE"}, {SpeReply});
    ASSERT_TRUE(WaitForRecords(30));
    const int n = Disconnect();
    const QList<QByteArray> records = Records(ReadAll(file));
    const qsizetype polls = sim->Lines().count(QStringLiteral("MEAS:ALL:INFO?"));
    EXPECT_EQ(records.size(), n);
    EXPECT_GE(records.size(), 30);
    EXPECT_LE(records.size(), polls);
}

// With a record at every reading, every reading the link takes reaches the file exactly once,
// also those the display never shows because the main thread was busy when they came: the
// supply numbers its readings, and the file holds each number once, in order, up to the last poll.
TEST_F(RecordEndToEnd, EveryReadingReachesTheFileOnceWhileTheMainThreadIsBusy)
{
    Start({"--model", "SPE3103", "--serial", "BUSY"}, {"numbered 1"});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(HoldMainThreadForPolls(6));
        const int before = Rec().MeasIdx;
        ASSERT_TRUE(PumpUntil([&] { return Rec().MeasIdx > before; }, BusyBoundMs(10000)));
    }
    main->connectmiClick();
    ASSERT_TRUE(PumpUntil([&] { return main->ConnectionState() == TConnectionState::Disconnected; },
                          BusyBoundMs(20000)));
    ASSERT_TRUE(LinkEnded());
    ASSERT_TRUE(
        PumpUntil([] { return !Rec().Batch.SaveBusy && Recorder().EndedRecordCount() == 0; },
                  BusyBoundMs(10000)));
    const int polls = int(sim->Lines().count(QStringLiteral("MEAS:ALL:INFO?")));
    QList<int> numbers;
    for (const QByteArray &r : Records(ReadAll(file)))
        numbers << int(r.split('\t').value(1).toDouble());
    QList<int> all;
    for (int i = 1; i <= polls; ++i)
        all << i;
    EXPECT_EQ(numbers, all);
}

} // namespace

namespace {

QStringList MeasurementFiles(const QString &docs)
{
    QStringList files;
    QDirIterator it(docs + "/brindlow/JUX-PSU/Measured", {"*.txt"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The environment of the program run as a process: offscreen, with its own folders, in a locale
// whose decimal comma the file shows.
QProcessEnvironment ProgramEnvironment(const QString &home, const QString &cfg, const QString &docs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", cfg);
    env.insert("XDG_DOCUMENTS_DIR", docs);
    env.insert("LC_ALL", "de_DE.UTF-8");
    return env;
}

// The real program, recording every reading (its configuration asks for that): the timed
// hand-off 66 s after the supply's identification is the first one past the 51.84 s in which
// nothing is written; it creates the file. Then SIGTERM ends the program through the end of the
// connection: the records taken since, the very last readings included, are appended before the
// program ends.
TEST(RecordProgram, TimedHandOffThenTerminationSignalLeaveEveryRecordInTheFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = home.path() + "/Documents";
    const QString cfg = home.path() + "/config";
    ASSERT_TRUE(QDir().mkpath(docs) && QDir().mkpath(cfg + "/brindlow/JUX-PSU"));
    QFile ini(cfg + "/brindlow/JUX-PSU/JUX-PSU.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Device]\r\nSaveMeasEvery=0\r\nResetOnConnect=0\r\n");
    ini.close();

    PsuSim sim({"--model", "SPM3103", "--serial", "T1"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ASSERT_TRUE(sim.Control("measreply 12.345,1.234,15.234,OFF,ON,OFF,2"));
    ASSERT_TRUE(sim.Control("dmmvalue 2.5"));
    ChildProcess prog;
    QProcessEnvironment env = ProgramEnvironment(home.path(), cfg, docs);
    prog.SetEnvironment(env);
    ASSERT_TRUE(prog.Start(QStringLiteral(DRALTO_PATH), {"//address=" + sim.Path(), "/c"}))
        << prog.Error().toStdString();

    // 66 s after the identification, bounded generously against a busy machine.
    ASSERT_TRUE(PumpUntil([&] { return !MeasurementFiles(docs).isEmpty(); }, BusyBoundMs(100000)))
        << sim.Lines().size() << " lines received";
    const QString file = MeasurementFiles(docs).first();

    // The last readings differ from all before them; once the supply has answered a few polls
    // with them, they are on their way to the buffer.
    ASSERT_TRUE(sim.Control("measreply 7.777,0.500,3.889,OFF,OFF,OFF,1"));
    const int polled = int(sim.Lines().count("MEAS:ALL:INFO?;CONF:ALL?"));
    ASSERT_TRUE(
        PumpUntil([&] { return sim.Lines().count("MEAS:ALL:INFO?;CONF:ALL?") >= polled + 5; },
                  BusyBoundMs(20000)));
    ASSERT_TRUE(prog.Signal(SIGTERM));
    ASSERT_TRUE(prog.WaitForExit(BusyBoundMs(30000)));
    EXPECT_TRUE(prog.ExitedNormally()) << prog.TermSignal();
    EXPECT_EQ(prog.ExitCode(), 0) << prog.StdErr().toStdString();
    EXPECT_TRUE(sim.Lines().contains("SYST:LOC"));

    const QByteArray text = ReadAll(file);
    ExpectWellFormed(text, "# Title: \tJUX Controller\r\n"
                           "# PSU IDN: \tOWON,SPM3103,T1,FV:V5.2.0\r\n"
                           "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n");
    const QList<QByteArray> records = Records(text);
    qsizetype firstLast = records.size();
    while (firstLast > 0 && records[firstLast - 1].contains("\t7.777\t"))
        --firstLast;
    // At least the readings the supply gave before the signal, and nothing after them.
    EXPECT_GE(records.size() - firstLast, 3);
    ExpectRecords(records.mid(0, firstLast), "\t12.345\t1.234\t1090\t2.5\tV=", true);
    ExpectRecords(records.mid(firstLast), "\t7.777\t0.500\t65\t2.5\tV=", true);
}

// The real program, recording every reading, ended by SIGTERM a few seconds after its start, well
// inside the 51.84 s in which no timed hand-off writes: the records reach the file. Where they
// cannot (the measurement folder is a file, a disk that takes nothing more, a file-size limit
// such as `ulimit -f` sets, whose signal would end the process by default), the program says so
// on stderr and ends all the same: no box waits for a click. One program per case.
enum class EndFault { None, FolderIsAFile, FullDisk, FileSizeLimit };

const char *EndFaultName(EndFault f)
{
    switch (f) {
    case EndFault::None: return "AFolderForTheFile";
    case EndFault::FolderIsAFile: return "TheFolderIsAFile";
    case EndFault::FullDisk: return "ADiskThatTakesNothingMore";
    case EndFault::FileSizeLimit: return "AFileSizeLimitOfTheShell";
    }
    return "";
}

void PrintTo(EndFault f, std::ostream *os)
{
    *os << EndFaultName(f);
}

class RecordProgramEnd : public ::testing::TestWithParam<EndFault>
{};

TEST_P(RecordProgramEnd, TerminationSignalSoonAfterTheStartWritesTheRecordsOrTellsAndEnds)
{
    const EndFault fault = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = home.path() + "/Documents";
    const QString cfg = home.path() + "/config";
    ASSERT_TRUE(QDir().mkpath(docs + "/brindlow/JUX-PSU")
                && QDir().mkpath(cfg + "/brindlow/JUX-PSU"));
    QFile ini(cfg + "/brindlow/JUX-PSU/JUX-PSU.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Device]\r\nSaveMeasEvery=0\r\nResetOnConnect=0\r\n");
    ini.close();
    if (fault == EndFault::FolderIsAFile) {
        QFile blocker(docs + "/brindlow/JUX-PSU/Measured");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    PsuSim sim({"--model", "SPM3103", "--serial", "T2"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ChildProcess prog;
    QProcessEnvironment env = ProgramEnvironment(home.path(), cfg, docs);
    env.remove("JUX_TEST_DIALOG_ANSWER"); // a box would wait for a click
    prog.SetEnvironment(env);
    {
        // The program inherits the limit: its measurement file's comment lines do not fit.
        std::optional<FileSizeLimit> limit;
        if (fault == EndFault::FullDisk) {
            limit.emplace(120);
            ASSERT_TRUE(limit->InForce());
        }
        QStringList args = {"//address=" + sim.Path(), "/c"};
        QString program = QStringLiteral(DRALTO_PATH);
        if (fault == EndFault::FileSizeLimit) {
            // Set for the program alone, as a shell sets it; the signal that a write beyond it
            // raises keeps its default there: the end of the process.
            args.prepend(program);
            args.prepend("--fsize=120");
            program = "prlimit";
        }
        ASSERT_TRUE(prog.Start(program, args)) << prog.Error().toStdString();
    }
    // The supply has answered polls, and their readings are on their way to the buffer (a busy
    // main thread may take several of them as one, the newest).
    ASSERT_TRUE(PumpUntil([&] { return sim.Lines().count("MEAS:ALL:INFO?;CONF:ALL?") >= 10; },
                          BusyBoundMs(30000)));
    ASSERT_TRUE(prog.Signal(SIGTERM));
    ASSERT_TRUE(prog.WaitForExit(BusyBoundMs(60000)));
    const QString err = QString::fromUtf8(prog.StdErr());
    EXPECT_TRUE(prog.ExitedNormally()) << prog.TermSignal() << err.toStdString();
    EXPECT_EQ(prog.ExitCode(), 0) << err.toStdString();
    if (fault == EndFault::None) {
        const QStringList files = MeasurementFiles(docs);
        EXPECT_EQ(files.size(), 1) << err.toStdString();
        EXPECT_GE(Records(ReadAll(files.value(0))).size(), 1);
        EXPECT_FALSE(err.contains("could not be written")) << err.toStdString();
    } else {
        EXPECT_TRUE(err.contains("measurement records could not be written to the file:\n"))
            << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordProgramEnd,
                         ::testing::Values(EndFault::None, EndFault::FolderIsAFile,
                                           EndFault::FullDisk, EndFault::FileSizeLimit),
                         [](const ::testing::TestParamInfo<EndFault> &info) {
                             return std::string(EndFaultName(info.param));
                         });

} // namespace
