// The Adjustment page: interval fields, multimeter zero and scaling, the filter-restart timer.
#include "link/vcomm_fixture.h"
#include "platform/colors.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

namespace {

class VcommAdjustTest : public VcommTest
{
protected:
    void SetUp() override
    {
        VcommTest::SetUp();
        SaveMeasEvery = 10;
        GraphAddMs = 100;
    }

    // Replaces the edit's text and confirms it as the operator does.
    static void Enter(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    static bool Highlighted(const QLabel *label)
    {
        return label->palette().color(QPalette::WindowText) == BgrColor(ColorAux2);
    }
};

TEST_F(VcommAdjustTest, ShowingFillsTheIntervalsAndStartsOnTheCommunicatePage)
{
    SaveMeasEvery = -1;
    GraphAddMs = 40;
    CommForm(*w)->compc->setCurrentWidget(CommForm(*w)->SetTS);
    w->show();
    EXPECT_EQ(CommForm(*w)->saveveryed->text(), "Disabled");
    EXPECT_EQ(CommForm(*w)->AddGraphDelay->text(), "40 ms");
    EXPECT_EQ(CommForm(*w)->compc->currentWidget(), CommForm(*w)->commTS);
    EXPECT_FALSE(CommForm(*w)->DmmXmLE->isHidden());

    w->hide();
    SaveMeasEvery = 90;
    DmmPresent = false;
    w->show();
    EXPECT_EQ(CommForm(*w)->saveveryed->text(), "1m 30s");
    for (QWidget *hidden : {static_cast<QWidget *>(CommForm(*w)->DmmZeroLE),
                            static_cast<QWidget *>(CommForm(*w)->DmmXmLE),
                            static_cast<QWidget *>(CommForm(*w)->DmmBlusLE),
                            static_cast<QWidget *>(CommForm(*w)->dmmMathUnitLE),
                            static_cast<QWidget *>(CommForm(*w)->DmmXmLELabel)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(CommForm(*w)->saveveryed->isHidden());
    EXPECT_FALSE(CommForm(*w)->VoltAuroRangeCB->isHidden());

    // The showing asks for a refresh of the multimeter edits once it is done.
    DmmMathMul = 3;
    EXPECT_TRUE(QTest::qWaitFor([&] { return CommForm(*w)->DmmXmLE->text() == "3"; }, 20000));
    EXPECT_FALSE(MainGot(MainNotify::DmmIndicators).empty());
}

TEST_F(VcommAdjustTest, SaveIntervalOnEnter)
{
    const struct {
        const char *text;
        int seconds; // -100: any negative
        const char *shown;
    } rows[] = {{"-1", -1, "Disabled"}, {"-", -1, "Disabled"}, {"1-2", -1, "Disabled"},
                {"2h", 7200, "2h"},     {"45", 45, "45s"},     {"1h2345", -100, "Disabled"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        SaveMeasEvery = 10;
        Enter(CommForm(*w)->saveveryed, r.text);
        if (r.seconds == -100)
            EXPECT_LT(SaveMeasEvery, 0);
        else
            EXPECT_EQ(SaveMeasEvery, r.seconds);
        EXPECT_EQ(CommForm(*w)->saveveryed->text(), r.shown);
    }
    // Without Enter nothing changes.
    SaveMeasEvery = 10;
    CommForm(*w)->saveveryed->setText("99");
    QTest::keyClick(CommForm(*w)->saveveryed, Qt::Key_5);
    EXPECT_EQ(SaveMeasEvery, 10);
    EXPECT_EQ(CommForm(*w)->saveveryed->text(), "995");
}

TEST_F(VcommAdjustTest, GraphIntervalOnEnter)
{
    const struct {
        const char *text;
        int ms;
    } rows[] = {{"10 ms", 25},  {"0", 25},   {"-5", 25}, {"abc", 25},
                {"100ms", 100}, {" 60", 25}, {"60", 60}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        Enter(CommForm(*w)->AddGraphDelay, r.text);
        EXPECT_EQ(GraphAddMs, r.ms);
        EXPECT_EQ(CommForm(*w)->AddGraphDelay->text(), QString::number(r.ms) + " ms");
    }
}

TEST_F(VcommAdjustTest, ScalingFieldsSetValuesHighlightsAndMathFlag)
{
    Enter(CommForm(*w)->DmmXmLE, "2");
    EXPECT_EQ(DmmMathMul, 2.0);
    EXPECT_TRUE(DmmMathOn);
    EXPECT_TRUE(Highlighted(CommForm(*w)->DmmXmLELabel));
    EXPECT_FALSE(Highlighted(CommForm(*w)->DmmBlusLELabel));
    EXPECT_EQ(MainGot(MainNotify::DmmIndicators).size(), 1u);

    Enter(CommForm(*w)->DmmXmLE, "abc"); // no number: the neutral multiplier
    EXPECT_EQ(DmmMathMul, 1.0);
    EXPECT_EQ(CommForm(*w)->DmmXmLE->text(), "1");
    EXPECT_FALSE(DmmMathOn);
    EXPECT_FALSE(Highlighted(CommForm(*w)->DmmXmLELabel));

    Enter(CommForm(*w)->DmmZeroLE, "0.5"); // the zero alone does not switch scaling on
    EXPECT_EQ(DmmZero, 0.5);
    EXPECT_TRUE(Highlighted(CommForm(*w)->DmmZeroLELabel));
    EXPECT_FALSE(DmmMathOn);

    Enter(CommForm(*w)->dmmMathUnitLE, "degC!x"); // the field holds 5 characters
    EXPECT_EQ(DmmMathUnit.get(), "degC!");
    EXPECT_TRUE(Highlighted(CommForm(*w)->dmmMathUnitLELabel));
    EXPECT_FALSE(DmmMathOn);

    Enter(CommForm(*w)->DmmBlusLE, "-0.25");
    EXPECT_EQ(DmmMathAdd, -0.25);
    EXPECT_TRUE(DmmMathOn);
    Enter(CommForm(*w)->DmmBlusLE, "1e-50"); // 0 in single precision counts as neutral
    EXPECT_FALSE(DmmMathOn);
    EXPECT_FALSE(Highlighted(CommForm(*w)->DmmBlusLELabel));
    EXPECT_EQ(MainGot(MainNotify::DmmIndicators).size(), 6u);
}

// The zero, the multiplier and the addition are three like fields: each sets its own value, falls
// back to its own neutral value on a text that is no number, filters what is typed and swallows
// Enter.
TEST_F(VcommAdjustTest, EachNumberFieldSetsItsValueOrItsNeutralOne)
{
    const struct {
        QLineEdit *edit;
        std::atomic<double> &value;
        double neutral;
    } fields[] = {{CommForm(*w)->DmmZeroLE, DmmZero, 0.0},
                  {CommForm(*w)->DmmXmLE, DmmMathMul, 1.0},
                  {CommForm(*w)->DmmBlusLE, DmmMathAdd, 0.0}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.edit->objectName().toStdString());
        const std::size_t notified = MainGot(MainNotify::DmmIndicators).size();
        f.edit->clear();
        QTest::keyClicks(f.edit, "2,5x");
        EXPECT_EQ(f.edit->text(), "2.5");
        QSignalSpy entered(f.edit, &QLineEdit::returnPressed);
        QTest::keyClick(f.edit, Qt::Key_Return);
        EXPECT_EQ(entered.count(), 0);
        EXPECT_EQ(f.value, 2.5);
        EXPECT_EQ(f.edit->text(), "2.5");
        EXPECT_EQ(MainGot(MainNotify::DmmIndicators).size(), notified + 1);

        Enter(f.edit, "-");
        EXPECT_EQ(f.value, f.neutral);
        EXPECT_EQ(f.edit->text(), QString::number(f.neutral));
        EXPECT_EQ(MainGot(MainNotify::DmmIndicators).size(), notified + 2);
    }
    EXPECT_EQ(DmmZero, 0.0);
    EXPECT_EQ(DmmMathMul, 1.0);
    EXPECT_EQ(DmmMathAdd, 0.0);
    EXPECT_FALSE(DmmMathOn);
}

TEST_F(VcommAdjustTest, NumberFieldsFilterTypedKeysAndSwallowEnter)
{
    QLineEdit *edit = CommForm(*w)->DmmZeroLE;
    edit->clear();
    QTest::keyClicks(edit, "1,5x");
    EXPECT_EQ(edit->text(), "1.5");
    QSignalSpy entered(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(DmmZero, 1.5);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1.");
    QTest::keyClick(edit, Qt::Key_Home); // cursor keys pass
    QTest::keyClicks(edit, "-");
    EXPECT_EQ(edit->text(), "-1.");
}

TEST_F(VcommAdjustTest, RequestRefreshesEditsFromSharedValues)
{
    DmmZero = 0.125;
    DmmMathAdd = 1e-7;
    Request(CommRequest::UpdateDmmMathEdits);
    EXPECT_EQ(CommForm(*w)->DmmZeroLE->text(), "0.125");
    EXPECT_EQ(CommForm(*w)->DmmBlusLE->text(), "1E-7");
    EXPECT_TRUE(DmmMathOn);
}

TEST_F(VcommAdjustTest, AutoRangeBoxSetsAutoFix)
{
    AutoFix = true;
    CommForm(*w)->VoltAuroRangeCB->setChecked(false);
    EXPECT_FALSE(AutoFix);
    CommForm(*w)->VoltAuroRangeCB->setChecked(true);
    EXPECT_TRUE(AutoFix);
}

TEST_F(VcommAdjustTest, FilterRestartRequestsWithinASecondGiveOneRestart)
{
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    Request(CommRequest::RestartDmmFilterLater);
    // No events run during the pause, so the timer cannot fire in it however long the machine
    // takes; the later requests are then surely within the same second.
    QThread::msleep(300);
    const int remaining = w->restartfiltertimer->remainingTime();
    Request(CommRequest::RestartDmmFilterLater);
    Request(CommRequest::RestartDmmFilterLater);
    ASSERT_TRUE(w->restartfiltertimer->isActive());
    EXPECT_LE(w->restartfiltertimer->remainingTime(),
              remaining); // not restarted by the later requests
    EXPECT_LT(remaining, 900);
    EXPECT_EQ(Queue(), "");
    ASSERT_TRUE(QTest::qWaitFor([] { return Queue() == "filter-restart"; }, 20000));
    EXPECT_GE(sinceFirst.elapsed(), 900); // a second after the first request (a coarse timer)
    EXPECT_FALSE(w->restartfiltertimer->isActive());
    EXPECT_EQ(TakeLikeThread(), tcDmmFiltReset);
    QTest::qWait(1100);
    EXPECT_EQ(Queue(), "");
}

// A range clicked while the previous click's list still runs waits in the queue; the filter
// restart that the first click asked for comes a second after the thread has taken it.
TEST_F(VcommAdjustTest, FilterRestartFollowsTheCommandsThatStillWait)
{
    Connected = true;
    ASSERT_TRUE(w->QueueCommandList(QStringLiteral("curr:dc:rang 10")));
    Request(CommRequest::RestartDmmFilter);
    EXPECT_EQ(Queue(), "list curr:dc:rang 10");
    EXPECT_TRUE(w->restartfiltertimer->isActive());
    EXPECT_EQ(TakeLikeThread(), tcCmdList);
    ASSERT_TRUE(QTest::qWaitFor([] { return Queue() == "filter-restart"; }, 20000));
    EXPECT_FALSE(w->restartfiltertimer->isActive());
    Connected = false;
}

} // namespace
