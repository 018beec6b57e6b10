// The communication window without a connection: requests, the command queue, the log.
#include "link/vcomm_fixture.h"
#include "platform/apptitle.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <QTimer>

namespace {

const QRegularExpression Stamped(QStringLiteral("^\\d{6}-\\d{6} "));

TEST_F(VcommTest, RequestsThatQueueACommandAndTheRestDoNothing)
{
    const struct {
        CommRequest code;
        const char *queued; // what waits for the thread then
    } rows[] = {{CommRequest::MeasureOnce, "measure"},
                {CommRequest::RunMacro, "macro *idn?"},
                {CommRequest::RestartDmmFilter, "filter-restart"},
                {CommRequest{-1}, ""},
                {CommRequest{-7}, ""},
                {CommRequest{4}, ""},
                {CommRequest{8}, ""},
                {CommRequest{9}, ""},
                {CommRequest{42}, ""},
                {CommRequest{99}, ""},
                {CommRequest{102}, ""},
                {CommRequest{200}, ""},
                {CommRequest{211}, ""},
                {CommRequest{100000}, ""}};
    MacroCmdText = QStringLiteral("*idn?");
    for (const auto &r : rows) {
        SCOPED_TRACE(WParam(r.code));
        LinkCommands.Clear();
        const int lines = LogLines().size();
        Request(r.code);
        EXPECT_EQ(Queue(), r.queued);
        EXPECT_EQ(LogLines().size(), lines);
    }
    EXPECT_TRUE(MainGot(MainNotify::Connected).empty());
    EXPECT_TRUE(MainGot(MainNotify::Disconnected).empty());
}

TEST_F(VcommTest, CounterRequestsWaitForTheThreadToApplyThem)
{
    int secs = -1;
    Request(CommRequest::ResetTotals);
    EXPECT_TRUE(TakeTotalsReset());
    EXPECT_FALSE(TakeTotalsReset());

    Request(CommRequest::ResetProgramSeconds);
    ASSERT_TRUE(TakeProgramSeconds(secs));
    EXPECT_EQ(secs, 0);
    EXPECT_FALSE(TakeProgramSeconds(secs));

    Request(CommRequest::SetProgramSeconds, (LParam(1) << 32) + 3600); // only the low 32 bits count
    ASSERT_TRUE(TakeProgramSeconds(secs));
    EXPECT_EQ(secs, 3600);

    // A request made while the thread has not yet applied an earlier one replaces it.
    Request(CommRequest::ResetProgramSeconds);
    Request(CommRequest::SetProgramSeconds, 77);
    ASSERT_TRUE(TakeProgramSeconds(secs));
    EXPECT_EQ(secs, 77);
}

TEST_F(VcommTest, RequestTwoUnchecksDetailedLoggingOnly)
{
    CommForm(*w)->logingmi->setChecked(true);
    Request(CommRequest::UncheckLogging);
    EXPECT_FALSE(CommForm(*w)->logingmi->isChecked());
    EXPECT_EQ(Queue(), "");
}

TEST_F(VcommTest, SetpointLineOnlyWhileConnectedAndCountdownOnlyWithoutAutoMeasuring)
{
    VoltSetpoint = 5.0;
    CurrSetpoint = 1.0;
    OutputCmd = 1;
    const int lines = LogLines().size();
    Request(CommRequest::SendSetpoints);
    EXPECT_EQ(Queue(), "");
    EXPECT_EQ(LogLines().size(), lines);

    Connected = true;
    Request(CommRequest::SendSetpoints);
    EXPECT_EQ(Queue(), "setpoints volt 5.000;curr 1.000;output 1");
    ASSERT_EQ(LogLines().size(), lines + 1);
    EXPECT_TRUE(LogLines().last().contains(Stamped));
    EXPECT_TRUE(LogLines().last().endsWith(" SEND> volt 5.000;curr 1.000;output 1"));
    EXPECT_TRUE(MainGot(MainNotify::MeasureCountdown).empty());

    CommForm(*w)->measautomn->trigger(); // automatic measuring off
    OutputCmd = 0;
    Request(CommRequest::SendSetpoints);
    EXPECT_EQ(Queue(), "setpoints volt 5.000;curr 1.000;output 0"); // the latest line wins
    const auto countdown = MainGot(MainNotify::MeasureCountdown);
    ASSERT_EQ(countdown.size(), 1u);
    EXPECT_EQ(countdown[0].lParam, 1);
}

// A single measurement waits behind the line it is to show; a newer line takes the waiting
// line's place, ahead of the measurement. What waits ends with the connection.
TEST_F(VcommTest, SingleMeasurementWaitsBehindTheLineAndEndsWithTheConnection)
{
    Connected = true;
    CommForm(*w)->measautomn->trigger();
    ASSERT_TRUE(MeasPaused);
    VoltSetpoint = 3.0;
    CurrSetpoint = 0.5;
    Request(CommRequest::SendSetpoints);
    Request(CommRequest::MeasureOnce); // the countdown ended before the thread took the line
    Request(CommRequest::MeasureOnce); // and the output switch asked for one more
    EXPECT_EQ(Queue(), "setpoints volt 3.000;curr 0.500;output 0|measure");
    VoltSetpoint = 7.0;
    Request(CommRequest::SendSetpoints);
    EXPECT_EQ(Queue(), "setpoints volt 7.000;curr 0.500;output 0|measure");
    EXPECT_EQ(TakeLikeThread(), tcSetpoints);
    EXPECT_EQ(TakeLikeThread(), tcMeasure);
    EXPECT_EQ(TakeLikeThread(), tcNone); // one measurement, not two

    Request(CommRequest::SendSetpoints);
    Request(CommRequest::MeasureOnce);
    w->disconnectbClick();
    EXPECT_EQ(Queue(), "");
}

// Enter in the command box sends what it holds, also while the Send button is disabled. The keys
// go where a person's go: to the widget that has the focus once the box is clicked or reached by
// Tab, which is the box itself (it hands them on to its inner edit).
TEST_F(VcommTest, ManualCommandsGoVerbatimIntoTheQueueAlsoWhileDisconnected)
{
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
    ASSERT_FALSE(CommForm(*w)->sendb->isEnabled());
    QComboBox *box = CommForm(*w)->ScpiCmdCB;
    const QString odd = QStringLiteral("volt 1;;curr\t2 ?\u00e4 <b>x</b> \\n");
    const struct {
        const char *how;
        QString text;
        Qt::Key enter;
        Qt::KeyboardModifiers mods;
    } rows[] = {
        {"clicked, Return", QStringLiteral("SYST:ERR?"), Qt::Key_Return, Qt::NoModifier},
        {"reached by Tab, keypad Enter", QStringLiteral("SYST:BEEP"), Qt::Key_Enter,
         Qt::KeypadModifier},
        {"clicked, Return, odd text", odd, Qt::Key_Return, Qt::NoModifier},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.how);
        CommForm(*w)->LogMemo->setFocus();
        if (QByteArray(r.how).startsWith("clicked")) {
            // The click lands on whatever part of the box lies under the pointer.
            const QPoint at = box->rect().center() - QPoint(box->width() / 4, 0);
            QWidget *under = box->childAt(at);
            QTest::mouseClick(under ? under : box, Qt::LeftButton, {},
                              under ? under->mapFrom(box, at) : at);
        } else {
            CommForm(*w)->porte->setFocus();
            for (int i = 0; i < 10 && QApplication::focusWidget() != box; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->setEditText(QString());
        if (r.text.contains(u'\t'))
            box->setEditText(r.text); // pasted: a typed Tab moves the focus on
        else
            QTest::keyClicks(box, r.text);
        ASSERT_EQ(box->currentText(), r.text);
        const int lines = LogLines().size();
        QTest::keyClick(box, r.enter, r.mods);
        EXPECT_EQ(Queue(), "query " + r.text.toStdString()); // the newest alone while disconnected
        ASSERT_EQ(LogLines().size(), lines + 1);
        EXPECT_TRUE(LogLines().last().contains(Stamped));
        EXPECT_TRUE(LogLines().last().endsWith(" SEND> " + r.text));
    }
    EXPECT_EQ(box->count(), 42); // typed texts do not join the presets
    // Other keys only type.
    const int lines = LogLines().size();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(LogLines().size(), lines);
}

// Pausing the measurements queues nothing: what waits is still sent. The other items queue their
// command behind what waits.
TEST_F(VcommTest, OptionItemsQueueTheirCommands)
{
    Connected = true;
    VoltSetpoint = 1.0;
    CurrSetpoint = 0.1;
    Request(CommRequest::SendSetpoints);
    CommForm(*w)->measautomn->trigger();
    EXPECT_TRUE(MeasPaused);
    CommForm(*w)->measautomn->trigger();
    EXPECT_FALSE(MeasPaused);
    CommForm(*w)->logingmi->trigger();
    CommForm(*w)->logingmi->trigger();
    CommForm(*w)->getdata->trigger();
    const int lines = LogLines().size();
    EXPECT_TRUE(w->QueueCommandList(QStringLiteral("func:res\nres:rang:auto 1")));
    EXPECT_EQ(Queue(), "setpoints volt 1.000;curr 0.100;output 0|log-on|log-off|read|"
                       "list func:res\nres:rang:auto 1");
    EXPECT_EQ(LogLines().size(), lines);
}

// While a connection runs, a command list never replaces a command that the thread has not taken:
// it waits behind it, and lists reach the thread in the order they came. A list stands ahead of
// the readings until a reading taken after it is published. A bounded number wait; the next one
// is refused, and the log says so. What waits ends with the connection.
TEST_F(VcommTest, CommandListsWaitTheirTurnBehindAnUntakenCommand)
{
    Connected = true;
    VoltSetpoint = 3.0;
    CurrSetpoint = 0.5;
    Request(CommRequest::SendSetpoints);
    EXPECT_TRUE(w->QueueCommandList(QStringLiteral("func:res")));
    EXPECT_TRUE(w->QueueCommandList(QStringLiteral("res:rang 200")));
    EXPECT_EQ(Queue(), "setpoints volt 3.000;curr 0.500;output 0|list func:res|list res:rang 200");
    EXPECT_TRUE(w->CommandListWaiting());
    EXPECT_EQ(TakeLikeThread(), tcSetpoints);
    EXPECT_EQ(TakeLikeThread(), tcCmdList);
    PsuReadingNo.fetch_add(1); // a reading between the lists: the second is still to come
    EXPECT_TRUE(w->CommandListWaiting());
    EXPECT_EQ(TakeLikeThread(), tcCmdList);
    EXPECT_TRUE(w->CommandListWaiting()); // sent, but no reading taken after it yet
    PsuReadingNo.fetch_add(1);
    EXPECT_FALSE(w->CommandListWaiting());

    for (int i = 0; i < Tpsucomf::MaxWaitingLists; ++i)
        EXPECT_TRUE(w->QueueCommandList(QStringLiteral("list %1").arg(i))) << i;
    const int lines = LogLines().size();
    EXPECT_FALSE(w->QueueCommandList(QStringLiteral("one too many")));
    ASSERT_EQ(LogLines().size(), lines + 1);
    EXPECT_TRUE(LogLines().last().contains("Not sent")) << LogLines().last().toStdString();
    EXPECT_EQ(TakeLikeThread(), tcCmdList); // one taken: room for one more
    EXPECT_TRUE(w->QueueCommandList(QStringLiteral("one more")));

    w->disconnectbClick();
    Connected = false; // the loop ended
    EXPECT_EQ(Queue(), "");
    EXPECT_FALSE(w->CommandListWaiting());
    EXPECT_TRUE(w->QueueCommandList(QStringLiteral("func:cap")));
    EXPECT_EQ(Queue(), "list func:cap");
}

TEST_F(VcommTest, LogOpensWithTheSerialPorts)
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    EXPECT_EQ(CommForm(*w)->LogMemo->toPlainText(), names.join(','));
    w->AddLogLine(QStringLiteral("first"));
    EXPECT_TRUE(LogLines().last().endsWith(" first"));
}

TEST_F(VcommTest, LogSettlesAt701LinesAndAMultiLineEntryDropsAsManyAsItAdds)
{
    w->show();
    CommForm(*w)->clearlogmn->trigger();
    for (int i = 0; i < 800; ++i)
        w->AddLogLine(QStringLiteral("e%1").arg(i));
    QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 701);
    EXPECT_TRUE(lines.first().endsWith(" e99"));
    EXPECT_TRUE(lines.last().endsWith(" e799"));
    for (const QString &l : lines)
        ASSERT_TRUE(l.contains(Stamped)) << l.toStdString();

