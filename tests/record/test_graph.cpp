// The graph window drawing a known history: traces at their pixels, legends and time span in
// each scale mode, the cursor and its readout, pause, scroll and resume.
#include "graphprobe.h"
#include "link/graphhist.h"
#include "platform/monofont.h"
#include "record/jxgraf.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "ui_jxgraf.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr QRgb Volt = TraceRgb[0];
constexpr QRgb Cursor = qRgb(0xC0, 0xC0, 0xC0);

class GraphWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProbeColors();
        FixedScale = AdaptiveScale = DmmMathOn = false;
        DmmPresent = true;
        DmmUnit = QStringLiteral("mV");
        GraphPaused = false;
        GraphDrawing = false;
        mainSink = std::make_unique<MessageSink>(&mainHost, [this](const WinMsg &m) {
            if (m.msg == WM_MAIN_NOTIFY)
                notes.push_back(m.code<MainNotify>());
        });
        hMainWnd = mainSink->handle();
        g = std::make_unique<TNgrafF>();
        g->resize(200, 103);
        g->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
        ASSERT_EQ(g->ui->GrafIM->size(), QSize(200, 103));
    }
    void TearDown() override
    {
        g.reset();
        hMainWnd = 0;
        GraphPaused = false;
        ClearGraphHistory();
    }
    const QImage &Bitmap() const { return GraphPixels(*g).Bitmap(); }
    QRgb Pixel(int x, int y) const { return GraphPixels(*g).Pixel(x, y); }
    QRgb Background() const { return GraphPixels(*g).Background(); }
    int Drawn(const QRect &r) const { return GraphPixels(*g).Drawn(r); }
    void ShowOnly(int t)
    {
        bool *flags[5] = {&ShowVolt, &ShowAmp, &ShowPow, &ShowRes, &ShowDmm};
        for (int k = 0; k < 5; ++k)
            *flags[k] = t < 0 || k == t;
    }
    std::vector<MainNotify> Notes()
    {
        QCoreApplication::processEvents();
        return std::exchange(notes, {});
    }
    void Save(const QString &name) const { SaveScreenshot(Bitmap(), name); }

    QObject mainHost;
    std::unique_ptr<MessageSink> mainSink;
    std::vector<MainNotify> notes;
    std::unique_ptr<TNgrafF> g;
};

// The newest 25 samples at 10, the 25 before them at 0: each trace alone at its rows.
TEST_F(GraphWindow, EachTraceAtItsPixelsNewestAtTheRight)
{
    History(50, [](int i, int) { return i < 25 ? 10.0 : 0.0; });
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        ShowOnly(t);
        g->Redraw();
        EXPECT_EQ(GraphLast, 49);
        EXPECT_EQ(GraphMax[t], 10);
        EXPECT_EQ(GraphMin[t], 0);
        EXPECT_EQ(Pixel(40, 1), TraceRgb[t]);   // newer half at the top row
        EXPECT_EQ(Pixel(49, 1), TraceRgb[t]);   // the newest sample at x = samples - 1
        EXPECT_EQ(Pixel(10, 101), TraceRgb[t]); // older half on row H - 2
        EXPECT_EQ(Pixel(40, 101), Background());
        EXPECT_EQ(Pixel(10, 1), Background());
        EXPECT_EQ(Pixel(60, 1), Background()); // nothing right of the newest sample
    }
    // Without a multimeter its trace is not drawn; the voltage is drawn last, on top.
    DmmPresent = false;
    ShowOnly(4);
    g->Redraw();
    EXPECT_EQ(Pixel(40, 1), Background());
    ShowOnly(-1);
    g->Redraw();
    EXPECT_EQ(Pixel(40, 1), Volt);
    Save("graph_traces.png");
}

TEST_F(GraphWindow, LegendsAndTimeSpanInEachScaleMode)
{
    // Constant values keep the traces on the bottom row, away from the top legends.
    History(50, [](int, int t) { return 2.0 + t; });
    MaxVolt = 30;
    MaxAmp = 10;
    MaxPower = 300;
    StatMax1 = 5.5, StatMin1 = 1.5, StatMax2 = 3, StatMin2 = 3, StatMax3 = 4, StatMin3 = 4;
    StatMax4 = -1e14, StatMin4 = 1e14;
    struct Row {
        bool fixed, adaptive;
        TTraceValues max, min;
    } rows[] = {
        {false, false, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}},
        {true, true, {6, 4, 5, 1, 6}, {0, 2, 3, 0, 6}},
        {true, false, {30, 10, 300, 5.05, 6}, {0, 0, 0, 4.95, 6}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.fixed << r.adaptive);
        FixedScale = r.fixed;
        AdaptiveScale = r.adaptive;
        ShowOnly(-1);
        ShowPow = false;
        g->Redraw();
        for (int t = 0; t < 5; ++t) {
            EXPECT_DOUBLE_EQ(GraphMax[t], r.max[t]) << t;
            EXPECT_DOUBLE_EQ(GraphMin[t], r.min[t]) << t;
            const QRect legend(10 + 70 * t, 10, 40, 12);
            EXPECT_EQ(Drawn(legend) > 0, t != 2) << t; // the hidden power trace has none
        }
        // "<49.000>" at the right of the lower text row.
        EXPECT_GT(Drawn(QRect(140, 103 - LabelDY, 55, 10)), 0);
    }
    Save("graph_legends.png");

    // An empty history: free-scale legends show the scan's start values; no time span.
    FixedScale = false;
    ClearGraphHistory();
    ShowOnly(0);
    g->Redraw();
    EXPECT_EQ(GraphLast, -1);
    EXPECT_EQ(GraphMax[0], -1e24);
    EXPECT_EQ(GraphMin[0], 1e24);
    EXPECT_GT(Drawn(QRect(10, 10, 40, 12)), 0);
    ShowVolt = false;
    g->Redraw();
    EXPECT_EQ(Drawn(Bitmap().rect()), 0);
}

