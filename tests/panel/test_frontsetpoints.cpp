// Setpoint entry and output switching on the real main window: every path ends in the request
// SendSetpoints with the setpoints and the output command that the operator's action stands for.
#include "frontfixture.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

class SetpointTest : public FrontPanelTest
{
protected:
    // A wheel turn over a widget (delta in eighths of a degree; 120 is one notch).
    void Wheel(QWidget *target, int delta, bool sideways = false)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        const QPoint angle = sideways ? QPoint(delta, 0) : QPoint(0, delta);
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    }
};

TEST_F(SetpointTest, EnterTakesClampsAndSendsTheVoltage)
{
    ui->voltsb->setMaximum(302); // a 30 V model
    struct Row {
        const char *typed;
        double setpoint;
        int position;
        const char *text;
    } rows[] = {
        {"31", 31, 302, "31"}, // within 1.1 x: kept, thumb at the end of its range
        {"40", 30, 300, "30"}, // beyond: the model maximum
        {"5", 5, 50, "5"},
        {"12.5", 12.5, 125, "12.5"},
        {"12,5", 12.5, 125, "12.5"}, // the comma is typed as "."
        {"0", 0, 0, "0"},
        {"-5", -5, 0, "-5"}, // no lower bound; the thumb stops at 0
        {"7a", 7, 70, "7"},  // letters never reach the edit
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        comm->requests.clear();
        OutputRequest = true;
        OutputCmd = 0;
        Type(ui->volted, QString::fromUtf8(r.typed));
        EXPECT_DOUBLE_EQ(VoltSetpoint, r.setpoint);
        EXPECT_EQ(ui->voltsb->value(), r.position);
        EXPECT_EQ(ui->volted->text(), QString::fromUtf8(r.text));
        ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
        EXPECT_DOUBLE_EQ(comm->Last(CommRequest::SendSetpoints)->volt, r.setpoint);
        // The output request goes into the line.
        EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);
        EXPECT_FALSE(SetpointLock);
    }
}

// A slip of the keyboard is refused: the setpoint stays, the field shows it again (selected, so
// that the next try replaces it), the status bar says why, and nothing goes to the supply.
TEST_F(SetpointTest, TextThatIsNoNumberIsRefused)
{
    ui->voltsb->setMaximum(302);
    Type(ui->volted, "5");
    Type(ui->amped, "0.5");
    const struct {
        QLineEdit *edit;
        const char *typed;
        const char *status;
    } rows[] = {
        {ui->volted, "1.2.3", " \"1.2.3\" is not a number: the voltage stays 5 V"},
        {ui->volted, "-", " \"-\" is not a number: the voltage stays 5 V"},
        {ui->volted, "", " \"\" is not a number: the voltage stays 5 V"},
        {ui->amped, "e", " \"e\" is not a number: the current stays 0.5 A"},
        {ui->amped, "1e", " \"1e\" is not a number: the current stays 0.5 A"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.typed);
        comm->requests.clear();
        Type(r.edit, QString::fromUtf8(r.typed));
        EXPECT_DOUBLE_EQ(VoltSetpoint, 5);
        EXPECT_DOUBLE_EQ(CurrSetpoint, 0.5);
        EXPECT_EQ(r.edit->text(), r.edit == ui->volted ? "5" : "0.5");
        EXPECT_EQ(r.edit->selectedText(), r.edit->text());
        EXPECT_EQ(ui->voltsb->value(), 50);
        EXPECT_EQ(ui->ampssb->value(), 50);
        EXPECT_EQ(ui->frontstb->currentMessage().toStdString(), r.status);
        EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
        EXPECT_FALSE(SetpointLock);
    }
    // The next number typed is taken as a whole.
    QTest::keyClicks(ui->amped, "0.7");
    QTest::keyClick(ui->amped, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(CurrSetpoint, 0.7);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
}

// Before a supply is identified no maximum is known: a typed value stands as typed. The
// identification holds it to the model's maximum, and the field shows the held value.
TEST_F(SetpointTest, ValuesTypedBeforeIdentificationAreHeldWhenTheSupplyIsKnown)
{
    Type(ui->amped, "2.5", Qt::ShiftModifier); // Shift+Enter is Enter
    EXPECT_DOUBLE_EQ(CurrSetpoint, 2.5);
    EXPECT_EQ(ui->ampssb->value(), 250);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 1);

    MaxVolt = 0; // nothing identified yet
    MaxAmp = 0;
    Type(ui->volted, "12");
    Type(ui->amped, "3");
    EXPECT_EQ(ui->volted->text(), "12");
    EXPECT_DOUBLE_EQ(VoltSetpoint, 12);
    EXPECT_DOUBLE_EQ(CurrSetpoint, 3);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 3);

    MaxVolt = 5; // a 5 V, 3 A model: the voltage is held, the current stands
    MaxAmp = 3;
    Notify(MainNotify::DeviceInfo);
    EXPECT_DOUBLE_EQ(VoltSetpoint, 5);
    EXPECT_EQ(ui->volted->text(), "5.000");
    EXPECT_EQ(ui->voltsb->value(), 50);
    EXPECT_DOUBLE_EQ(CurrSetpoint, 3);
    EXPECT_EQ(ui->amped->text(), "3");
    EXPECT_EQ(ui->ampssb->value(), 300);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 3); // the next line carries them
    EXPECT_FALSE(SetpointLock);
}

