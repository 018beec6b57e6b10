// End to end: the multimeter page and the graph history of the real windows, communication thread
// and serial port against a simulated SPM supply. The operator's clicks go into the main window;
// the supply's side is read from what the simulator received.
#include "app/commonvars.h"
#include "dmmpage.h"
#include "link/graphhist.h"
#include "link/vcomm.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/endprogram.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "support/startprogram.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString Poll = QStringLiteral("MEAS:ALL:INFO?;CONF:ALL?");
constexpr int WaitMs = BusyBoundMs(20000);

class DmmEndToEnd : public ::testing::Test
{
protected:
    // The program with its own configuration folder (and file, when given), started against
    // the simulated supply with the command line's port.
    void Start(const QByteArray &config = {}, const QStringList &simOptions = {})
    {
        sim = std::make_unique<PsuSim>(QStringList{"--model", "SPM3103", "--serial", "DMM42"}
                                       + simOptions);
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        ForgetEarlierRun();
        DmmLastRange = 0;
        DmmLastFunction = -1;
        InitModules();
        ASSERT_TRUE(cfg.isValid());
        CfgDir = cfg.path() + "/";
        if (!config.isEmpty()) {
            QFile f(CfgDir + "JUX-PSU.ini");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(config), config.size());
        }
        main = StartProgram(sim->Path());
        ui = FrontForm(*main);
        ASSERT_TRUE(PumpUntil(
            [&] { return main->windowTitle() == "JUX Controller: SPM3103 DMM42"; }, WaitMs))
            << CommForm(*psucomf)->LogMemo->toPlainText().toStdString();
        ASSERT_TRUE(PumpUntil([&] { return ui->tabInfo->currentWidget() == ui->tabdmm; }, WaitMs));
        // The identification shows the graph window, which takes the activation; the operator
        // comes back to the main window.
        ASSERT_TRUE(PumpUntil([] { return NgrafF && NgrafF->isVisible(); }, WaitMs));
        QApplication::setActiveWindow(main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    void TearDown() override
    {
        EndStartedProgram(main);
        sim.reset();
        NtcMode = 0;
        DmmZero = 0;
        AutoFix = true;
    }

    void ClickFunction(int i) { ClickItem(GroupItems(ui->dmmFuncRG)[i]); }
    void ClickRange(int i) { ClickItem(GroupItems(ui->dmmRangRG)[i]); }
    // Clicks the range item shown with this text; false when there is none.
    bool ClickRangeLabelled(const QString &label)
    {
        for (QRadioButton *b : GroupItems(ui->dmmRangRG)) {
            if (!b->isHidden() && b->text() == label) {
                ClickItem(b);
                return true;
            }
        }
        return false;
    }
    // A display update of a reading with this range (as dmmstat shows it) left the page showing
    // this function and range item (-1: none).
    bool Shows(int function, int range, const char *reported)
    {
        const QString tail = QStringLiteral("  Range: ") + QLatin1String(reported);
        return PumpUntil(
            [&] {
                return ui->dmmstat->text().endsWith(tail) && CheckedIndex(ui->dmmFuncRG) == function
                       && CheckedIndex(ui->dmmRangRG) == range;
            },
            WaitMs);
    }
    std::string Page() const
    {
        return QString("function %1, range %2 of [%3], dmmstat [%4]")
            .arg(CheckedIndex(ui->dmmFuncRG))
            .arg(CheckedIndex(ui->dmmRangRG))
            .arg(RangeTexts(ui).join(','), ui->dmmstat->text())
            .toStdString();
    }
    // What the supply received apart from the measurement polls, from its line `from` on.
    QStringList Commands(qsizetype from = 0) const
    {
        QStringList out;
        for (const QString &l : sim->Lines().mid(from))
            if (l != Poll)
                out << l;
        return out;
    }
    // Waits until n command lines arrived from line `from` on and the polls have resumed after
    // them: the thread is done with the list (it waits for a reply to each line), and a list
    // queued now is taken at once.
    bool WaitForListSent(qsizetype from, qsizetype n)
    {
        return PumpUntil(
            [&] {
                const QStringList lines = sim->Lines().mid(from);
                qsizetype commands = 0;
                for (const QString &l : lines) {
                    if (l != Poll)
                        ++commands;
                    else if (commands >= n)
                        return true;
                }
                return false;
            },
            WaitMs);
    }
    // Waits until these lines arrived one right after the other (polls aside).
    bool WaitForCommands(const QStringList &lines, int ms = WaitMs)
    {
        return PumpUntil([&] { return Commands().join('\n').contains(lines.join('\n')); }, ms);
    }
    int Polls() const { return int(sim->Lines().count(Poll)); }

    QTemporaryDir cfg;
    std::unique_ptr<PsuSim> sim;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_F(DmmEndToEnd, FunctionAndRangeReachTheSupplyAndThePageFollowsIt)
{
    Start();
    // The simulated meter starts on DC voltage, auto ranging: 0 V of the output, which is off,
    // in its 200 mV range.
    ASSERT_TRUE(Shows(0, 1, "0.2")) << Page();
    EXPECT_EQ(ui->infoDMM->text(), "AUTO");

    ClickFunction(4);
    EXPECT_TRUE(WaitForCommands({"func:res"}));
    // 10 kΩ: the 20k range, where the thermistor mode is possible.
    ASSERT_TRUE(Shows(4, 3, "20000")) << Page();
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max");
    EXPECT_TRUE(ui->ThermistorCalcMN->isEnabled());

    ClickRange(4);
    EXPECT_TRUE(WaitForCommands({"res:rang 200e3"}));
    ASSERT_TRUE(Shows(4, 4, "200000")) << Page();
    EXPECT_TRUE(PumpUntil([&] { return ui->infoDMM->text() == "Manual"; }, WaitMs));

    ClickRange(0);
    EXPECT_TRUE(WaitForCommands({"res:rang:auto on", ""}));
    EXPECT_TRUE(Shows(4, 3, "20000")) << Page();
    EXPECT_TRUE(PumpUntil([&] { return ui->infoDMM->text() == "AUTO"; }, WaitMs));

    ClickFunction(0);
    EXPECT_TRUE(WaitForCommands({"func:volt:dc"}));
    ASSERT_TRUE(Shows(0, 1, "0.2")) << Page();
    ClickRange(0); // Auto, the top range first
    EXPECT_TRUE(WaitForCommands({"volt:dc:rang 1000", "volt:dc:rang:auto on", ""}));
    ClickRange(3);
    EXPECT_TRUE(WaitForCommands({"volt:dc:rang 20"}));
    EXPECT_TRUE(Shows(0, 3, "20")) << Page();
    EXPECT_EQ(ui->infoDMM->text(), "Manual");
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200m,2,20,200,1000,Min,Max");
    EXPECT_EQ(Commands().mid(5),
              QStringList({"func:res", "res:rang 200e3", "res:rang:auto on", "", "func:volt:dc",
                           "volt:dc:rang 1000", "volt:dc:rang:auto on", "", "volt:dc:rang 20"}))
        << Commands().join('|').toStdString();

    EXPECT_TRUE(SaveScreenshot(main->grab(), "main_tabdmm.png"));
}

// A reading whose function the page does not know leaves the items on screen standing: a range
// click in that time still reaches the supply.
TEST_F(DmmEndToEnd, ARangeClickReachesTheSupplyWhileItNamesNoFunction)
{
    Start();
    ClickFunction(4);
    ASSERT_TRUE(Shows(4, 3, "20000")) << Page();
    ASSERT_TRUE(sim->Control("dmmreply TEMP:C,+23.5C,AUTO,300C"));
    ASSERT_TRUE(Shows(-1, -1, "-1")) << Page();
    ClickRange(4);
    EXPECT_TRUE(WaitForCommands({"res:rang 200e3"})) << Commands().join('|').toStdString();
    ASSERT_TRUE(sim->Control("dmmreply"));
    EXPECT_TRUE(Shows(4, 4, "200000")) << Page();
}

// The automatic range holds the link for three lines that get no reply; two clicks made in that
// time both reach the supply, in the order they were made.
TEST_F(DmmEndToEnd, ClicksWhileAListHoldsTheLinkAllReachTheSupplyInTurn)
{
    Start();
    ASSERT_TRUE(Shows(0, 1, "0.2")) << Page();
    const qsizetype before = sim->Lines().size();
    ClickRange(0);
    ASSERT_TRUE(WaitForCommands({"volt:dc:rang 1000"}));
    ClickRange(2);
    ClickRange(3);
    EXPECT_TRUE(WaitForListSent(before, 5)) << Commands(before).join('|').toStdString();
    EXPECT_EQ(Commands(before).join('|').toStdString(),
              "volt:dc:rang 1000|volt:dc:rang:auto on||volt:dc:rang 2|volt:dc:rang 20");
    EXPECT_TRUE(Shows(0, 3, "20")) << Page();
}

// After a change of function every range item sends what its label says. 200 mV of DC voltage
// and 200 mA of DC current both report 0.2, so each change here keeps the reported range.
TEST_F(DmmEndToEnd, AfterAFunctionChangeEachRangeItemSendsWhatItsLabelSays)
{
    Start();
    ASSERT_TRUE(Shows(0, 1, "0.2")) << Page();
    struct Item {
        const char *label;
        QStringList lines;
    };
    const struct {
        int function;
        const char *reported; // the meter's reply begins with it
        const char *items;
        std::vector<Item> clicks; // the last one leaves the meter in its 0.2 range
    } rows[] = {
        {2,
         "CURR:DC",
         "200m,10,Min,Max",
         {{"10", {"curr:dc:rang 10"}},
          {"Min", {"curr:dc:rang min"}},
          {"Max", {"curr:dc:rang max"}},
          {"200m", {"curr:dc:rang 200e-3"}}}},
        {0,
         "VOLT:DC",
         "Auto,200m,2,20,200,1000,Min,Max",
         {{"2", {"volt:dc:rang 2"}},
          {"20", {"volt:dc:rang 20"}},
          {"200", {"volt:dc:rang 200"}},
          {"1000", {"volt:dc:rang 1000"}},
          {"Min", {"volt:dc:rang min"}},
          {"Max", {"volt:dc:rang max"}},
          {"Auto", {"volt:dc:rang 1000", "volt:dc:rang:auto on", ""}},
          {"200m", {"volt:dc:rang 200e-3"}}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.reported);
        ClickFunction(r.function);
        // The click marks the function item at once; the meter's own reply tells that the
        // supply has changed and the page has shown it.
        const QString reply = QLatin1String(r.reported) + ',';
        ASSERT_TRUE(PumpUntil([&] { return ui->dmmstat->text().startsWith(reply); }, WaitMs))
            << Page();
        EXPECT_TRUE(ui->dmmstat->text().endsWith("  Range: 0.2")) << Page();
        EXPECT_EQ(RangeTexts(ui).join(',').toStdString(), r.items);
        for (const Item &item : r.clicks) {
            SCOPED_TRACE(item.label);
            const qsizetype before = sim->Lines().size();
            ASSERT_TRUE(ClickRangeLabelled(item.label)) << Page();
            ASSERT_TRUE(WaitForListSent(before, item.lines.size()));
            EXPECT_EQ(Commands(before).join('|').toStdString(), item.lines.join('|').toStdString());
        }
    }
}

TEST_F(DmmEndToEnd, ThermistorModeShowsDegreesFromTheResistance)
{
    Start();
    ClickFunction(4);
    ASSERT_TRUE(Shows(4, 3, "20000")) << Page();
    ASSERT_TRUE(ui->ThermistorCalcMN->isEnabled());
    ui->ThermistorCalcMN->trigger();
    // 10 kΩ is 25 °C for the 10 kΩ thermistor.
    ASSERT_TRUE(PumpUntil([&] { return ui->statDMM->text().endsWith("°C"); }, WaitMs))
        << ui->statDMM->text().toStdString();
    EXPECT_NEAR(ui->statDMM->text().chopped(2).trimmed().toDouble(), 25.0, 0.05)
        << ui->statDMM->text().toStdString();

    // Out of the thermistor's window the reading is an overload.
    ASSERT_TRUE(sim->Control("dmmvalue 500"));
    EXPECT_TRUE(PumpUntil([&] { return ui->statDMM->text() == " << OL >> "; }, WaitMs))
        << ui->statDMM->text().toStdString();
    ASSERT_TRUE(sim->Control("dmmvalue default"));
    ui->ThermistorCalcMN->trigger();
    EXPECT_TRUE(PumpUntil([&] { return ui->statDMM->text().endsWith(QChar(0x03A9)); }, WaitMs))
        << ui->statDMM->text().toStdString();
}

TEST_F(DmmEndToEnd, DisplayKeySendsItsThreeLines)
{
    Start();
    ui->DispKeyMN->trigger();
    EXPECT_TRUE(WaitForCommands({"syst:loc", "SIM:KEY:DISP", "syst:rem"}))
        << Commands().join('|').toStdString();
}

// The configuration asks for the saved function and range at identification; the poll is slowed
// down, so the function's command may still wait for the thread when the range's turn comes.
TEST_F(DmmEndToEnd, RestoreAtIdentificationSendsTheSavedFunctionThenRange)
{
    Start("[Device]\n"
          "RestoreDMMSettings=1\n"
          "DmmSetFunc=4\n"
          "DmmSetRange=4\n"
          "DmmSetAuto=0\n",
          {"--latency", "40"});
    EXPECT_TRUE(WaitForCommands({"func:res", "res:rang 200e3"}))
        << Commands().join('|').toStdString();
    EXPECT_TRUE(Shows(4, 4, "200000")) << Page();
    EXPECT_EQ(Commands().filter(QRegularExpression("^(func|res)")),
              QStringList({"func:res", "res:rang 200e3"}));
}

// A supply that refuses the commands, then reports a function and ranges the page does not know:
// the page shows what it can, and nothing more is sent.
TEST_F(DmmEndToEnd, RefusedCommandsAndUnknownReportsSendNothingMore)
{
    Start();
    ASSERT_TRUE(Shows(0, 1, "0.2")) << Page();
    ASSERT_TRUE(sim->Control("dmmrefuse 1"));
    ClickFunction(4);
    EXPECT_TRUE(PumpUntil(
        [] {
            return CommForm(*psucomf)->LogMemo->toPlainText().contains(
                "Send: [func:res] Recv: [ERR]");
        },
        WaitMs));
    // The supply stayed on DC voltage, and so does the page.
    EXPECT_TRUE(Shows(0, 1, "0.2")) << Page();
    ClickRange(3);
    EXPECT_TRUE(PumpUntil(
        [] {
            return CommForm(*psucomf)->LogMemo->toPlainText().contains(
                "Send: [volt:dc:rang 20] Recv: [ERR]");
        },
        WaitMs));
    // The range in force, not the refused pick.
    EXPECT_TRUE(Shows(0, 1, "0.2")) << Page();

    ASSERT_TRUE(sim->Control("dmmreply TEMP:C,+23.5C,AUTO,300C"));
    EXPECT_TRUE(Shows(-1, -1, "-1")) << Page();
    EXPECT_FALSE(ui->ThermistorCalcMN->isEnabled());
    ASSERT_TRUE(sim->Control("dmmreply VOLT:DC,+1.500V,AUTO,3V"));
    EXPECT_TRUE(Shows(0, -1, "-1")) << Page();
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200m,2,20,200,1000,Min,Max");

    const int polls = Polls();
    ASSERT_TRUE(PumpUntil([&] { return Polls() >= polls + 10; }, WaitMs));
    EXPECT_EQ(Commands().filter(QRegularExpression("^(func|volt|res|curr|cap)")),
              QStringList({"func:res", "volt:dc:rang 20"}));
}

// Clearing the graph while the supply keeps being polled: the history holds only samples taken
// after the clear, counted from 0.
TEST_F(DmmEndToEnd, ClearingTheGraphLeavesOnlyNewerSamples)
{
    Start();
    std::vector<TGraphSample> history(GraphBufSize);
    std::int64_t count = 0;
    ASSERT_TRUE(PumpUntil(
        [&] { return CopyGraphHistory(history.data(), 1, &count) && count >= 20; }, WaitMs));
    const double newest = history[0].time;
    ui->ClerGraphMN->trigger();
    ASSERT_TRUE(PumpUntil(
        [&] {
            CopyGraphHistory(history.data(), 1, &count);
            return count >= 5;
        },
        WaitMs));
    const int n = CopyGraphHistory(history.data(), GraphBufSize, &count);
    ASSERT_EQ(n, count);
    EXPECT_LT(count, 20 + 5 + 100);
    for (int i = 0; i < n; ++i)
        EXPECT_GT(history[i].time, newest) << i;
}

} // namespace