TEST_F(GraphWindow, CursorMarksEveryTraceAndSendsTheReadout)
{
    History(50, [](int i, int t) { return i < 25 ? 10.0 + t : 0.0; });
    ShowOnly(-1);
    ShowAmp = false; // hidden, still marked and read out
    Notes();
    g->GrafIMMouseMove(40, 30); // running: the cursor waits for the next redraw
    EXPECT_TRUE(Notes().empty());
    g->Redraw();
    EXPECT_EQ(Pixel(40, 50), Cursor);
    EXPECT_EQ(Pixel(38, 2), Volt); // the square around the voltage's row 1
    EXPECT_EQ(Pixel(42, 2), Volt);
    EXPECT_EQ(Pixel(38, 2 + 0), Volt);
    EXPECT_EQ(GraphReadout, "10.00V  11.00A  12.00W  13.00Ω  14.000  mV  12:00:40.000");
    EXPECT_EQ(Notes(), std::vector<MainNotify>{MainNotify::ShowGraphReadout});

    // Beyond the last shown sample: no cursor, no readout; leaving takes it away.
    g->GrafIMMouseMove(60, 30);
    g->Redraw();
    EXPECT_EQ(Pixel(60, 50), Background());
    EXPECT_TRUE(Notes().empty());
    g->GrafIMMouseMove(40, 30);
    g->GrafIMMouseLeave();
    g->Redraw();
    EXPECT_NE(Pixel(40, 50), Cursor);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(GraphWindow, PauseScrollAndResume)
{
    FixedScale = false;
    History(1000, [](int i, int) { return double(i); });
    g->UpdateGraph();
    EXPECT_EQ(g->ui->GrafHistScB->minimum(), -800);
    EXPECT_FALSE(g->ui->GrafHistScB->isVisible());
    g->GrafIMMouseWheelDown(); // running: no scrolling
    EXPECT_EQ(g->ui->GrafHistScB->value(), 0);
    Notes();

    QTest::mouseClick(g->ui->GrafIM, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_TRUE(GraphPaused);
    EXPECT_TRUE(g->ui->GrafHistScB->isVisible());
    EXPECT_EQ(g->ui->GrafIM->height(), 90);
    EXPECT_EQ(Bitmap().height(), 90);
    EXPECT_EQ(Notes(), std::vector<MainNotify>{MainNotify::GraphPaused});

    for (int k = 0; k < 3; ++k)
        g->GrafIMMouseWheelDown();
    g->GrafIMMouseWheelUp();
    EXPECT_EQ(GraphOffset, 2);
    g->ui->GrafHistScB->setValue(-800);
    EXPECT_EQ(GraphOffset, 800);
    // While paused a mouse move redraws at once; the newest shown sample is 800 behind.
    g->GrafIMMouseMove(199, 10);
    EXPECT_TRUE(GraphReadout.startsWith("800.00V  800.00A")) << GraphReadout.toStdString();

    // A wider image while paused still ends at the oldest sample.
    g->resize(300, 103);
    QCoreApplication::processEvents();
    g->Redraw();
    EXPECT_EQ(GraphLast, 299);
    EXPECT_EQ(GraphOffset, 700);
    g->resize(200, 103);
    QCoreApplication::processEvents();

    QTest::mouseClick(g->ui->GrafIM, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_FALSE(GraphPaused);
    EXPECT_FALSE(g->ui->GrafHistScB->isVisible());
    EXPECT_EQ(Notes().back(), MainNotify::GraphResumed);
    // Running again it keeps showing the samples that far behind the newest.
    g->UpdateGraph();
    EXPECT_EQ(GraphOffset, 800);
    EXPECT_EQ(Bitmap().height(), 103);
}

// A history that has outgrown its records: the newest at the right while running, and scrolled
// back to the end the oldest record held (8192 places behind the newest).
TEST_F(GraphWindow, FullHistoryFromTheNewestToTheOldestRecord)
{
    FixedScale = false;
    History(GraphBufSize + 300, [](int i, int) { return 1.0 + i % 1000; });
    g->UpdateGraph();
    EXPECT_EQ(g->ui->GrafHistScB->minimum(), -(GraphBufSize - 1 - 200));
    g->GrafIMMouseMove(199, 10);
    g->UpdateGraph();
    EXPECT_EQ(GraphOffset, 0);
    EXPECT_TRUE(GraphReadout.startsWith("1.00V  1.00A")) << GraphReadout.toStdString();

    QTest::mouseClick(g->ui->GrafIM, Qt::LeftButton, {}, QPoint(100, 50));
    ASSERT_TRUE(GraphPaused);
    g->ui->GrafHistScB->setValue(g->ui->GrafHistScB->minimum());
    EXPECT_EQ(GraphOffset, GraphBufSize - 1 - 200);
    EXPECT_EQ(GraphLast, 199);
    const struct {
        int x;
        const char *readout; // the sample drawn in column x
    } cases[] = {{199, "993.00V  993.00A  993.00W"}, {0, "192.00V  192.00A  192.00W"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        g->GrafIMMouseMove(c.x, 10);
        EXPECT_TRUE(GraphReadout.startsWith(c.readout)) << GraphReadout.toStdString();
    }
}

TEST_F(GraphWindow, UpdateOnlyWhenShownAndRedrawOnlyOnCodeOne)
{
    History(10, [](int, int) { return 1.0; });
    g->hide();
    g->UpdateGraph();
    EXPECT_TRUE(Bitmap().isNull());
    g->show();
    PostMessage(hGraphWnd, WM_GRAPHCMD, static_cast<GraphCmd>(2), 0); // no code of it
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bitmap().isNull());
    EXPECT_LT(DrawMsAvg, 0);
    PostMessage(hGraphWnd, WM_GRAPHCMD, GraphCmd::Redraw, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Bitmap().isNull());
    EXPECT_GE(DrawMsAvg, 0);
    EXPECT_EQ(DrawMs, DrawMsAvg);

    // A redraw under way turns the next one away.
    History(10, [](int, int) { return 0.0; });
    GraphDrawing = true;
    g->Redraw();
    EXPECT_EQ(GraphMax[0], 1.0);
    GraphDrawing = false;
}

// The graph writes in the monospace family of the configuration, the layout's own when the
// configuration names none (each with the system's fixed font standing in when not installed).
TEST_F(GraphWindow, TextInTheMonospaceFamily)
{
    const struct {
        QString configured, family;
    } rows[] = {{"", "Lucida Console"}, {"DejaVu Sans Mono", "DejaVu Sans Mono"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.configured.toStdString());
        MonoFontName = r.configured;
        g->hide();
        g->show();
        const QString family = MonoFont(r.family, 10).family();
        EXPECT_EQ(g->font().family(), family);
        EXPECT_EQ(g->ui->GrafIM->font().family(), family);
    }
    MonoFontName.clear();
}

// Readings that are not numbers leave a gap; huge ones reach the edge in their own column and
// nowhere else.
TEST_F(GraphWindow, NotANumberAndHugeReadingsDrawNoStrayLines)
{
    FixedScale = true;
    AdaptiveScale = false;
    MaxVolt = 10;
    History(100, [](int i, int) {
        if (i == 80)
            return std::nan("");
        if (i == 50)
            return 1e300;
        if (i == 30)
            return -1e300;
        return 5.0;
    });
    ShowOnly(0);
    g->Redraw();
    Save("graph_huge.png");
    const int row = 51; // 5 V of 10 in 103 rows
    EXPECT_EQ(Pixel(10, row), Volt);
    EXPECT_EQ(Pixel(99 - 80, row), Background()); // the gap
    // Up to the top edge in the sample's own column (but where the top legend covers it), and
    // down to the bottom edge.
    for (int y = 0; y < row; ++y) {
        if (y < 10 || y > 30) {
            EXPECT_EQ(Pixel(99 - 50, y), Volt) << y;
        }
    }
    for (int y = row + 1; y < 103; ++y)
        EXPECT_EQ(Pixel(99 - 30, y), Volt) << y;
    // Columns away from them and from the legends hold the 5 V row only.
    for (int x : {0, 5, 60, 90}) {
        for (int y = 0; y < 103; ++y) {
            if (y != row) {
                EXPECT_NE(Pixel(x, y), Volt) << x << "," << y;
            }
        }
    }
    // Free scale over such readings draws too.
    FixedScale = false;
    ShowOnly(-1);
    g->Redraw();
    g->GrafIMMouseMove(99 - 50, 5);
    g->Redraw();
    EXPECT_FALSE(GraphReadout.isEmpty());
}

} // namespace