TEST_F(SetpointTest, ScrollBarSendsOnlyWhenTheOperatorWorksIt)
{
    ui->voltsb->setMaximum(302);
    ui->volted->setFocus();
    ui->voltsb->setValue(123); // the program moves it while the edit has the focus
    EXPECT_DOUBLE_EQ(VoltSetpoint, 12.3);
    EXPECT_EQ(ui->volted->text(), "12.300");
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);

    // A click on the right arrow: one position up from 0.1 A.
    QTest::mouseClick(ui->ampssb, Qt::LeftButton, {}, QPoint(ui->ampssb->width() - 4, 8));
    EXPECT_EQ(w->focusWidget(), ui->ampssb); // a click gives the scroll bar the focus
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(ui->ampssb->value(), 11);
    EXPECT_DOUBLE_EQ(CurrSetpoint, 0.11);
    EXPECT_EQ(ui->amped->text(), "0.11");
    EXPECT_DOUBLE_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 0.11);
    // The arrow keys go the way they point (a horizontal bar of Qt's own turns them round).
    QTest::keyClick(ui->ampssb, Qt::Key_Right);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 2);
    EXPECT_DOUBLE_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 0.12);
    QTest::keyClick(ui->ampssb, Qt::Key_Left);
    QTest::keyClick(ui->ampssb, Qt::Key_Left);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 4);
    EXPECT_DOUBLE_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 0.10);
    EXPECT_EQ(ui->amped->text(), "0.10");
}

// A narrower range after identification stops the thumb at its end. A setpoint that the model's
// maximum does not hold stays as the operator chose it: it neither shows nor, with the next line,
// sends a value nobody chose; one beyond 1.1 times the maximum is held to the maximum.
TEST_F(SetpointTest, IdentificationNarrowsTheRangeAndHoldsTheSetpoint)
{
    const struct {
        const char *typed;
        bool barFocused;
        double setpoint;
        int position;
        const char *text;
    } rows[] = {
        {"5.4", false, 5.4, 52, "5.4"},
        {"5.4", true, 5.4, 52, "5.4"},
        {"30", false, 5, 50, "5.000"},
        {"30", true, 5, 50, "5.000"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.typed << (r.barFocused ? " bar focused" : ""));
        MaxVolt = 30;
        ui->voltsb->setMaximum(302);
        Type(ui->volted, r.typed);
        if (r.barFocused)
            ui->voltsb->setFocus();
        comm->requests.clear();
        MaxVolt = 5; // a 5 V model: maximum 52
        Notify(MainNotify::DeviceInfo);
        EXPECT_EQ(ui->voltsb->maximum(), 52);
        EXPECT_EQ(ui->voltsb->value(), r.position);
        EXPECT_DOUBLE_EQ(VoltSetpoint, r.setpoint);
        EXPECT_EQ(ui->volted->text(), r.text);
        EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
        EXPECT_FALSE(SetpointLock);
        // The operator's next move of the bar starts from the thumb.
        ui->voltsb->setFocus();
        QTest::keyClick(ui->voltsb, Qt::Key_Left);
        EXPECT_DOUBLE_EQ(VoltSetpoint, (r.position - 1) / 10.0);
        ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
        EXPECT_DOUBLE_EQ(comm->Last(CommRequest::SendSetpoints)->volt, (r.position - 1) / 10.0);
    }
}

