// End to end: the main window connected to the simulated supply with the live graph inside it,
// narrow and wide, on a light and on a dark desktop, with pictures for review.
#include "app/commonvars.h"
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
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Builds a dark palette by setting the window, base, text, button, tooltip and highlight roles,
// with grey text for disabled widgets; SetUp installs it only when the test parameter is true.
QPalette DarkDesktop()
{
    QPalette p;
    const QColor window(45, 47, 51), base(30, 31, 34), text(228, 230, 233);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(61, 125, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return p;
}

// The bool parameter picks the desktop: false keeps the default palette, true installs
// DarkDesktop, and SetUp expects DarkTheme to equal it.
class LayoutEndToEnd : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Kept so TearDown can put the application palette back for the next run.
        saved = QApplication::palette();
        if (GetParam())
            QApplication::setPalette(DarkDesktop());
        sim = std::make_unique<PsuSim>(
            QStringList{"--model", "SPE3103", "--serial", "L1", "--load", "8"});
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        InitModules();
        // These layout globals are set before StartProgram, so the window opens narrow with a 20
        // ms measurement period.
        Wide = false;
        WideWidth = 999;
        WideHeight = 580;
        MeasPeriodMs = 20; // the graph fills sooner
        main = StartProgram(sim->Path());
        ui = FrontForm(*main);
        // Waits up to 20 s for the graph widget to exist and be shown; the tests use NgrafF
        // without a null check, so this must pass first.
        ASSERT_TRUE(PumpUntil([] { return NgrafF && NgrafF->isVisible(); }, 20000));
        EXPECT_EQ(DarkTheme, GetParam());
    }
    void TearDown() override
    {
        // The program ends before the simulator is reset, then Wide, the palette and the common
        // variables are restored so nothing carries into the next run.
        EndStartedProgram(main);
        sim.reset();
        Wide = false;
        QApplication::setPalette(saved);
        InitCommonVars();
    }
    // 5 V, 1 A into a load that changes, until the graph shows a few steps of it.
    void RunTheSupply()
    {
        // Setpoints are typed only once a status word has replaced StatusBitsUnknown.
        ASSERT_TRUE(PumpUntil([] { return LastStatusBits != StatusBitsUnknown; }, 15000));
        // Each field is focused and its text selected so the typed value replaces it, then Return
        // enters it.
        for (auto [edit, value] : {std::pair{ui->volted, "5"}, std::pair{ui->amped, "1"}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, value);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        main->outputClick();
        // Waits up to 15 s for the output menu item to read "&OUTPUT !" after the click.
        ASSERT_TRUE(PumpUntil([&] { return ui->OutputMN->text() == "&OUTPUT !"; }, 15000));
        const auto samples = [] { return GraphHistoryCount(); };
        // For each load the loop waits for 60 more history samples than before it; a count of 100
        // when "load 4" is sent means waiting for 160.
        for (const char *load : {"load 8", "load 4", "load 20", "load 6", "load 12"}) {
            ASSERT_TRUE(sim->Control(load));
            const std::int64_t from = samples();
            ASSERT_TRUE(PumpUntil([&] { return samples() >= from + 60; }, 20000));
        }
    }
    void Picture(const QString &name)
    {
        // The condition never holds, so this only pumps events for 300 ms.
        PumpUntil([] { return false; }, 300); // a few redraws
        // The file name gets the desktop suffix, for example "layout_narrow_dark.png".
        EXPECT_TRUE(
            SaveScreenshot(main->grab(), name + (GetParam() ? "_dark" : "_light") + ".png"));
    }

    QPalette saved;
    std::unique_ptr<PsuSim> sim;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_P(LayoutEndToEnd, LiveGraphInsideNarrowAndWide)
{
    EXPECT_EQ(NgrafF->parentWidget(), ui->centralwidget);
    EXPECT_EQ(NgrafF->geometry(), QRect(17, 212, 487, 204));
    RunTheSupply();
    Picture("layout_narrow");

    // Switching to the wide layout moves the graph to 529,15 and it must stay visible.
    ui->wideMN->trigger();
    EXPECT_TRUE(Wide);
    EXPECT_EQ(NgrafF->geometry().topLeft(), QPoint(529, 15));
    EXPECT_TRUE(NgrafF->isVisible());
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    Picture("layout_wide");
}

INSTANTIATE_TEST_SUITE_P(Desktop, LayoutEndToEnd, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace
