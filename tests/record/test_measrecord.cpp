// The main window's measurement sampling and its hand-offs: timed, full buffer, end of the
// connection and end of the program.
#include "app/msgwu.h"
#include "frontrecordfixture.h"
#include "panel/jxfront.h"
#include "platform/datetime.h"
#include "record/recorder.h"
#include "ui_jxfront.h"

#include <QFileInfo>
#include <QStatusBar>

namespace {

class MeasRecord : public FrontRecordTest
{};

TEST_F(MeasRecord, OneRecordEverySaveMeasEverySecondsWhileConnected)
{
    SetConnectionState(*w, TConnectionState::Disconnected);
    Add();
    EXPECT_EQ(Rec().MeasIdx, -1);

    SetConnectionState(*w, TConnectionState::Running);
    const double before = NowDays();
    Add(12.5, QStringLiteral("k\u03A9\u03A9")); // five bytes of UTF-8
    Add(13.5, QStringLiteral("abcdef"));
    ASSERT_EQ(Rec().MeasIdx, 1);
    const TMeasRecord &r = Rec().MeasBuf[0];
    EXPECT_EQ(r.volt, 12.5);
    EXPECT_EQ(r.curr, 0.5);
    EXPECT_EQ(r.dmm, 2.25);
    EXPECT_EQ(r.status, 0x41u);
    EXPECT_STREQ(r.unit, "k\xCE\xA9");
    EXPECT_STREQ(Rec().MeasBuf[1].unit, "abcd");
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, NowDays());

    // Ten seconds counted from the previous record, not on a fixed grid.
    SaveMeasEvery = 10;
    Rec().LastMeasTick = GetTickMs() - 5000;
    Add();
    EXPECT_EQ(Rec().MeasIdx, 1);
    const std::int64_t due = GetTickMs();
    Rec().LastMeasTick = due - 10000;
    Add();
    EXPECT_EQ(Rec().MeasIdx, 2);
    EXPECT_GE(Rec().LastMeasTick, due);
}

TEST_F(MeasRecord, TimedHandOffTriesEveryFiveMinutesWhetherRefusedOrNot)
{
    AppStartTime = NowDays(); // the first 51.84 s
    Add();
    Rec().NextFlushTick = GetTickMs() - 1;
    const std::int64_t before = GetTickMs();
    Add();
    EXPECT_EQ(Status(), " Writing data to measurement file -3");
    EXPECT_EQ(Rec().MeasIdx, 1);
    EXPECT_GE(Rec().NextFlushTick, before + 300000);

    AppStartTime = 45366.25;
    ui->frontstb->clearMessage();
    Add();
    EXPECT_EQ(Status(), ""); // not yet due
    Rec().NextFlushTick = GetTickMs() - 1;
    Add();
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    EXPECT_EQ(Rec().MeasIdx, -1);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()).size(), 4);
}

