// The U/I curve grid: rows, cell editing, labels, colours and the step applied by hand.
#include "curvefixture.h"

#include <QLineEdit>

namespace {

using CurveGrid = CurveTest;

TEST_F(CurveGrid, DesignRowsHoldAnEmptyProgram)
{
    EXPECT_EQ(ui->vacurvesg->rowCount(), 6);
    EXPECT_EQ(Column(0), "1|2|3|4|5|6");
    EXPECT_EQ(Column(2), "0s|0s|0s|0s|0s|0s");
    EXPECT_EQ(Column(3), "0.000|0.000|0.000|0.000|0.000|0.000");
    EXPECT_EQ(ui->vacurvesg->horizontalHeaderItem(3)->text(), " V");
}

// The Duration cells show every unit a duration has, and the Runtime cells their texts, whole.
TEST_F(CurveGrid, ColumnsHoldTheirLongestTexts)
{
    QTableWidget *g = ui->vacurvesg;
    const int margins = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
    const struct {
        int col;
        const char *text;
    } texts[] = {{2, "1h 30m 15s"}, {2, "23h 59m 59s"}, {2, "6d 23h 59m 59s"},
                 {1, "1w 1d 1h"},   {1, "23h 59m"},     {1, "Waiting"}};
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_LE(g->fontMetrics().horizontalAdvance(t.text) + margins, g->columnWidth(t.col));
    }
}

// Insert and Delete move the table's steps with the rows: a program started after the edit runs
// the steps the grid shows.
TEST_F(CurveGrid, RowsAndTheTableMoveTogether)
{
    SetGrid({{"1", "1", "0.1"},
             {"2", "2", "0.2"},
             {"3", "3", "0.3"},
             {"4", "4", "0.4"},
             {"5", "5", "0.5"},
             {"6", "6", "0.6"}});
    ui->vacurvesg->setCurrentCell(2, 2);
    QTest::mouseClick(ui->insertva, Qt::LeftButton);
    EXPECT_EQ(Column(0), " 1| 2| 3| 4| 5| 6| 7");
    EXPECT_EQ(Column(2), "1|2||3|4|5|6");
    EXPECT_EQ(CurveTab[3].Duration, 0);
    EXPECT_EQ(CurveTab[3].Volt, 0.0);
    EXPECT_EQ(CurveTab[4].Duration, 3);
    EXPECT_EQ(CurveTab[7].Volt, 6.0);

    QTest::mouseClick(ui->deleteva, Qt::LeftButton); // the empty row
    EXPECT_EQ(CurveTab[3].Duration, 3);
    ui->vacurvesg->setCurrentCell(0, 2);
    QTest::mouseClick(ui->deleteva, Qt::LeftButton);
    EXPECT_EQ(Column(2), "2|3|4|5|6");
    EXPECT_EQ(CurveTab[1].Duration, 2);
    EXPECT_EQ(CurveTab[5].Volt, 6.0);
    w->EvaluateCurve();
    EXPECT_EQ(Column(3), "2.000|3.000|4.000|5.000|6.000");

    // Append gives an empty step, whatever the table held past the last row before.
    CurveTab[6] = {-0.001, -0.001, -1, 0};
    QTest::mouseClick(ui->appendva, Qt::LeftButton);
    EXPECT_EQ(Cell(0, 6), " 6");
    EXPECT_EQ(CurveTab[6].Volt, 0.0);
}

TEST_F(CurveGrid, RowCountLimits)
{
    SetGrid({{"1", "1", "1"}});
    QTest::mouseClick(ui->deleteva, Qt::LeftButton);
    EXPECT_EQ(ui->vacurvesg->rowCount(), 0);
    QTest::mouseClick(ui->deleteva, Qt::LeftButton);
    EXPECT_EQ(ui->vacurvesg->rowCount(), 0);

    ui->vacurvesg->setRowCount(MaxCurveSteps);
    SetCell(0, 999, "x"); // Append and Insert renumber also when the grid is full
    QTest::mouseClick(ui->appendva, Qt::LeftButton);
    EXPECT_EQ(ui->vacurvesg->rowCount(), 999);
    EXPECT_EQ(Cell(0, 999), " 999");
    ui->vacurvesg->setCurrentCell(0, 2);
    SetCell(0, 1, "x");
    QTest::mouseClick(ui->insertva, Qt::LeftButton);
    EXPECT_EQ(ui->vacurvesg->rowCount(), 999);
    EXPECT_EQ(Cell(0, 1), " 1");
}

