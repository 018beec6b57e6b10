// Readings that are not stored, and the ends where records used to be lost: each reading is one
// record however many display updates show it; every reading dropped is counted where the user
// looks; an end writes what the timed hand-offs' guards hold back; each batch of records keeps its
// own supply's header; a termination signal ends without waiting for a click.
#include "app/msgwu.h"
#include "app/programrun.h"
#include "frontrecordfixture.h"
#include "panel/jxfront.h"
#include "platform/datetime.h"
#include "platform/sessionend.h"
#include "record/readingqueue.h"
#include "record/recorder.h"
#include "ui_jxfront.h"

#include <QFileInfo>
#include <QStatusBar>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace {

// A folder nobody may write into: its mode says so, and for root, whom modes do not stop, the
// file system's immutable flag. Gone with this object.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::chmod(m_path.constData(), 0555) != 0)
            return;
        if (::access(m_path.constData(), W_OK) != 0) {
            m_ok = true;
            return;
        }
        m_immutable = SetImmutable(true);
        m_ok = m_immutable;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            SetImmutable(false);
        ::chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool InForce() const { return m_ok; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

class RecordLoss : public FrontRecordTest
{
protected:
    void Notify(MainNotify code)
    {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, code, code == MainNotify::Disconnected ? 2 : 0);
        QCoreApplication::processEvents();
    }
    // The identification of another supply, as the link thread leaves it for the main window.
    void Identify(const QString &model, const QString &serial, bool dmm)
    {
        IdnText = "OWON," + model + "," + serial + ",FV";
        ModelText = model;
        SerialText = serial;
        DmmPresent = dmm;
        SetConnectionState(*w, TConnectionState::Running);
        Notify(MainNotify::DeviceInfo);
    }
    QString FileOf(const QString &model, const QString &serial) const
    {
        return Folder() + "/" + model + "/" + serial + "/2024-03-15_06-00-00_000.txt";
    }
    static std::string EndReport()
    {
        testing::internal::CaptureStderr();
        Recorder().WriteWaitingRecordsAtEnd(false);
        return testing::internal::GetCapturedStderr();
    }
};

// The link hands each reading to the recording and publishes it for the display; the main window
// shows it through any number of quick and full display updates, or none (a main thread that fell
// behind handles several notifications at once, or the display was busy when the reading came).
// With a record at every reading, each reading is one record, in its order.
TEST_F(RecordLoss, EachReadingIsOneRecordHoweverManyUpdatesShowIt)
{
    ConnectLinkToRecording();
    SaveMeasEvery = 0;
    struct Row {
        double volt;
        int quick;
        int full;
    } rows[] = {{1, 1, 1}, {2, 1, 0}, {3, 0, 1}, {4, 11, 11}, {5, 0, 0}, {6, 0, 0}, {7, 2, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.volt);
        PsuVolt = r.volt;
        PsuCurr = 0.5;
        PsuStatusWord = 0x41;
        TLinkReading reading;
        reading.number = PsuReadingNo.fetch_add(1) + 1;
        reading.tick = GetTickMs();
        reading.volt = r.volt;
        reading.curr = 0.5;
        reading.status = 0x41;
        HandOverReading(reading);
        for (int i = 0; i < r.quick; ++i)
            PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::QuickUpdate, 80);
        for (int i = 0; i < r.full; ++i)
            PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::FullUpdate, 80);
        QCoreApplication::processEvents();
    }
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::QuickUpdate, 80);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rec().MeasIdx, 6);
    for (int i = 0; i <= Rec().MeasIdx; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Rec().MeasBuf[size_t(i)].volt, i + 1);
    }
}

// A full buffer that a running writer keeps from its hand-off: the one reading that is not stored
// is counted in the status bar, in the box that tells that dropping has begun, in the next
// hand-off's log line and in the end report.
TEST_F(RecordLoss, ExactlyOneReadingNotStoredIsCountedWhereTheUserLooks)
{
    BoxCatcher boxes;
    Fill(MeasBufSize);
    Rec().Batch.SaveBusy = true; // a writer still writes
    Add(7777);
    EXPECT_EQ(Rec().MeasIdx, MeasBufSize - 1);
    EXPECT_TRUE(Status().endsWith(", 1 records not stored")) << Status().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.isEmpty(); }, 3000));
    EXPECT_TRUE(boxes.texts[0].contains(File())) << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.captions[0], "JUX Controller");

    Rec().Batch.SaveBusy = false;
    Recorder().HandOffAfterWriter(); // what the writer's end runs
    EXPECT_TRUE(LogHas("Measurements to file: 3600 " + File() + ", 1 records not stored"));
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, MeasBufSize));
    const std::string err = EndReport();
    EXPECT_NE(err.find("1 measurement records could not be written to the file:\n"
                       + File().toStdString()),
              std::string::npos)
        << err;
    EXPECT_EQ(boxes.texts.size(), 1);
}