    PendingLog =
        QStringLiteral("Connection error:2\r\nNo such file or directory. Connection closed!");
    Request(CommRequest::AddPendingLog);
    EXPECT_TRUE(PendingLog.isEmpty());
    w->AddLogLine(QStringLiteral("x\ry\n\rz"));
    lines = LogLines();
    ASSERT_EQ(lines.size(), 701); // bounded, however many lines an entry holds
    EXPECT_TRUE(lines[lines.size() - 5].endsWith(" Connection error:2"));
    EXPECT_EQ(lines[lines.size() - 4], "No such file or directory. Connection closed!");
    EXPECT_TRUE(lines[lines.size() - 3].contains(Stamped));
    EXPECT_EQ(lines[lines.size() - 2], "y");
    EXPECT_EQ(lines[lines.size() - 1], "z");
    EXPECT_TRUE(lines.first().endsWith(" e104"));

    QScrollBar *bar = CommForm(*w)->LogMemo->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(CommForm(*w)->LogMemo->document()->isUndoAvailable());
}

TEST_F(VcommTest, LogIsClearedByItsMenuItemAndByDoubleClick)
{
    w->show();
    w->AddLogLine(QStringLiteral("a"));
    CommForm(*w)->clearlogmn->trigger();
    EXPECT_TRUE(LogLines().isEmpty());
    w->AddLogLine(QStringLiteral("b"));
    ASSERT_EQ(LogLines().size(), 1);
    QTest::mouseDClick(CommForm(*w)->LogMemo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(VcommTest, DisconnectWithoutAThreadCanBeRepeated)
{
    Request(CommRequest::Disconnect);
    EXPECT_EQ(ApplicationTitle(), "JUX power supply controller");
    TitleOption = QStringLiteral("Bench");
    Request(CommRequest::Disconnect);
    EXPECT_EQ(ApplicationTitle(), "Bench Disconnected");
    const auto notes = MainGot(MainNotify::Disconnected);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].lParam, 2);
    EXPECT_EQ(notes[1].lParam, 2);
    EXPECT_TRUE(CommForm(*w)->connectb->isEnabled());
    EXPECT_FALSE(CommForm(*w)->sendb->isEnabled());
}

