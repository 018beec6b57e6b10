// The hand-off of the measurement buffer and the writer thread against real files.
#include "closefault.h"
#include "platform/datetime.h"
#include "recordfixture.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using SaveLog = RecordTest;

const QByteArray Heads = "# Title: \tJUX Controller\r\n"
                         "# PSU IDN: \tOWON,SPE3103,24371986,FV:V5.2.0\r\n"
                         "# date time\tVoltage V\tCurrent A\tFlag DEC\r\n";

TEST_F(SaveLog, RefusedHandOffsLeaveEveryRecordInTheBuffer)
{
    Fill(5);
    struct Row {
        const char *why;
        int every;
        double start;
        int records;
        bool busy;
        THandOff result;
        const char *status;
    } rows[] = {
        {"recording off", -1, 0, 5, true, THandOff::RecordingOff,
         " Writing data to measurement file -2"},
        {"first 51.84 s", 0, NowDays() - 0.0005, 5, true, THandOff::TooEarly,
         " Writing data to measurement file -3"},
        {"two records", 0, 45366.25, 2, true, THandOff::TooFew,
         " Writing data to measurement file -4"},
        {"writer running", 0, 45366.25, 5, true, THandOff::WriterBusy,
         " Writing data to measurement file -1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        SaveMeasEvery = r.every;
        AppStartTime = r.start;
        Rec().MeasIdx = r.records - 1;
        Rec().Batch.SaveBusy = r.busy;
        const THandOff result = Recorder().StartSaveLog();
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(HandOffStatusText(result), r.status);
        EXPECT_EQ(Rec().MeasIdx, r.records - 1);
    }
    EXPECT_TRUE(LogHas("Measurements to file Error: thread conflict..."));
    EXPECT_EQ(CommForm(*comm)->LogMemo->toPlainText().count("thread conflict"), 1);
    EXPECT_FALSE(QFileInfo::exists(Folder()));
    Rec().Batch.SaveBusy = false;
    EXPECT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_EQ(Rec().MeasIdx, -1);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 5));
}

TEST_F(SaveLog, NewFileGetsCommentLinesAndLaterHandOffsAppendRecordsOnly)
{
    Fill(4);
    Rec().MeasBuf[1].time = 10.0;    // never written
    Rec().MeasBuf[2].time = 45367.0; // midnight: the date alone
    std::strcpy(Rec().MeasBuf[3].unit, "k\xCE\xA9");
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_EQ(Rec().MeasIdx, -1);
    EXPECT_TRUE(LogHas("Measurements to file: 3 " + File()));
    WaitForWriter();
    EXPECT_EQ(Read(File()), Heads
                                + "15.03.24 12:00:00\t0.000\t0.250\t65\r\n"
                                  "16.03.24\t2.000\t0.250\t65\r\n"
                                  "15.03.24 12:00:03\t3.000\t0.250\t65\r\n");

    // The multimeter columns follow the supply at the time of writing, also in an old file.
    DmmPresent = true;
    Fill(3, 4);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_TRUE(Read(File()).endsWith("\r\n15.03.24 12:00:03\t3.000\t0.250\t65\r\n"
                                      "15.03.24 12:00:04\t4.000\t0.250\t65\t1.5\tmV\r\n"
                                      "15.03.24 12:00:05\t5.000\t0.250\t65\t1.5\tmV\r\n"
                                      "15.03.24 12:00:06\t6.000\t0.250\t65\t1.5\tmV\r\n"));
    EXPECT_EQ(Read(File()).count("# "), 3);

    // A file removed meanwhile is created anew.
    ASSERT_TRUE(QFile::remove(File()));
    Fill(3, 7);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Read(File()), "# Title: \tJUX Controller\r\n"
                            "# PSU IDN: \tOWON,SPE3103,24371986,FV:V5.2.0\r\n"
                            "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n"
                            "15.03.24 12:00:07\t7.000\t0.250\t65\t1.5\tmV\r\n"
                            "15.03.24 12:00:08\t8.000\t0.250\t65\t1.5\tmV\r\n"
                            "15.03.24 12:00:09\t9.000\t0.250\t65\t1.5\tmV\r\n");
}

TEST_F(SaveLog, FileThatCannotBeOpenedKeepsItsRecordsForTheNextHandOff)
{
    BoxCatcher boxes;
    ASSERT_TRUE(QDir().mkpath(File())); // a folder where the file should be
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], "Error in file operation APPEND: Is a directory\n" + File());
    EXPECT_EQ(boxes.captions[0], "JUX Controller");
    EXPECT_EQ(Recorder().KeptRecordCount(), 3);

    // Kept records alone are enough for a hand-off.
    ASSERT_TRUE(QDir(File()).removeRecursively());
    EXPECT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    Fill(3, 3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 6));
    EXPECT_TRUE(Read(File()).startsWith(Heads));
    EXPECT_EQ(Recorder().KeptRecordCount(), 0);
}

