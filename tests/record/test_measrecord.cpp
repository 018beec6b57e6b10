// The main window's measurement sampling and its hand-offs: timed, full buffer, end of the
// connection and end of the program.
#include "app/msgwu.h"
#include "panel/jxfront.h"
#include "platform/datetime.h"
#include "record/jxmeasrec.h"
#include "recordfixture.h"
#include "ui_jxfront.h"

#include <QStatusBar>

namespace {

class MeasRecord : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        w = std::make_unique<TJUXfrontF>();
        ui = w->ui;
        SetTag(ui->connectmi, 1);
        LastMeasTick = 0;
        NextFlushTick = GetTickMs() + 1000000;
    }
    void TearDown() override
    {
        qunsetenv("JUX_TEST_DIALOG_ANSWER");
        if (w)
            SetTag(ui->connectmi, 2);
        w.reset();
        RecordTest::TearDown();
    }
    void Add(double volt = 1.0, const QString &unit = QStringLiteral("mV"))
    {
        w->AddMeasurementRecord(volt, 0.5, 2.25, 0x41, unit);
    }
    QString Status() const { return ui->frontstb->currentMessage(); }

    std::unique_ptr<TJUXfrontF> w;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_F(MeasRecord, OneRecordEverySaveMeasEverySecondsWhileConnected)
{
    SetTag(ui->connectmi, 2);
    Add();
    EXPECT_EQ(MeasIdx, -1);

    SetTag(ui->connectmi, 1);
    const double before = NowDays();
    Add(12.5, QStringLiteral("k\u03A9\u03A9")); // five bytes of UTF-8
    Add(13.5, QStringLiteral("abcdef"));
    ASSERT_EQ(MeasIdx, 1);
    const TMeasRecord &r = MeasBuf[0];
    EXPECT_EQ(r.volt, 12.5);
    EXPECT_EQ(r.curr, 0.5);
    EXPECT_EQ(r.dmm, 2.25);
    EXPECT_EQ(r.status, 0x41u);
    EXPECT_STREQ(r.unit, "k\xCE\xA9");
    EXPECT_STREQ(MeasBuf[1].unit, "abcd");
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, NowDays());

    // Ten seconds counted from the previous record, not on a fixed grid.
    SaveMeasEvery = 10;
    LastMeasTick = GetTickMs() - 5000;
    Add();
    EXPECT_EQ(MeasIdx, 1);
    const std::int64_t due = GetTickMs();
    LastMeasTick = due - 10000;
    Add();
    EXPECT_EQ(MeasIdx, 2);
    EXPECT_GE(LastMeasTick, due);
}

TEST_F(MeasRecord, TimedHandOffTriesEveryFiveMinutesWhetherRefusedOrNot)
{
    AppStartTime = NowDays(); // the first 51.84 s
    Add();
    NextFlushTick = GetTickMs() - 1;
    const std::int64_t before = GetTickMs();
    Add();
    EXPECT_EQ(Status(), " Writing data to measurement file -3");
    EXPECT_EQ(MeasIdx, 1);
    EXPECT_GE(NextFlushTick, before + 300000);

    AppStartTime = 45366.25;
    ui->frontstb->clearMessage();
    Add();
    EXPECT_EQ(Status(), ""); // not yet due
    NextFlushTick = GetTickMs() - 1;
    Add();
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    EXPECT_EQ(MeasIdx, -1);
    WaitForWriter();
    EXPECT_EQ(Numbers(File()).size(), 4);
}

// A full buffer hands off at once; while that is refused the 3601 records wait and a newer one
// is not kept, and every further record tries again.
TEST_F(MeasRecord, FullBufferTriesAtEveryRecordAndNeverGrows)
{
    AppStartTime = NowDays();
    Fill(MeasBufSize - 1);
    Add(7777);
    EXPECT_EQ(MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(Status(), " Writing data to measurement file -3");

    SaveBusy = true; // a writer still shows its warning box
    AppStartTime = 45366.25;
    Add(8888);
    Add(8888);
    EXPECT_EQ(MeasIdx, MeasBufSize - 1);
    EXPECT_EQ(MeasBuf[MeasBufSize - 1].volt, 7777);
    EXPECT_EQ(Status(), " Writing data to measurement file -1");
    EXPECT_TRUE(LogHas("thread conflict"));
    EXPECT_EQ(comm->ui->LogMemo->toPlainText().count("thread conflict"), 2);

    SaveBusy = false;
    Add(9999);
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    EXPECT_EQ(MeasIdx, 0);
    EXPECT_EQ(MeasBuf[0].volt, 9999);
    WaitForWriter();
    const QList<int> written = Numbers(File());
    ASSERT_EQ(written.size(), MeasBufSize);
    EXPECT_EQ(written.back(), 7777);
}

TEST_F(MeasRecord, DisconnectHandsOffWhatRemains)
{
    Fill(2);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, 2, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), " Writing data to measurement file -4");
    EXPECT_EQ(MeasIdx, 1);

    // The next supply's identification starts afresh.
    const std::int64_t before = GetTickMs();
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, 101, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(MeasIdx, -1);
    EXPECT_GE(NextFlushTick, before + 66000);

    SetTag(ui->connectmi, 1);
    Fill(4);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, 2, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), " Writing data to measurement file 1");
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 4));
}

// The end of the desktop session or a termination signal goes through the disconnect and
// returns only once the writer is done.
TEST_F(MeasRecord, EndOfSessionWaitsForTheWriter)
{
    Fill(MeasBufSize);
    w->AppEndSession();
    EXPECT_FALSE(SaveBusy);
    EXPECT_EQ(Numbers(File()).size(), MeasBufSize);
}

TEST_F(MeasRecord, ClosingTheWindowHandsOffTheRecords)
{
    qputenv("JUX_TEST_DIALOG_ANSWER", "yes");
    Fill(5);
    EXPECT_TRUE(w->close());
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, 5));
}

} // namespace