TEST_F(VcommTest, FormShapeMatchesTheLayout)
{
    EXPECT_EQ(w->windowTitle(), "PSU  Communication");
    EXPECT_EQ(w->size(), QSize(516, 531));
    EXPECT_EQ(w->minimumSize(), QSize(516, 516));
    EXPECT_EQ(CommForm(*w)->hoste->text(), "COM1");
    EXPECT_EQ(CommForm(*w)->porte->text(), "115200");
    EXPECT_EQ(CommForm(*w)->ScpiCmdCB->currentText(), "*IDN?");
    EXPECT_EQ(CommForm(*w)->ScpiCmdCB->itemText(41), "volt:dc:range:null 0");
    EXPECT_EQ(CommForm(*w)->ScpiCmdCB->maxVisibleItems(), 15);
    EXPECT_NE(CommForm(*w)->ScpiCmdCB->completer(), nullptr);
    EXPECT_TRUE(CommForm(*w)->connectb->isEnabled());
    EXPECT_FALSE(CommForm(*w)->disconnectb->isEnabled());
    EXPECT_FALSE(CommForm(*w)->sendb->isEnabled());
    EXPECT_TRUE(CommForm(*w)->measautomn->isChecked());
    EXPECT_FALSE(CommForm(*w)->logingmi->isChecked());
    EXPECT_EQ(CommForm(*w)->compc->tabText(1), "Adjustment");
    // The log in the layout's monospace family until a configuration names another.
    EXPECT_EQ(CommForm(*w)->LogMemo->font().family(), "Lucida Console");
    EXPECT_EQ(CommForm(*w)->LogMemo->font().pixelSize(), 11);
    EXPECT_FALSE(MeasPaused);
    EXPECT_NE(hCommWnd.load(), 0);
    const WndHandle h = hCommWnd;
    w.reset();
    psucomf = nullptr;
    EXPECT_EQ(hCommWnd.load(), 0);
    EXPECT_FALSE(IsWindowHandle(h));
}

} // namespace