// Records of the last connection that no hand-off took (recording was switched off before its
// end) are dropped when the next supply is identified: they are counted, and an identification
// adds them to the readings dropped before it, never starts the count anew.
TEST_F(RecordLoss, RecordsDroppedAtAnIdentificationAreCounted)
{
    const struct {
        const char *model;
        int records;
    } connections[] = {{"SPE3103", 2}, {"SPE6103", 1}};
    int dropped = 0;
    for (const auto &c : connections) {
        SCOPED_TRACE(c.model);
        Fill(c.records, dropped);
        SaveMeasEvery = -1;
        Notify(MainNotify::Disconnected);
        EXPECT_EQ(Status(), " Writing data to measurement file -2");
        SaveMeasEvery = 0;
        Identify(c.model, "24371986", false);
        EXPECT_EQ(Rec().MeasIdx, -1);
        dropped += c.records;
        // Shown when it happens, not only at the end.
        EXPECT_EQ(Status().toStdString(),
                  QStringLiteral(" Records of the last connection dropped, %1 records not stored")
                      .arg(dropped)
                      .toStdString());
    }

    Fill(3, dropped);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    EXPECT_TRUE(LogHas("Measurements to file: 2 " + File() + ", 3 records not stored"));
    WaitForWriter();
    const std::string err = EndReport();
    EXPECT_NE(err.find("3 measurement records could not be written to the file:\n"
                       + File().toStdString()),
              std::string::npos)
        << err;
}

// A connection ends while the disk is full: the writer holds a buffer's worth of records it could
// not write, so the hand-off at the end takes none of the connection's last records. They wait,
// over the next identification, until the disk has room; then every record reaches the file, in
// order and once, and none is counted as lost.
TEST_F(RecordLoss, AnEndedConnectionsRecordsWaitForAFullDiskOverTheNextIdentification)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(QFile::link("/dev/full", File()));
    Fill(MeasBufSize);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    ASSERT_TRUE(WritersSettled());
    ASSERT_EQ(Recorder().KeptRecordCount(), MeasBufSize);
    Fill(5, MeasBufSize);
    Notify(MainNotify::Disconnected);
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    ASSERT_TRUE(WritersSettled());
    Identify("SPE3103", "24371986", false);
    EXPECT_FALSE(Status().contains("not stored")) << Status().toStdString();

    ASSERT_TRUE(QFile::remove(File())); // the disk has room again
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    ASSERT_TRUE(PumpUntil(
        [] {
            return !Rec().Batch.SaveBusy && Recorder().KeptRecordCount() == 0
                   && Recorder().EndedRecordCount() == 0;
        },
        15000));
    ASSERT_TRUE(WritersSettled());
    EXPECT_EQ(Numbers(File()), Range(0, MeasBufSize + 5));
    EXPECT_EQ(EndReport(), "");
}

// The link thread's last pass reports a reading after the disconnected state was shown, and its
// notification takes it in before the thread's end is announced: the reading goes with its
// connection's records, not dropped at the next supply's identification.
TEST_F(RecordLoss, AReadingReportedAfterTheDisconnectGoesWithItsConnection)
{
    SaveMeasEvery = 0;
    Fill(3);
    Notify(MainNotify::Disconnected);
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    TLinkReading late;
    late.number = NextReadingNo();
    late.tick = GetTickMs();
    late.volt = 3;
    ASSERT_TRUE(LinkReadings().Put(late));
    Notify(MainNotify::QuickUpdate);
    Notify(MainNotify::ThreadEnded);
    Identify("SPE6103", "24371986", false);
    EXPECT_FALSE(Status().contains("not stored")) << Status().toStdString();
    ASSERT_TRUE(PumpUntil(
        [] { return !Rec().Batch.SaveBusy && Recorder().EndedRecordCount() == 0; }, 15000));
    ASSERT_TRUE(WritersSettled());
    EXPECT_EQ(Numbers(File()), Range(0, 4));
    EXPECT_EQ(EndReport(), "");
}

