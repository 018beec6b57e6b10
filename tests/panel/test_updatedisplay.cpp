// The display update on the real main window (offscreen): what one reading does to the
// readouts, bars, indicators, output controls, statistics grid and title.
#include "frontfixture.h"

#include "app/commonvars.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "platform/apptitle.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QCoreApplication>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class UpdateDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetToBenchSupply();
        ClearStatRequest = false;
        w = std::make_unique<TJUXfrontF>();
        w->show();
        QCoreApplication::processEvents();
        ui = FrontForm(*w);
        // Requests to the communication window land here.
        commSink = std::make_unique<MessageSink>(
            w.get(), [this](const WinMsg &m) { commRequests.push_back(m.code<CommRequest>()); });
        hCommWnd = commSink->handle();
    }
    void TearDown() override
    {
        hCommWnd = 0;
        commSink.reset();
        w.reset();
    }

    static void SetReading(double v, double i, std::uint32_t status)
    {
        PsuVolt = v;
        PsuCurr = i;
        PsuCurrFilt = i;
        PsuStatusWord = status;
        DmmValue = 0;
    }
    QString Cell(int row, int col) const
    {
        const QTableWidgetItem *item = ui->StatSG->item(row, col);
        return item ? item->text() : QString();
    }
    QColor TextColor(const QWidget *x) const { return x->palette().color(QPalette::WindowText); }
    const QColor Red{255, 0, 0};
    const QColor BarColor{0x80, 0x00, 0xFF}; // the bars' purple

    std::unique_ptr<TJUXfrontF> w;
    Ui::TJUXfrontF *ui = nullptr;
    std::unique_ptr<MessageSink> commSink;
    std::vector<CommRequest> commRequests;
};

TEST_F(UpdateDisplayTest, FullUpdateWritesReadoutsQuickOneOnlyCounts)
{
    SetReading(12.5, 1.25, 0x40);
    DrawMs = 3.456;
    w->UpdateDisplay(true, 85);
    EXPECT_EQ(ui->statv->text(), "12.500V");
    EXPECT_EQ(ui->stata->text(), " 1.250A");
    EXPECT_EQ(ui->statp->text(), "15.625W");
    EXPECT_EQ(ui->statr->text(), QString::fromUtf8("10.000\u03A9"));
    EXPECT_EQ(ui->voltbarp->width(), 87); // trunc(12.5 / 30 * 207) + 1
    EXPECT_EQ(ui->ampbarp->width(), 52);  // trunc(1.25 / 5 * 207) + 1
    EXPECT_EQ(ui->wattbarp->width(), 22); // trunc(15.625 / 150 * 207) + 1
    EXPECT_EQ(ui->psustatusl->text(), "40 HEX;    85  3.46 ms ");
    DrawMs = 0;
    const std::int64_t counted = DisplayStats.StatCount;

    SetReading(20.0, 2.0, 0x40);
    w->UpdateDisplay(false, 999);
    EXPECT_EQ(ui->statv->text(), "12.500V"); // texts wait for the next full update
    EXPECT_EQ(DisplayStats.StatCount, counted + 1);
    EXPECT_EQ(ui->spointsl->text(), QString::number(counted + 1));
    EXPECT_EQ(ui->voltbarp->width(), 139); // bars follow every update
    EXPECT_EQ(LastCycleMs, 999);
    EXPECT_FALSE(DisplayBusy);
}

TEST_F(UpdateDisplayTest, InvalidReadingIsPassedOverWhole)
{
    SetReading(5.0, 1.0, 0x40);
    w->UpdateDisplay(true, 10);
    const QString volts = ui->statv->text();
    const std::int64_t counted = DisplayStats.StatCount;
    const int bar = ui->voltbarp->width();
    for (auto [v, i] :
         {std::pair{InvalidReading, 1.0}, std::pair{7.0, InvalidReading}, std::pair{-1e9, -1e9}}) {
        SCOPED_TRACE(testing::Message() << v << " V " << i << " A");
        SetReading(v, i, 0x203);
        w->UpdateDisplay(true, 20);
        EXPECT_EQ(ui->statv->text(), volts);
        EXPECT_EQ(DisplayStats.StatCount, counted);
        EXPECT_EQ(ui->voltbarp->width(), bar);
        EXPECT_EQ(ui->statuslabel->text(), "");
        EXPECT_FALSE(DisplayBusy);
    }
    SetReading(6.0, 1.0, 0x40); // and the next valid one updates normally
    w->UpdateDisplay(true, 10);
    EXPECT_EQ(ui->statv->text(), " 6.000V");
}