class CurveEditing : public CurveTest
{
protected:
    // Types into a cell's editor as the operator does, and presses Enter.
    void TypeInto(int col, int row, const QString &keys)
    {
        ui->vacurvesg->setFocus();
        ui->vacurvesg->setCurrentCell(row - 1, col);
        ui->vacurvesg->editItem(ui->vacurvesg->item(row - 1, col));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, keys);
        typed = editor->text();
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text back queued
    }
    QString typed;
};

TEST_F(CurveEditing, CellsAreTakenIntoTheTable)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "2", "0.2"}});
    const struct {
        int col;
        const char *keys;
        const char *typed; // what the key filter let through
        const char *cell;  // after the edit
    } edits[] = {
        {3, "2,5x", "2.5", "2.500"},     {4, "abc", "", "0.100"}, {4, "1e-3", "1e-3", "0.001"},
        {2, "1h30m", "1h30m", "1h 30m"}, {2, "h", "h", "0s"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.keys);
        TypeInto(e.col, 1, e.keys);
        EXPECT_EQ(typed, e.typed);
        EXPECT_EQ(Cell(e.col, 1), e.cell);
    }
    EXPECT_EQ(CurveTab[1].Volt, 2.5);
    EXPECT_EQ(CurveTab[1].Ampere, 0.001);
    EXPECT_EQ(CurveTab[1].Duration, -3); // "h" cannot be read: an instant step
    TypeInto(2, 1, "1h30m");
    EXPECT_EQ(CurveTab[1].Duration, 5400);
    EXPECT_EQ(ui->tottimel->text(), "1h 30m");

    // While the program runs an edit changes nothing, and the cell shows the step again at once.
    ProgramRunning = true;
    TypeInto(3, 2, "7");
    EXPECT_EQ(typed, "7");
    EXPECT_EQ(Cell(3, 2), "2.000");
    EXPECT_EQ(CurveTab[2].Volt, 2.0);
    TypeInto(2, 2, "1h");
    EXPECT_EQ(Cell(2, 2), "20s");
    EXPECT_EQ(CurveTab[2].Duration, 20);
}

// A V or A cell whose text is no number is refused as a setpoint is: the step keeps its value,
// the cell shows it again and the status bar says why. A key held with Alt types nothing into
// the cell, and a duration keeps every unit it was typed with.
TEST_F(CurveEditing, TextThatIsNoNumberIsRefusedAndTheStepKeepsItsValue)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "2", "0.25"}});
    const struct {
        int col, row;
        const char *keys;
        const char *cell;
        const char *status;
    } refused[] = {
        {3, 2, "1.2.3", "2.000", " \"1.2.3\" is not a number: the voltage of step 2 stays 2.000 V"},
        {4, 1, "-", "0.100", " \"-\" is not a number: the current of step 1 stays 0.100 A"},
        {3, 1, "e", "1.000", " \"e\" is not a number: the voltage of step 1 stays 1.000 V"},
        {4, 2, "", "0.250", " \"\" is not a number: the current of step 2 stays 0.250 A"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.keys);
        TypeInto(r.col, r.row, r.keys);
        EXPECT_EQ(Cell(r.col, r.row), r.cell);
        EXPECT_EQ(ui->frontstb->currentMessage(), r.status);
    }
    EXPECT_EQ(CurveTab[1].Volt, 1.0);
    EXPECT_EQ(CurveTab[1].Ampere, 0.1);
    EXPECT_EQ(CurveTab[2].Volt, 2.0);
    EXPECT_EQ(CurveTab[2].Ampere, 0.25);

    ui->vacurvesg->setFocus();
    ui->vacurvesg->setCurrentCell(1, 3);
    QTest::keyClick(ui->vacurvesg, Qt::Key_7);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(editor->text(), "7");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(3, 2), "7.000");
    EXPECT_EQ(CurveTab[2].Volt, 7.0);

    TypeInto(2, 2, "1h 30m 15s");
    EXPECT_EQ(Cell(2, 2), "1h 30m 15s");
    EXPECT_EQ(CurveTab[2].Duration, 5415);
    ASSERT_TRUE(w->GridToCurve());
    EXPECT_EQ(CurveTab[2].Duration, 5415);
}

// Durations that nobody edited keep every second through the read-back of the grid, also those
// below 1 s that all show as "0s".
TEST_F(CurveGrid, ReadBackKeepsEveryDuration)
{
    const int durations[] = {3661, 3601, 86399, 694861, 5415, 59, -1, -3, 0, 2147483647};
    ui->vacurvesg->setRowCount(int(std::size(durations)));
    for (int i = 1; i <= int(std::size(durations)); ++i)
        CurveTab[i] = {1.0, 0.1, durations[i - 1], 0};
    w->EvaluateCurve();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(w->GridToCurve());
        for (int i = 1; i <= int(std::size(durations)); ++i) {
            SCOPED_TRACE(durations[i - 1]);
            EXPECT_EQ(CurveTab[i].Duration, durations[i - 1]);
        }
    }
}

TEST_F(CurveGrid, SelectingACellShowsItsStep)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "2", "0.25"}, {"30", "3", "0.3"}});
    ui->vacurvesg->setCurrentCell(2, 2);
    EXPECT_EQ(ui->vacurla->text(), "30s");
    EXPECT_EQ(ui->restimel->text(), "1m 0s");
    ui->vacurvesg->setCurrentCell(1, 4);
    EXPECT_EQ(ui->vacurla->text(), " 0.250");
    EXPECT_EQ(ui->restimel->text(), "0m 30s");
    ui->vacurvesg->setCurrentCell(0, 1); // Runtime: the label keeps its text
    EXPECT_EQ(ui->vacurla->text(), " 0.250");
    EXPECT_EQ(ui->restimel->text(), "0m 10s");
}

TEST_F(CurveGrid, RowsBeforeTheCurrentStepAreGreyAndItIsGreen)
{
    CurrentStep = 3;
    const QColor grey(128, 128, 128), green(0, 128, 0);
    EXPECT_EQ(w->vacurvesgPrepareCanvas(1, 1), grey);
    EXPECT_EQ(w->vacurvesgPrepareCanvas(4, 2), grey);
    EXPECT_EQ(w->vacurvesgPrepareCanvas(2, 3), green);
    EXPECT_FALSE(w->vacurvesgPrepareCanvas(0, 1).isValid());
    EXPECT_FALSE(w->vacurvesgPrepareCanvas(2, 4).isValid());
    CurrentStep = 0;
    EXPECT_FALSE(w->vacurvesgPrepareCanvas(2, 1).isValid());
}

class CurveDoubleClick : public CurveTest
{
protected:
    void DoubleClick(int col, int row, Qt::KeyboardModifiers mods)
    {
        QTableWidget *g = ui->vacurvesg;
        const QPoint at = g->visualItemRect(g->item(row - 1, col)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, mods, at);
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != g)
            QTest::keyClick(editor, Qt::Key_Escape);
    }
};

TEST_F(CurveDoubleClick, RefusalsAreExplained)
{
    SetGrid({{"10", "1", "0.1"}});
    const struct {
        bool running;
        bool connected;
        Qt::KeyboardModifiers mods;
        int col;
        const char *status;
    } cases[] = {
        {true, true, Qt::ShiftModifier, 1, " Disabled while program running..."},
        {false, false, Qt::ShiftModifier, 1, " Not Connected! "},
        {false, true, Qt::NoModifier, 1, " What about [Shift]? "},
        {false, true, Qt::ShiftModifier, 3, "unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        ProgramRunning = c.running;
        SetConnectionState(*w, c.connected ? TConnectionState::Running
                                           : TConnectionState::Disconnected);
        ui->frontstb->showMessage("unchanged");
        DoubleClick(c.col, 1, c.mods);
        EXPECT_EQ(ui->frontstb->currentMessage(), c.status);
    }
    EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), 0);
}

// The values sent come from the table; the status names the cells as shown.
TEST_F(CurveDoubleClick, ShiftDoubleClickOnRuntimeAppliesTheStep)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "5.05", "0.123"}});
    SetCell(3, 2, "9.9"); // not yet validated
    SetConnectionState(*w, TConnectionState::Running);
    DoubleClick(1, 2, Qt::ShiftModifier);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 5.05);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 0.123);
    EXPECT_EQ(ui->voltsb->value(), 50);
    EXPECT_EQ(ui->ampssb->value(), 12);
    EXPECT_EQ(ui->volted->text(), "5.050");
    EXPECT_EQ(ui->amped->text(), "0.123");
    EXPECT_EQ(VoltSetpoint, 5.05); // the scroll bars' moves did not round it
    EXPECT_EQ(ui->frontstb->currentMessage(), " Setting 9.9 V and 0.123 A ...");

    // Held to the model's range (30 V, 5 A) as a typed setpoint is.
    SetGrid({{"10", "40", "9"}});
    DoubleClick(1, 1, Qt::ShiftModifier);
    ASSERT_EQ(comm->Count(CommRequest::SendSetpoints), 2);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 30.0);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 5.0);
}

} // namespace