// With folders per supply: the records of a connection that ended while a writer ran go to their
// supply's file after that writer; a hand-off that carries only them opens no file for the supply
// identified since.
TEST_F(RecordLoss, HandOffOfAnEndedConnectionAloneOpensNoFileForTheNextSupply)
{
    DirForSN = true;
    const QString first = FileOf("SPE3103", "24371986");
    const QString second = FileOf("SPM3103", "777");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(first).path()));
    {
        FifoReader fifo(first);
        ASSERT_TRUE(fifo.Made());
        Fill(3);
        ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
        Fill(5, 3);
        Notify(MainNotify::Disconnected);
        EXPECT_EQ(Status(), " Writing data to measurement file -1");
        Identify("SPM3103", "777", true);
        EXPECT_EQ(Recorder().EndedRecordCount(), 5);
        fifo.Start();
        ASSERT_TRUE(PumpUntil(
            [] { return !Rec().Batch.SaveBusy && Recorder().EndedRecordCount() == 0; }, 15000));
        WaitForWriter();
        EXPECT_EQ(NumbersFrom(fifo, 8), Range(0, 8));
    }
    EXPECT_FALSE(QFileInfo::exists(second));
}

// The end of a connection and the end of the program write what the timed hand-offs' guards
// hold back: records of the program's first 51.84 s, and fewer than three.
TEST_F(RecordLoss, AnEndWritesTheRecordsTheGuardsHoldBack)
{
    struct Row {
        const char *why;
        bool startGuard;
        int records;
        bool programEnd;
    } rows[] = {
        {"connection end in the first 51.84 s", true, 5, false},
        {"connection end with two records", false, 2, false},
        {"program end in the first 51.84 s", true, 4, true},
        {"program end with one record", false, 1, true},
    };
    int row = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        // A start time of its own gives each row a file of its own.
        AppStartTime = r.startGuard ? NowDays() - 0.0001 * ++row : 45366.25 + 0.01 * ++row;
        SetConnectionState(*w, TConnectionState::Running);
        Fill(r.records);
        if (r.programEnd) {
            EndReport();
        } else {
            Notify(MainNotify::Disconnected);
            EXPECT_EQ(Status(), " Writing data to measurement file 1");
        }
        WaitForWriter();
        EXPECT_EQ(Rec().MeasIdx, -1);
        EXPECT_EQ(Numbers(CurrentMeasFile()), Range(0, r.records));
    }
}

// Each batch of records carries the header text and the columns of the supply that took them,
// whatever supply is connected when they are written: here the records of a multimeter supply
// whose connection ended while another supply's writer ran are written after a supply without a
// multimeter has been identified.
TEST_F(RecordLoss, RecordsKeepTheirOwnSuppliesHeaderAndColumns)
{
    DirForSN = true;
    const QString earlier = FileOf("SPE3103", "24371986");
    const QString meter = FileOf("SPM3103", "777");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
    {
        FifoReader fifo(earlier);
        ASSERT_TRUE(fifo.Made());
        Fill(3);
        ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
        Identify("SPM3103", "777", true);
        Fill(4, 3);
        Notify(MainNotify::Disconnected);
        EXPECT_EQ(Status(), " Writing data to measurement file -1");
        Identify("SPE3103", "24371986", false);
        fifo.Start();
        ASSERT_TRUE(PumpUntil([&] { return Numbers(meter).size() == 4; }, 15000));
        WaitForWriter();
    }
    EXPECT_EQ(Read(meter), "# Title: \tJUX Controller\r\n"
                           "# PSU IDN: \tOWON,SPM3103,777,FV\r\n"
                           "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n"
                           "15.03.24 12:00:03\t3.000\t0.250\t65\t1.5\tmV\r\n"
                           "15.03.24 12:00:04\t4.000\t0.250\t65\t1.5\tmV\r\n"
                           "15.03.24 12:00:05\t5.000\t0.250\t65\t1.5\tmV\r\n"
                           "15.03.24 12:00:06\t6.000\t0.250\t65\t1.5\tmV\r\n");
}

