// View options on the main window: the graph's scale and trace switches as the graph then draws
// them, the filters, clearing the graph, and the redraw and single-measurement requests.
#include "frontfixture.h"
#include "record/graphprobe.h"

#include <QTest>

namespace {

class ViewOptions : public FrontPanelTest
{
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        UseProbeColors();
        DmmPresent = true;
        GraphPaused = false;
        GraphDrawing = false;
        UseFiltCurr = false;
        DmmUseFilt = false;
    }
    void TearDown() override
    {
        graph.reset();
        ClearGraphHistory();
        UseFiltCurr = false;
        DmmUseFilt = false;
        FrontPanelTest::TearDown();
    }
    void Click(QWidget *readout) { QTest::mouseClick(readout, Qt::LeftButton); }
    // The graph window beside the main window, 200 × 103 like the graph tests'.
    void ShowGraph()
    {
        graph = std::make_unique<TNgrafF>();
        graph->resize(200, 103);
        graph->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
    }
    QRgb Pixel(int x, int y)
    {
        graph->Redraw();
        return GraphPixels(*graph).Pixel(x, y);
    }
    QRgb Background() const { return GraphPixels(*graph).Background(); }

    std::unique_ptr<TNgrafF> graph;
};

TEST_F(ViewOptions, AdaptiveScaleIsUsableOnlyWithTheFixedScale)
{
    EXPECT_FALSE(ui->fixedscalemn->isChecked());
    EXPECT_TRUE(ui->adaptfixmn->isChecked());
    EXPECT_FALSE(FixedScale);
    EXPECT_TRUE(AdaptiveScale);

    ui->adaptfixmn->trigger(); // unchecked while the fixed scale is off
    EXPECT_FALSE(ui->adaptfixmn->isEnabled());
    EXPECT_FALSE(AdaptiveScale);
    EXPECT_FALSE(FixedScale);

    ui->fixedscalemn->trigger();
    EXPECT_TRUE(FixedScale);
    EXPECT_TRUE(ui->adaptfixmn->isEnabled());
    ui->adaptfixmn->trigger();
    EXPECT_TRUE(AdaptiveScale);
    ui->fixedscalemn->trigger();
    EXPECT_FALSE(FixedScale);
    EXPECT_FALSE(ui->adaptfixmn->isEnabled());
    EXPECT_TRUE(AdaptiveScale); // kept, and unused without the fixed scale
}

// The newest 25 samples at 10 V, the 25 before them at 0 V: each scale puts the newer half on
// its own row of the 103-row image.
TEST_F(ViewOptions, ScaleSwitchesChangeTheDrawnGraph)
{
    ShowGraph();
    History(50, [](int i, int t) { return t == 0 && i < 25 ? 10.0 : 0.0; });
    MaxVolt = 20;
    StatMax1 = 10;
    StatMin1 = 0;
    for (QLabel *l : {ui->stata, ui->statp, ui->statr, ui->statDMM})
        Click(l); // the voltage alone

    EXPECT_EQ(Pixel(45, 1), TraceRgb[0]); // free scale: 10 V at the top
    ui->fixedscalemn->trigger();
    ui->adaptfixmn->trigger();
    ui->adaptfixmn->trigger(); // checked again: adaptive
    ASSERT_TRUE(FixedScale && AdaptiveScale);
    EXPECT_EQ(Pixel(45, 9), TraceRgb[0]); // 11 V to -1 V
    EXPECT_EQ(Pixel(45, 1), Background());
    ui->adaptfixmn->trigger();
    EXPECT_EQ(Pixel(45, 51), TraceRgb[0]); // 0 to the model's 20 V
    EXPECT_EQ(Pixel(45, 9), Background());
    ui->fixedscalemn->trigger();
    EXPECT_EQ(Pixel(45, 1), TraceRgb[0]);
}

TEST_F(ViewOptions, ReadoutClicksShowAndHideTheirTraces)
{
    ShowGraph();
    History(50, [](int i, int) { return i < 25 ? 10.0 : 0.0; });
    QLabel *readouts[5] = {ui->statv, ui->stata, ui->statp, ui->statr, ui->statDMM};
    bool *flags[5] = {&ShowVolt, &ShowAmp, &ShowPow, &ShowRes, &ShowDmm};
    // Each trace hidden in turn, the one under it then shows at the same pixel; the voltage is
    // drawn last, on top.
    EXPECT_EQ(Pixel(45, 1), TraceRgb[0]);
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        const QString text = readouts[t]->text();
        Click(readouts[t]);
        EXPECT_FALSE(*flags[t]);
        EXPECT_EQ(readouts[t]->text(), text);
        EXPECT_NE(Pixel(45, 1), TraceRgb[t]);
    }
    EXPECT_EQ(Pixel(45, 1), Background());
    // Nothing left but the time span at the lower right.
    EXPECT_EQ(GraphPixels(*graph).Drawn(QRect(0, 0, 120, 103)), 0);
    for (int t = 4; t >= 0; --t) {
        SCOPED_TRACE(t);
        Click(readouts[t]);
        EXPECT_TRUE(*flags[t]);
        EXPECT_EQ(Pixel(45, 1), TraceRgb[t]);
    }
}

TEST_F(ViewOptions, FiltersClearingAndRequests)
{
    ui->cur_filter_mn->trigger();
    EXPECT_TRUE(UseFiltCurr);
    ui->cur_filter_mn->trigger();
    EXPECT_FALSE(UseFiltCurr);
    ui->DMMfiltMN->trigger();
    EXPECT_TRUE(DmmUseFilt);

    History(300, [](int, int) { return 1.0; });
    ui->ClerGraphMN->trigger();
    TGraphSample copy[2];
    std::int64_t count = -1;
    EXPECT_EQ(CopyGraphHistory(copy, 2, &count), 0);
    EXPECT_EQ(count, 0);
    // The next sample is the only one: none from before the clear comes back behind it.
    TGraphSample next;
    next.volt = 2.0;
    PushGraphSample(next);
    EXPECT_EQ(CopyGraphHistory(copy, 2, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(copy[0].volt, 2.0);

    // Each click one request: two measurements, and a redraw for each status panel.
    std::vector<GraphCmd> graphCmds;
    QObject graphHost;
    MessageSink graphSink(&graphHost, [&](const WinMsg &m) {
        if (m.msg == WM_GRAPHCMD)
            graphCmds.push_back(m.code<GraphCmd>());
    });
    hGraphWnd = graphSink.handle();
    ui->singlemeasuremn->setEnabled(true);
    ui->singlemeasuremn->trigger();
    ui->singlemeasuremn->trigger();
    Click(ui->runpan);
    Click(ui->runpan1);
    QCoreApplication::processEvents();
    hGraphWnd = 0;
    EXPECT_EQ(comm->Count(CommRequest::MeasureOnce), 2);
    EXPECT_EQ(graphCmds, (std::vector<GraphCmd>{GraphCmd::Redraw, GraphCmd::Redraw}));
}

} // namespace