// A full buffer hands off at once. While that is refused the 3601 records wait and newer ones
// are not kept but counted, with no new attempt at every reading: the end of the running writer
// (or the next attempt, a few seconds later by the program's clock) hands them off.
TEST_F(MeasRecord, FullBufferWaitsForTheWriterNotForEveryReading)
{
    BoxCatcher boxes;
    AppStartTime = NowDays();
    Fill(MeasBufSize - 1);
    Add(7777);
    EXPECT_EQ(Rec().MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(Status(), " Writing data to measurement file -3");

    Rec().Batch.SaveBusy = true; // a writer still shows its warning box
    AppStartTime = 45366.25;
    Rec().NextFlushTick = GetTickMs() - 1;
    Add(8888);
    EXPECT_EQ(Status(), " Writing data to measurement file -1, 1 records not stored");
    Rec().NextRetryTick = GetTickMs() + 1000000; // the next attempt is not due yet
    ui->frontstb->clearMessage();
    Add(8888);
    Add(8888);
    EXPECT_EQ(Status(), ""); // no message at every reading
    EXPECT_EQ(Rec().MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(Rec().MeasBuf[MeasBufSize - 1].volt, 7777);
    EXPECT_TRUE(LogHas("thread conflict"));
    EXPECT_EQ(CommForm(*comm)->LogMemo->toPlainText().count("thread conflict"), 1);

    Rec().Batch.SaveBusy = false;
    Recorder().HandOffAfterWriter(); // what the writer's end runs
    EXPECT_EQ(Rec().MeasIdx, -1);
    EXPECT_TRUE(LogHas("Measurements to file: 3600 " + File() + ", 3 records not stored"));
    Add(9999);
    EXPECT_EQ(Rec().MeasIdx, 0);
    EXPECT_EQ(Rec().MeasBuf[0].volt, 9999);
    WaitForWriter();
    const QList<int> written = Numbers(File());
    ASSERT_EQ(written.size(), MeasBufSize);
    EXPECT_EQ(written.back(), 7777);
}

// On a full disk a full buffer is tried again a few seconds after each attempt by the program's
// clock (moved on here by the test), not at every reading: readings meanwhile are not kept but
// counted where the user looks, and once the disk has room the next attempt ends the loss and
// every record that waited reaches the file, in order and once.
TEST_F(MeasRecord, FullDiskIsTriedAgainWithinSecondsWhileReadingsAreNotStored)
{
    BoxCatcher boxes;
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    const auto attempts = [&] {
        const QString log = CommForm(*comm)->LogMemo->toPlainText();
        return log.count("Measurements to file: ") + log.count("thread conflict");
    };
    Fill(MeasBufSize - 1);
    Add(MeasBufSize - 1); // fills the buffer: handed off to a writer that cannot write
    WaitForWriter();
    ASSERT_EQ(Recorder().KeptRecordCount(), MeasBufSize);
    Fill(MeasBufSize - 1, MeasBufSize);
    Add(2 * MeasBufSize - 1); // fills it again: handed off with no room beside the kept ones
    const std::int64_t attempted = GetTickMs();
    WaitForWriter();
    EXPECT_EQ(Rec().MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(attempts(), 2);
    EXPECT_LE(Rec().NextRetryTick, attempted + 5000);

    Rec().NextRetryTick = GetTickMs() + 1000000; // not yet
    for (int i = 0; i < 200; ++i)
        Add(-1);
    EXPECT_EQ(attempts(), 2);
    EXPECT_EQ(Rec().MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(Status(), " Measurement buffer full, 1 records not stored");

    // Its time has come: one attempt, then none again until the next is due.
    Rec().NextRetryTick = GetTickMs() - 1;
    for (int i = 0; i < 50; ++i)
        Add(-1);
    EXPECT_EQ(attempts(), 3);
    EXPECT_TRUE(LogHas(", 200 records not stored"));
    EXPECT_EQ(Status(), " Writing data to measurement file 1, 201 records not stored");
    WaitForWriter();

    // The disk has room again: the next attempt ends the loss.
    ASSERT_TRUE(QFile::remove(File()));
    Rec().NextRetryTick = GetTickMs() - 1;
    Add(-1);
    EXPECT_EQ(Status(), " Writing data to measurement file 1, 251 records not stored");
    EXPECT_TRUE(LogHas(", 50 records not stored"));
    ASSERT_TRUE(PumpUntil([&] { return Numbers(File()).size() >= 2 * MeasBufSize; }, 15000));
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 2 * MeasBufSize));
    Add(-1);
    EXPECT_EQ(Rec().MeasIdx, 0);
    EXPECT_FALSE(Rec().DroppingReadings);

    // One box told when the readings began to be lost; the end report counts them.
    EXPECT_EQ(boxes.texts.size(), 1);
    testing::internal::CaptureStderr();
    Recorder().WriteWaitingRecordsAtEnd(false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("251 measurement records could not be written to the file:\n"
                       + File().toStdString()),
              std::string::npos)
        << err;
}

// The guards of the timed hand-offs do not hold back the records of a connection's end: two
// records are handed off too.
TEST_F(MeasRecord, DisconnectHandsOffWhatRemains)
{
    Fill(2);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::Disconnected, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    EXPECT_EQ(Rec().MeasIdx, -1);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 2));

    // The next supply's identification starts afresh.
    const std::int64_t before = GetTickMs();
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DeviceInfo, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rec().MeasIdx, -1);
    EXPECT_GE(Rec().NextFlushTick, before + 66000);

    SetConnectionState(*w, TConnectionState::Running);
    Fill(4, 2);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::Disconnected, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 6));
}

// The end of the desktop session or a termination signal goes through the disconnect and returns
// only once every record is in its file: here the earlier writer waits in the open of a FIFO, so
// the end's own hand-off is refused and must come again after it. The FIFO is drained only well
// after the session's own pause, so an end that does not wait has no record there when it returns.
TEST_F(MeasRecord, EndOfSessionHandsOnWhatWaitedForTheWriterBeforeItReturns)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    FifoReader fifo(File());
    ASSERT_TRUE(fifo.Made());
    Fill(MeasBufSize);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    Fill(5, MeasBufSize);
    QTimer drainLate;
    drainLate.setSingleShot(true);
    QObject::connect(&drainLate, &QTimer::timeout, [&] { fifo.Start(); });
    drainLate.start(1500);
    w->AppEndSession();
    EXPECT_FALSE(Rec().Batch.SaveBusy);
    EXPECT_EQ(Rec().MeasIdx, -1);
    EXPECT_EQ(Recorder().KeptRecordCount(), 0);
    EXPECT_EQ(NumbersFrom(fifo, MeasBufSize + 5), Range(0, MeasBufSize + 5));
    EXPECT_EQ(Status(), " Writing data to measurement file -1");
}