// The link thread writes the next supply's identity into the shared state before the main window
// has handled its identification (a reconnect to another supply, a busy main thread): a hand-off
// meanwhile carries the records of the supply identified before, and they go to that supply's
// file under that supply's header and columns, not under the identity the shared state holds at
// the hand-off.
TEST_F(RecordLoss, BatchKeepsItsSuppliesHeaderWhenTheSharedIdentityChangesBeforeTheHandOff)
{
    const struct {
        const char *why;
        bool perSupply;
    } rows[] = {{"one folder", false}, {"a folder per supply", true}};
    int row = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.why);
        DirForSN = r.perSupply;
        AppStartTime = 45366.25 + 0.01 * ++row; // a file of its own
        Identify("SPM3103", "777", true);
        const QString meterFile = CurrentMeasFile();
        Fill(3);
        IdnText = QStringLiteral("OWON,SPE6103,999,FV");
        ModelText = QStringLiteral("SPE6103");
        SerialText = QStringLiteral("999");
        DmmPresent = false;
        ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
        WaitForWriter();
        const QByteArray text = Read(meterFile);
        EXPECT_TRUE(
            text.startsWith("# Title: \tJUX Controller\r\n"
                            "# PSU IDN: \tOWON,SPM3103,777,FV\r\n"
                            "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n"))
            << text.left(300).toStdString();
        EXPECT_EQ(Numbers(meterFile), Range(0, 3));
        EXPECT_TRUE(text.endsWith("\t1.5\tmV\r\n")) << text.right(100).toStdString();
        ASSERT_TRUE(WritersSettled());
    }
}

// A termination signal while the records cannot be written ends the program's part without a box
// that waits for a click: what could not be written is told on stderr.
TEST_F(RecordLoss, TerminationSignalTellsOnStderrAndWaitsForNoClick)
{
    enum class Fault { FolderIsAFile, FullDisk, PipeNobodyReads, ReadOnlyFolder };
    struct Row {
        const char *why;
        Fault fault;
    } rows[] = {
        {"the file's folder is a file", Fault::FolderIsAFile},
        {"a full disk", Fault::FullDisk},
        {"a pipe nobody reads", Fault::PipeNobodyReads},
        {"a read-only folder", Fault::ReadOnlyFolder},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir docsOfRow;
        ASSERT_TRUE(docsOfRow.isValid());
        DocsDir = docsOfRow.path() + "/";
        std::unique_ptr<FifoReader> fifo;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QFile blocker(Folder());
        switch (r.fault) {
        case Fault::FolderIsAFile:
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            break;
        case Fault::FullDisk:
            ASSERT_TRUE(QDir().mkpath(Folder()));
            ASSERT_TRUE(QFile::link("/dev/full", File()));
            break;
        case Fault::PipeNobodyReads:
            ASSERT_TRUE(QDir().mkpath(Folder()));
            fifo = std::make_unique<FifoReader>(File());
            ASSERT_TRUE(fifo->Made());
            break;
        case Fault::ReadOnlyFolder:
            ASSERT_TRUE(QDir().mkpath(Folder()));
            readOnly = std::make_unique<ReadOnlyFolder>(Folder());
            if (!readOnly->InForce())
                GTEST_SKIP() << "no folder can be made read-only here";
            break;
        }
        BoxCatcher boxes;
        SetConnectionState(*w, TConnectionState::Running);
        Fill(5);
        testing::internal::CaptureStderr();
        RaiseTerminationSignalForTest();
        const bool ended = PumpUntil([] { return QuitRequested(); }, 60000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended);
        EXPECT_EQ(boxes.texts.join(" | ").toStdString(), "");
        EXPECT_NE(err.find("5 measurement records could not be written to the file:\n"
                           + File().toStdString()),
                  std::string::npos)
            << err;
        fifo.reset(); // lets a writer that waits in the open go
        ASSERT_TRUE(WritersSettled());
        readOnly.reset();
        ForgetQuitRequest();
        ForgetEarlierRecords();
    }
}

// A termination signal while a writer waits in its box for an answer nobody gives (the folder's
// name was taken by a file, which has been removed since): nobody attends the end, so the end
// answers the box, the records reach the folder that is free now, and the report on stderr counts
// only what is not in the file.
TEST_F(RecordLoss, TerminationSignalWhileAWriterWaitsInItsBoxReportsOnlyWhatIsNotInTheFile)
{
    {
        QFile blocker(Folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Fill(5);
    ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
    const auto boxShown = [] {
        for (QWidget *t : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(t) && t->isVisible())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil(boxShown, 15000));
    ASSERT_TRUE(QFile::remove(Folder()));
    testing::internal::CaptureStderr();
    RaiseTerminationSignalForTest();
    const bool ended = PumpUntil([] { return QuitRequested(); }, 60000);
    const std::string err = testing::internal::GetCapturedStderr();
    const BoxCatcher boxes; // what the end left open
    EXPECT_TRUE(ended);
    EXPECT_EQ(err.find("could not be written"), std::string::npos) << err;
    ASSERT_TRUE(WritersSettled());
    EXPECT_EQ(Numbers(File()), Range(0, 5));
    ForgetQuitRequest();
}

} // namespace