// Showing the window again puts the thumbs where the setpoints are; the setpoints stay as typed.
TEST_F(SetpointTest, ShowingAgainKeepsTheSetpoints)
{
    Type(ui->volted, "12.55");
    ui->ampssb->setFocus();
    ui->ampssb->setValue(29); // the operator drags the thumb to 0.29 A
    ASSERT_DOUBLE_EQ(CurrSetpoint, 0.29);
    comm->requests.clear();
    w->hide();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(VoltSetpoint, 12.55);
    EXPECT_DOUBLE_EQ(CurrSetpoint, 0.29);
    EXPECT_EQ(ui->volted->text(), "12.550");
    EXPECT_EQ(ui->amped->text(), "0.290");
    EXPECT_EQ(ui->voltsb->value(), 125);
    EXPECT_EQ(ui->ampssb->value(), 29);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
}

TEST_F(SetpointTest, WheelStepsTheScrollBarAndSendsTheLastOutputCommand)
{
    ui->voltsb->setMaximum(302);
    ui->voltsb->setValue(50);
    ui->volted->setFocus();
    comm->requests.clear();
    // The operator had switched the output on; the supply has since switched it off itself.
    OutputCmd = 1;
    OutputRequest = false;
    Wheel(ui->volted, 120);
    EXPECT_EQ(ui->voltsb->value(), 51);
    EXPECT_DOUBLE_EQ(VoltSetpoint, 5.1);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);

    Wheel(ui->volted, -60); // half a step: nothing yet
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    Wheel(ui->volted, -60);
    EXPECT_EQ(ui->voltsb->value(), 50);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 2);

    Type(ui->volted, "5"); // Enter sends the output request as it stands
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 0);

    ui->ampssb->setValue(0);
    const double before = CurrSetpoint;
    Wheel(ui->amped, -120); // at position 0 nothing moves, the line is still requested
    EXPECT_DOUBLE_EQ(CurrSetpoint, before);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 4);
}