// With folders per supply, the records of a connection that ended while a writer ran stay over
// the next supply's identification and go to their own supply's file after that writer.
TEST_F(MeasRecord, RecordsOfAConnectionThatEndedWhileAWriterRanReachTheirOwnFile)
{
    DirForSN = true;
    const QString first = Folder() + "/SPE3103/24371986/2024-03-15_06-00-00_000.txt";
    const QString second = Folder() + "/SPM3103/777/2024-03-15_06-00-00_000.txt";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(first).path()));
    FifoReader fifo(first);
    ASSERT_TRUE(fifo.Made());
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    Fill(5, 3);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::Disconnected, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), " Writing data to measurement file -1");

    ModelText = QStringLiteral("SPM3103");
    SerialText = QStringLiteral("777");
    SetConnectionState(*w, TConnectionState::Running);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DeviceInfo, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rec().MeasIdx, 4);
    Fill(3, 8);
    fifo.Start();
    ASSERT_TRUE(PumpUntil([&] { return Numbers(second).size() == 3; }, 15000));
    WaitForWriter();
    EXPECT_EQ(NumbersFrom(fifo, 8), Range(0, 8));
    EXPECT_EQ(Numbers(second), Range(8, 11));
}

// Records that cannot be written at the end are reported with their number and file, on stderr,
// and the same records once. The end of the session reports in no box: nobody may be there to
// answer it (closing the window does, below).
TEST_F(MeasRecord, RecordsThatCannotBeWrittenAtTheEndAreReported)
{
    BoxCatcher boxes;
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    Fill(5);
    testing::internal::CaptureStderr();
    w->AppEndSession();
    std::string err = testing::internal::GetCapturedStderr();
    const QString text = "5 measurement records could not be written to the file:\n" + File();
    EXPECT_EQ(boxes.texts.join(" | ").toStdString(), "");
    EXPECT_NE(err.find(text.toStdString()), std::string::npos) << err;

    // The program's own end after it tells nothing twice; with newer records it tells again.
    testing::internal::CaptureStderr();
    Recorder().WriteWaitingRecordsAtEnd(false);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("could not be written"), std::string::npos) << err;
    Fill(2, 5);
    testing::internal::CaptureStderr();
    Recorder().WriteWaitingRecordsAtEnd(false);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("7 measurement records could not be written to the file:\n"
                       + File().toStdString()),
              std::string::npos)
        << err;
    EXPECT_EQ(boxes.texts.size(), 0);

    ASSERT_TRUE(QFile::remove(File()));
    Recorder().WriteWaitingRecordsAtEnd(false);
    EXPECT_EQ(Numbers(File()), Range(0, 7));
}

TEST_F(MeasRecord, ClosingTheWindowHandsOffTheRecords)
{
    qputenv("JUX_TEST_DIALOG_ANSWER", "yes");
    Fill(5);
    EXPECT_TRUE(w->close());
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 5));
}

// A writer that outlasts the end's wait (it waits in the open of a FIFO nobody reads) is reported
// once and not waited for again by the later steps of the same end.
TEST_F(MeasRecord, EndWaitsOnceForAWriterThatDoesNotFinish)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    FifoReader fifo(File());
    ASSERT_TRUE(fifo.Made());
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    Fill(2, 3);
    testing::internal::CaptureStderr();
    Recorder().WriteWaitingRecordsAtEnd(false);
    const std::int64_t before = GetTickMs();
    Recorder().WriteWaitingRecordsAtEnd(false);
    const std::int64_t again = GetTickMs() - before;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(again, 5000);
    EXPECT_EQ(QString::fromStdString(err).count("5 measurement records could not be written to the "
                                                "file:\n"
                                                + File()),
              1)
        << err;
}

// Closing the window tells of records that cannot be written while the window is still there.
TEST_F(MeasRecord, ClosingTheWindowReportsRecordsThatCannotBeWritten)
{
    BoxCatcher boxes;
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    Fill(4);
    SetConnectionState(*w, TConnectionState::Disconnected); // no question first
    testing::internal::CaptureStderr();
    EXPECT_TRUE(w->close());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.texts,
              QStringList{"4 measurement records could not be written to the file:\n" + File()});
}

} // namespace