TEST_F(SaveLog, FolderThatCannotBeCreatedIsLoggedAndTheRecordsWait)
{
    BoxCatcher boxes;
    QFile blocker(docs.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DocsDir = blocker.fileName() + "/";
    Fill(4);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_TRUE(LogHas("Error while creating directory: " + blocker.fileName() + "/Measured"));
    WaitForWriter();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], "Error in file operation ReWrite: Not a directory\n" + File());
    EXPECT_EQ(Recorder().KeptRecordCount(), 4);

    // With the way clear the same hand-off road writes them.
    ASSERT_TRUE(blocker.remove());
    Fill(1, 4);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 5));
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(SaveLog, FullDiskKeepsTheRecordsNotWritten)
{
    QDir().mkpath(Folder());
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_TRUE(LogHas("Measurements to file Error: No space left on device, 3 records kept for "
                       "the next hand-off: "
                       + File()));
    EXPECT_EQ(Recorder().KeptRecordCount(), 3);

    ASSERT_TRUE(QFile::remove(File()));
    Fill(2, 3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_TRUE(LogHas("Measurements to file: 4 " + File()));
    WaitForWriter();
    EXPECT_TRUE(Read(File()).startsWith(Heads));
    EXPECT_EQ(Numbers(File()), Range(0, 5));
}

// A close that fails after every write went through: nothing of the hand-off is known to be in
// the file, so it is taken back and its records wait for the next hand-off like those of any other
// failed write.
TEST_F(SaveLog, CloseThatFailsKeepsTheRecordsForTheNextHandOff)
{
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    const QByteArray before = Read(File());
    ASSERT_EQ(Numbers(File()), Range(0, 3));

    ASSERT_TRUE(FailNextCloseOf(File()));
    Fill(3, 3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_TRUE(LogHas("Measurements to file Error: Input/output error, 3 records kept for the "
                       "next hand-off: "
                       + File()));
    EXPECT_EQ(Recorder().KeptRecordCount(), 3);
    EXPECT_EQ(Read(File()), before);

    Fill(1, 6);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 7));
}

// A new file is created only where nothing stands: a link at its path, even one that leads
// nowhere, is never followed to create a file elsewhere.
TEST_F(SaveLog, NewFileIsNeverCreatedThroughALinkAtItsPath)
{
    BoxCatcher boxes;
    const QString elsewhere = docs.path() + "/elsewhere.txt";
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(QFile::link(elsewhere, File()));
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              "Error in file operation APPEND: No such file or directory\n" + File());
    EXPECT_EQ(Recorder().KeptRecordCount(), 3);

    ASSERT_TRUE(QFile::remove(File()));
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 3));
}

// A write that stops part-way (here at the process's file size limit): the file is cut back to
// its last whole record, and the rest goes out with the next hand-off, each record once.
TEST_F(SaveLog, WriteFailingPartWayKeepsTheRestAndLeavesNoHalfLine)
{
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit was = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    Fill(MeasBufSize);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_TRUE(LogHas("Measurements to file Error: File too large, "));
    const QByteArray part = Read(File());
    EXPECT_LE(part.size(), 100000);
    EXPECT_TRUE(part.endsWith("\r\n"));
    const int written = int(Numbers(File()).size());
    EXPECT_GT(written, 0);
    EXPECT_EQ(Recorder().KeptRecordCount(), MeasBufSize - written);

    Fill(2, MeasBufSize);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, MeasBufSize + 2));
}

// Kept records come first; what does not fit beside them waits at the front of the buffer.
TEST_F(SaveLog, KeptAndNewRecordsTogetherOutgrowingTheCopyWaitInOrder)
{
    QDir().mkpath(Folder());
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    Fill(2000);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    ASSERT_EQ(Recorder().KeptRecordCount(), 2000);
    ASSERT_TRUE(QFile::remove(File()));

    Fill(MeasBufSize, 2000);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_EQ(Rec().Batch.SaveLastIdx, MeasBufSize - 1);
    EXPECT_EQ(Rec().MeasIdx, 1999);
    EXPECT_EQ(Rec().MeasBuf[0].volt, 3601); // the oldest record that did not fit
    WaitForWriter();
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 2000 + MeasBufSize));
}

// With folders per supply, records kept from one supply still go into that supply's file when
// another supply is connected by the next hand-off.
TEST_F(SaveLog, KeptRecordsOfAnotherSupplyGoToTheirOwnFolder)
{
    BoxCatcher boxes;
    DirForSN = true;
    const QString first = Folder() + "/SPE3103/24371986/2024-03-15_06-00-00_000.txt";
    const QString second = Folder() + "/SPM3103/777/2024-03-15_06-00-00_000.txt";
    ASSERT_TRUE(QDir().mkpath(first)); // that file cannot be opened
    Fill(3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    WaitForWriter();
    ASSERT_EQ(Recorder().KeptRecordCount(), 3);
    // The supply's whole folder is gone by the next hand-off: it is made again.
    ASSERT_TRUE(QDir(Folder() + "/SPE3103").removeRecursively());

    ModelText = QStringLiteral("SPM3103");
    SerialText = QStringLiteral("777");
    IdnText = QStringLiteral("OWON,SPM3103,777,FV");
    Rec().MeasIdx = -1; // the new supply's identification
    Fill(3, 3);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_TRUE(LogHas("Measurements to file: 5 " + second));
    WaitForWriter();
    EXPECT_EQ(Numbers(first), Range(0, 3));
    EXPECT_EQ(Numbers(second), Range(3, 6));
}

} // namespace