// The wheel over a scroll bar is the wheel over its edit: one position a notch, sent at once with
// the output command as last set, whether or not the bar has the focus. The setpoint shown is
// always the one the communication window got.
TEST_F(SetpointTest, WheelOverAScrollBarStepsAndSendsAsOverItsEdit)
{
    ui->voltsb->setMaximum(302);
    struct Row {
        const char *name;
        QScrollBar *bar;
        QWidget *focus;
        int notches;
        int position;
        double setpoint;
        const char *text;
    };
    const Row rows[] = {
        {"voltage up, the other edit focused", ui->voltsb, ui->amped, 1, 11, 1.1, "1.100"},
        {"voltage down two notches", ui->voltsb, ui->amped, -2, 8, 0.8, "0.800"},
        {"voltage up, its own edit focused", ui->voltsb, ui->volted, 1, 11, 1.1, "1.100"},
        {"voltage up, the bar focused", ui->voltsb, ui->voltsb, 1, 11, 1.1, "1.100"},
        {"current up, the other edit focused", ui->ampssb, ui->volted, 1, 11, 0.11, "0.11"},
        {"current down, the bar focused", ui->ampssb, ui->ampssb, -1, 9, 0.09, "0.09"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const bool volt = r.bar == ui->voltsb;
        r.bar->setValue(10);
        (volt ? VoltSetpoint : CurrSetpoint) = volt ? 1.0 : 0.1;
        r.focus->setFocus();
        comm->requests.clear();
        OutputCmd = 1; // switched on by the operator, since then switched off at the supply
        OutputRequest = false;
        Wheel(r.bar, 120 * r.notches);
        EXPECT_EQ(r.bar->value(), r.position);
        const double setpoint = volt ? VoltSetpoint : CurrSetpoint;
        EXPECT_DOUBLE_EQ(setpoint, r.setpoint);
        EXPECT_EQ((volt ? ui->volted : ui->amped)->text(), QString::fromUtf8(r.text));
        ASSERT_GE(comm->Count(CommRequest::SendSetpoints), std::abs(r.notches));
        const SeenRequest &last = *comm->Last(CommRequest::SendSetpoints);
        EXPECT_DOUBLE_EQ(volt ? last.volt : last.curr, r.setpoint);
        // A focused bar's own change handler sends the output request as it stands first.
        EXPECT_EQ(last.outputCmd, r.focus == r.bar ? 0 : 1);
    }
    // A wheel turned across the bar moves nothing and sends nothing.
    ui->amped->setFocus();
    ui->voltsb->setValue(10);
    VoltSetpoint = 1.0;
    comm->requests.clear();
    Wheel(ui->voltsb, 120, true);
    EXPECT_EQ(ui->voltsb->value(), 10);
    EXPECT_DOUBLE_EQ(VoltSetpoint, 1.0);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
}

TEST_F(SetpointTest, AltVAndAltAReachTheEditsAndMarkTheirFocus)
{
    ui->Output->setFocus();
    QTest::keyClick(w.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(w->focusWidget(), ui->volted);
    EXPECT_EQ(w->VoltFieldColor(), clDefault);
    QTest::keyClick(w.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(w->focusWidget(), ui->amped);
    EXPECT_EQ(w->AmpFieldColor(), clDefault);
    EXPECT_EQ(w->VoltFieldColor(), 0);
}

// The shortcut selects the whole field, also the one that has the focus already (from the start,
// or after an entry), so that what is typed replaces the value: after 3 V, Alt+V and 4 is 4 V.
TEST_F(SetpointTest, AltVAndAltASelectTheWholeFieldSoTheTypedValueReplacesIt)
{
    ui->voltsb->setMaximum(302);
    const struct {
        Qt::Key shortcut;
        QLineEdit *edit;
        const char *first, *second;
        double value;
    } rows[] = {
        {Qt::Key_V, ui->volted, "3", "4", 4},
        {Qt::Key_V, ui->volted, "3.000", "7.25", 7.25},
        {Qt::Key_A, ui->amped, "0.1", "0.25", 0.25},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.second);
        QTest::keyClick(w.get(), r.shortcut, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), r.edit);
        QTest::keyClicks(r.edit, r.first);
        QTest::keyClick(r.edit, Qt::Key_Return);
        comm->requests.clear();
        QTest::keyClick(QApplication::focusWidget(), r.shortcut, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), r.edit); // it had the focus all along
        EXPECT_EQ(r.edit->selectedText(), r.edit->text());
        QTest::keyClicks(r.edit, r.second);
        QTest::keyClick(r.edit, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(r.edit == ui->volted ? VoltSetpoint : CurrSetpoint, r.value);
        ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    }
}

// Keys whose text is a control character are no typed characters: they keep their usual meaning
// in the edits. The texts are those the X11 and Wayland keyboards give (Delete: DEL).
TEST_F(SetpointTest, EditingAndTabKeysKeepTheirMeaning)
{
    const auto press = [](QWidget *target, Qt::Key key, const char *text,
                          Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::sendKeyEvent(QTest::Click, target, key, QString::fromLatin1(text), mods);
    };
    for (QLineEdit *edit : {ui->volted, ui->amped}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus();
        edit->setText("12");
        edit->setCursorPosition(0);
        press(edit, Qt::Key_Delete, "\x7f");
        EXPECT_EQ(edit->text(), "2");
        press(edit, Qt::Key_Escape, "\x1b");
        EXPECT_EQ(edit->text(), "2");
        edit->setCursorPosition(1);
        press(edit, Qt::Key_Backspace, "\b");
        EXPECT_EQ(edit->text(), "");
        press(edit, Qt::Key_Tab, "\t");
        EXPECT_NE(w->focusWidget(), edit);
        edit->setFocus();
        press(edit, Qt::Key_Backtab, "", Qt::ShiftModifier);
        EXPECT_NE(w->focusWidget(), edit);
    }
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
}

TEST_F(SetpointTest, OutputSwitchByShiftF9AndThePanel)
{
    QTest::keyClick(w.get(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_TRUE(OutputRequest);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);

    ProgramRunning = true;
    QTest::mouseClick(ui->Output, Qt::LeftButton);
    EXPECT_FALSE(OutputRequest);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 0);
    EXPECT_FALSE(ProgramRunning); // switching off stops the program

    w->OutputMNClick();
    EXPECT_FALSE(ProgramRunning); // switching on never starts one
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 3);

    // Pressed on the panel and released off it: no click, nothing switched.
    QTest::mousePress(ui->Output, Qt::LeftButton);
    QTest::mouseRelease(ui->Output, Qt::LeftButton, {}, QPoint(ui->Output->width() + 20, 5));
    EXPECT_TRUE(OutputRequest);
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 3);
}