TEST_F(UpdateDisplayTest, NoUpdateInsideAnother)
{
    SetReading(5.0, 1.0, 0x40);
    w->UpdateDisplay(true, 10);
    const std::int64_t counted = DisplayStats.StatCount;
    DisplayBusy = true;
    SetReading(8.0, 1.0, 0x40);
    w->UpdateDisplay(true, 10);
    EXPECT_EQ(DisplayStats.StatCount, counted);
    EXPECT_EQ(ui->statv->text(), " 5.000V");
    DisplayBusy = false;
}

TEST_F(UpdateDisplayTest, StatusWordDrivesIndicators)
{
    // The current field has the focus (Alt+A), the voltage field not.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
    QTest::keyClick(w.get(), Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(w->AmpFieldColor(), clDefault);
    ASSERT_EQ(w->VoltFieldColor(), 0);
    SetReading(5.0, 1.0, 0x203);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(ui->statuslabel->text(), " TEMP ERROR");
    EXPECT_TRUE(ui->vliml->isVisible());
    EXPECT_TRUE(ui->aliml->isVisible());
    EXPECT_EQ(ui->volted->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(ui->amped->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(TextColor(ui->statp), Red);
    EXPECT_EQ(TextColor(ui->statv), BarColor);

    SetReading(5.0, 1.0, 0xC00);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(ui->statuslabel->text(), "");
    EXPECT_FALSE(ui->vliml->isVisible());
    EXPECT_FALSE(ui->aliml->isVisible());
    // Back to the fields' own colours: black while unfocused, the system's own with focus.
    EXPECT_EQ(ui->volted->palette().color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_EQ(ui->amped->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(TextColor(ui->statv), Red);
    EXPECT_EQ(TextColor(ui->stata), Red);
    EXPECT_EQ(TextColor(ui->statp), BarColor);
}

TEST_F(UpdateDisplayTest, OutputControlsFollowTheSupplyOnlyWhenTheWordChanges)
{
    ASSERT_EQ(w->OutputOnColor(), 0x00FF00);
    LastStatusBits = StatusBitsUnknown;
    SetReading(5.0, 1.0, 0x40);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(ui->OutputMN->text(), "&OUTPUT !");
    EXPECT_TRUE(OutputRequest);
    EXPECT_EQ(ui->Output->frameShadow(), QFrame::Raised);
    EXPECT_EQ(ui->Output->palette().color(QPalette::Window), QColor(0, 255, 0));

    SetReading(5.0, 1.0, 0x00);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(ui->OutputMN->text(), "&output");
    EXPECT_FALSE(OutputRequest);
    EXPECT_EQ(ui->Output->frameShadow(), QFrame::Sunken);

    OutputRequest = true; // the operator's request stands while the supply's word stays
    w->UpdateDisplay(false, 0);
    EXPECT_TRUE(OutputRequest);
    LastStatusBits = StatusBitsUnknown;
    w->UpdateDisplay(false, 0);
    EXPECT_FALSE(OutputRequest);
}

TEST_F(UpdateDisplayTest, StatisticsGridResetAndPause)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    w->clearstatmnClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(commRequests, std::vector<CommRequest>{CommRequest::ResetTotals});
    for (double v : {10.0, 12.0, 14.0}) {
        SetReading(v, 0.5, 0x40);
        w->UpdateDisplay(false, 0);
    }
    EXPECT_EQ(Cell(StatRowVolt, StatColMean), "12.000 ");
    EXPECT_EQ(Cell(StatRowVolt, StatColMin), "10.000 ");
    EXPECT_EQ(Cell(StatRowVolt, StatColMax), "14.000 ");
    EXPECT_EQ(Cell(StatRowVolt, StatColPkPk), " 4.000 ");
    EXPECT_EQ(Cell(StatRowPower, StatColMax), " 7.000 ");
    EXPECT_EQ(Cell(StatRowEnergy, 0), "Energy Wh");
    EXPECT_EQ(StatMax1, 14.0); // the graph's scale sees the extremes

    // Reset, then pause before anything is counted: the old mean must not stand.
    w->sruntimeDblClick();
    w->spointslClick();
    SetReading(3.0, 0.0, 0x40);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(Cell(StatRowVolt, StatColMean), "");
    EXPECT_EQ(Cell(StatRowCurr, StatColMean), "");
    EXPECT_EQ(ui->spointsl->text(), "0 Points. Paused!");
    EXPECT_EQ(DisplayStats.StatCount, 0);

    // Counting again with no current at all: a mean of 0, not the mean from before.
    w->spointslClick();
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(Cell(StatRowCurr, StatColMean), " 0.000 ");
    EXPECT_EQ(Cell(StatRowVolt, StatColMean), " 3.000 ");
    EXPECT_EQ(ui->spointsl->text(), "1");
}

// The resistance row holds only valid resistances: updates without a load to measure, before
// the first valid one or after it, move neither its mean nor its extremes.
TEST_F(UpdateDisplayTest, ResistanceStatisticsHoldOnlyValidResistances)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    w->clearstatmnClick();
    const struct {
        double volt, curr;
        int updates;
    } readings[] = {
        {10.0, 0.004, 3}, {10.0, 1.0, 4}, {10.0, 0.004, 2}, {12.0, 1.0, 1}, {0.0, 0.0, 5}};
    for (const auto &r : readings) {
        SetReading(r.volt, r.curr, 0x40);
        for (int k = 0; k < r.updates; ++k)
            w->UpdateDisplay(false, 0);
    }
    EXPECT_EQ(DisplayStats.StatCount, 15);
    EXPECT_EQ(Cell(StatRowRes, StatColMin).toStdString(), "10.000 ");
    EXPECT_EQ(Cell(StatRowRes, StatColMax).toStdString(), "12.000 ");
    EXPECT_EQ(Cell(StatRowRes, StatColMean).toStdString(), "10.400 "); // (4 x 10 + 12) / 5

    // With the output off the readout shows that mean.
    SetReading(0.0, 0.0, 0x00);
    w->UpdateDisplay(true, 0);
    EXPECT_EQ(ui->statr->text().toStdString(), "10.400\u03A9");
    EXPECT_EQ(Cell(StatRowRes, StatColMean).toStdString(), "10.400 ");
}

// "Clear Statistic" with no valid resistance yet (output off, open load): the resistance row
// stays empty, rather than showing the reset's extremes, until a valid resistance comes. A row
// with nothing counted at all (the statistics paused) is empty too.
TEST_F(UpdateDisplayTest, RowWithNothingCountedIsEmpty)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    const auto rowTexts = [&](int row) {
        QStringList t;
        for (int col = StatColMin; col <= StatColPkPk; ++col)
            t << Cell(row, col);
        return t.join('|').toStdString();
    };
    SetReading(0.0, 0.0, 0x00);
    w->UpdateDisplay(true, 0);
    ui->clearstatmn->trigger();
    for (int k = 0; k < 3; ++k)
        w->UpdateDisplay(k == 0, 0);
    EXPECT_EQ(rowTexts(StatRowRes), "|||");
    EXPECT_EQ(rowTexts(StatRowVolt), " 0.000 | 0.000 | 0.000 | 0.000 ");

    SetReading(10.0, 1.0, 0x40);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(rowTexts(StatRowRes), "10.000 |10.000 |10.000 | 0.000 ");

    w->spointslClick();
    ui->clearstatmn->trigger();
    w->UpdateDisplay(false, 0);
    for (int row : {StatRowVolt, StatRowCurr, StatRowRes, StatRowPower}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowTexts(row), "|||");
    }
}

TEST_F(UpdateDisplayTest, ClearRequestResetsAfterTheUpdate)
{
    SetReading(5.0, 1.0, 0x40);
    w->UpdateDisplay(false, 0);
    ASSERT_GT(DisplayStats.StatCount, 0);
    ClearStatRequest = true;
    w->UpdateDisplay(false, 0);
    EXPECT_FALSE(ClearStatRequest);
    EXPECT_GT(DisplayStats.StatCount, 0); // not yet: the reset travels through the queue
    QCoreApplication::processEvents();
    EXPECT_EQ(DisplayStats.StatCount, 0);
}

TEST_F(UpdateDisplayTest, EnergyRowInAmpereHours)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    ui->whahmn->setChecked(true);
    EnergyWh = 2.0;
    ChargeAh = 0.5;
    SetReading(4.0, 0.5, 0x40);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(Cell(StatRowEnergy, 0), "Energy Ah");
    EXPECT_EQ(Cell(StatRowEnergy, StatColMax), "0.5000   ");
    EXPECT_EQ(Cell(StatRowEnergy, StatColMin), "");
    EnergyWh = 0;
    ChargeAh = 0;
}