// A double click reaches the panel as press, release, double click, release: it is one click.
TEST_F(SetpointTest, DoubleClickOnTheOutputPanelIsOneClick)
{
    const QPoint at = ui->Output->mapTo(w.get(), ui->Output->rect().center());
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(OutputRequest);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);

    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at); // a later click switches again
    EXPECT_FALSE(OutputRequest);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 2);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 0);
}

// With "Clear Statistics on Output ON" the switch lets queued events run before it sends. What
// runs there cannot change what is sent: a reading that still reports the old state, or a
// further click, whose later choice is the one that goes out.
TEST_F(SetpointTest, OutputSwitchSendsWhatTheOperatorChose)
{
    ui->OnOutpuClearStatMN->setChecked(true);
    Notify(MainNotify::Connected); // connected: readings reach the panel
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        OutputRequest = !on;
        PsuVolt = 5;
        PsuCurr = 0.5;
        PsuStatusWord = on ? 0x00 : 0x40;
        LastStatusBits = StatusBitsUnknown;
        comm->requests.clear();
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::QuickUpdate, 0);
        w->OutputMNClick();
        EXPECT_EQ(ui->OutputMN->text(), on ? "&output" : "&OUTPUT !"); // the reading ran
        EXPECT_EQ(OutputRequest, on);
        ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
        EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, on ? 1 : 0);
    }

    OutputRequest = false;
    comm->requests.clear();
    const QPointF at = ui->Output->rect().center();
    const QPointF global = ui->Output->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(ui->Output, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
    w->OutputMNClick(); // on; the click waiting in the queue switches off again
    EXPECT_FALSE(OutputRequest);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 0);
    EXPECT_TRUE(w->StatisticsPaused()); // as switching off does
    ClearStatRequest = false;
}

TEST_F(SetpointTest, ClearOnOutputOnResetsAndPausesTheStatistics)
{
    ui->OnOutpuClearStatMN->setChecked(true);
    QTest::mouseClick(ui->spointsl, Qt::LeftButton); // the points counter paused
    ASSERT_TRUE(w->StatisticsPaused());
    ClearStatRequest = false;
    w->OutputMNClick(); // on
    EXPECT_TRUE(ClearStatRequest);
    EXPECT_FALSE(w->StatisticsPaused());
    w->OutputMNClick(); // off
    EXPECT_TRUE(w->StatisticsPaused());
    ClearStatRequest = false;
}

TEST_F(SetpointTest, WithMeasuringPausedASwitchAlsoAsksForOneMeasurement)
{
    MeasPaused = true;
    w->OutputMNClick();
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Count(CommRequest::MeasureOnce), 0); // ten passes of the message loop first
    EXPECT_TRUE(PumpUntil([&] { return comm->Count(CommRequest::MeasureOnce) == 1; }));
    EXPECT_EQ(comm->requests.front().code, CommRequest::SendSetpoints);
    MeasPaused = false;
}

} // namespace