TEST_F(UpdateDisplayTest, TaskbarOptionWritesTheWindowTitle)
{
    const QString caption = w->windowTitle();
    w->vatittlemnClick();
    ASSERT_TRUE(ui->vatittlemn->isChecked());
    SetReading(12.5, 1.24, 0x40);
    w->UpdateDisplay(false, 0);
    EXPECT_EQ(w->windowTitle(), "15.5W 12.5V 1.2A");
    EXPECT_EQ(ApplicationTitle(), "15.5W 12.5V 1.2A");
    w->vatittlemnClick();
    EXPECT_FALSE(ui->vatittlemn->isChecked());
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(ApplicationTitle(), "JUX power supply controller");
}

// The grid's numbers stand in the monospace family of the configuration, the layout's own when
// the configuration names none; the headings keep the grid's font.
TEST_F(UpdateDisplayTest, StatisticsNumbersInTheMonospaceFamily)
{
    const struct {
        QString configured, family;
    } rows[] = {{"", "Lucida Console"}, {"DejaVu Sans Mono", "DejaVu Sans Mono"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.configured.toStdString());
        MonoFontName = r.configured;
        QStyleOptionViewItem number;
        w->StatSGPrepareCanvas(number, StatColMean, StatRowVolt);
        EXPECT_EQ(number.font.family(), r.family);
        QStyleOptionViewItem heading;
        heading.font.setFamily("Grid Font");
        w->StatSGPrepareCanvas(heading, StatColMean, 0);
        EXPECT_EQ(heading.font.family(), "Grid Font");
    }
    MonoFontName.clear();
}

TEST_F(UpdateDisplayTest, MultimeterReadoutAndBar)
{
    DmmPresent = true;
    DmmRange = 20;
    DmmValue = 10;
    DmmFilt = 9;
    DmmUnit = QStringLiteral("V");
    DmmRaw = QStringLiteral("10.000,VDC");
    SetReading(5.0, 1.0, 0x40);
    DmmValue = 10;
    w->UpdateDisplay(true, 0);
    EXPECT_EQ(ui->statDMM->text(), "10.000  V");
    EXPECT_EQ(ui->dmmstat->text(), "10.000,VDC  Range: 20");
    EXPECT_EQ(ui->dmmBarP->x(), 8);       // under the readout's left edge
    EXPECT_EQ(ui->dmmBarP->width(), 177); // half of the readout's 352, + 1

    DmmValue = InvalidReading;
    w->UpdateDisplay(true, 0);
    EXPECT_EQ(ui->statDMM->text(), " << OL >> ");
    EXPECT_FALSE(ui->dmmBarP->isVisibleTo(ui->tabdmm));
    DmmPresent = false;
    DmmValue = 0;
}

} // namespace
