// The graph's redraw: the shown samples' traces with their scales and legends, the time span,
// and the cursor with its readout.
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/numtexts.h"
#include "link/graphhist.h"
#include "platform/colors.h"
#include "platform/datetime.h"
#include "record/jxgraf.h"
#include "ui_jxgraf.h"

#include <QPainter>

namespace {

constexpr std::uint32_t CursorColor = 0xC0C0C0;
constexpr int LegendLeft = 10;
constexpr int LegendStep = 70;
constexpr int LegendTop = 10;

bool TraceShown(int t)
{
    const bool shown[GraphTraces] = {ShowVolt, ShowAmp, ShowPow, ShowRes, ShowDmm};
    return shown[t];
}

QColor TraceColor(int t)
{
    const std::uint32_t colors[GraphTraces] = {ColorVolt, ColorAmp, ColorPow, ColorRes, ColorDmm};
    return BgrColor(colors[t]);
}

QString TraceUnit(int t)
{
    static const QString units[GraphTraces - 1] = {QStringLiteral("V"), QStringLiteral("A"),
                                                   QStringLiteral("W"), QStringLiteral("Ω")};
    return t < GraphTraces - 1 ? units[t] : DmmUnit.get();
}

// Text whose top-left corner is at (x, top), as the legends are placed.
void TextAt(QPainter &p, int x, int top, const QString &text)
{
    p.drawText(QPoint(x, top + p.fontMetrics().ascent()), text);
}

QPen TracePen(const QColor &c)
{
    QPen pen(c);
    pen.setWidth(1);
    pen.setCosmetic(true);
    return pen;
}

QString ReadoutText(const TGraphSample &c)
{
    QString t = FormatGraphValue(c.volt) + QStringLiteral("V  ") + FormatGraphValue(c.curr)
                + QStringLiteral("A  ") + FormatGraphValue(c.power) + QStringLiteral("W  ")
                + FormatGraphValue(c.res) + QStringLiteral("Ω  ");
    if (DmmPresent)
        t += FormatSI(c.dmm) + DmmUnit.get() + QStringLiteral("  ");
    return t + FormatDays(QStringLiteral("HH:mm:ss.zzz"), c.time);
}

} // namespace

int TNgrafF::TopTrace() const
{
    return DmmPresent ? 4 : 3;
}

void TNgrafF::Redraw()
{
    if (GraphDrawing.exchange(true))
        return;
    DrawStartMs = GetTickMs();
    const int w = ui->GrafIM->width();
    const int h = ui->GrafIM->height();
    if (w < GraphMaxWidth)
        DrawGraph(w, h);
    UpdateDrawTiming();
    GraphDrawing = false;
}

void TNgrafF::DrawGraph(int w, int h)
{
    TakeView(w);
    ComputeScales(h);
    QImage &bitmap = ui->GrafIM->Bitmap;
    if (GraphResize) {
        bitmap = w > 0 && h > 0 ? QImage(w, h, QImage::Format_RGB32) : QImage();
        GraphResize = false;
    }
    if (bitmap.isNull())
        return;
    QPainter p(&bitmap);
    p.setFont(ui->GrafIM->font());
    p.fillRect(bitmap.rect(), palette().color(QPalette::Window));
    p.setBrush(Qt::NoBrush);
    DrawCursor(p, h);
    DrawTraces(p, h);
    DrawLegends(p, h);
    DrawTimeSpan(p, h);
    p.end();
    ui->GrafIM->update();
}

// The history is the communication thread's: one short hold of it copies what this redraw shows,
// so no sample is seen half written or half cleared, the view and its samples come from one
// moment, and the thread waits no longer than one copy of at most one image width of samples.
void TNgrafF::TakeView(int w)
{
    const int scrollPos = ui->GrafHistScB->value();
    ReadGraphHistory([&](const TGraphHistoryView &h) {
        const TGraphView view = GraphViewFor(w, h.Count(), scrollPos);
        GraphLast = view.last;
        GraphOffset = view.offset;
        h.Copy(GraphOffset, GraphLast + 1, m_shown.data());
        m_haveSpan = GraphLast >= 0;
        if (m_haveSpan) {
            m_spanNewest = h.At(0).time;
            m_spanOldest = h.At(GraphLast).time;
        }
    });
}

void TNgrafF::ComputeScales(int h)
{
    // The multimeter trace has no fixed range: it keeps the free scale in every mode.
    FreeScaleRanges(m_shown.data(), GraphLast + 1, GraphMax, GraphMin);
    if (FixedScale && AdaptiveScale)
        AdaptiveScaleRanges(
            {StatMax1, StatMin1, StatMax2, StatMin2, StatMax3, StatMin3, StatMax4, StatMin4},
            GraphMax, GraphMin);
    else if (FixedScale)
        FixedScaleRanges(MaxVolt, MaxAmp, MaxPower, GraphMax, GraphMin);
    for (int t = 0; t <= TopTrace(); ++t)
        GraphScale[t] = GraphScaleFor(GraphMax[t], GraphMin[t], h, t == 4 && DmmMathOn);
}

void TNgrafF::DrawCursor(QPainter &p, int h)
{
    if (CursorX < 0 || CursorX > GraphLast)
        return;
    p.setPen(TracePen(BgrColor(CursorColor)));
    p.drawLine(CursorX, 1, CursorX, h - 1);
    const TGraphSample &c = m_shown[size_t(GraphLast - CursorX)];
    for (int t = TopTrace(); t >= 0; --t) {
        const int y = GraphRow(TraceValue(c, t), GraphMin[t], GraphScale[t], h);
        if (y == GraphNoRow)
            continue;
        p.setPen(TracePen(TraceColor(t)));
        p.drawRect(CursorX - 2, y - 2, 4, 4);
    }
    GraphReadout = ReadoutText(c);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ShowGraphReadout, 0);
}

// One pixel column per sample, the newest at the right end of the view; a value that is not a
// number leaves a gap in its trace.
void TNgrafF::DrawTraces(QPainter &p, int h)
{
    for (int t = TopTrace(); t >= 0; --t) {
        if (!TraceShown(t))
            continue;
        p.setPen(TracePen(TraceColor(t)));
        int run = 0;
        for (int i = 0; i <= GraphLast; ++i) {
            const int y =
                GraphRow(TraceValue(m_shown[size_t(i)], t), GraphMin[t], GraphScale[t], h);
            if (y != GraphNoRow) {
                GraphPts[size_t(run++)] = QPoint(GraphLast - i, y);
                continue;
            }
            p.drawPolyline(GraphPts.data(), run);
            run = 0;
        }
        p.drawPolyline(GraphPts.data(), run);
    }
}

void TNgrafF::DrawLegends(QPainter &p, int h)
{
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(palette().color(QPalette::Window));
    for (int t = TopTrace(); t >= 0; --t) {
        if (!TraceShown(t))
            continue;
        p.setPen(TraceColor(t));
        const int x = LegendLeft + LegendStep * t;
        TextAt(p, x, LegendTop, FormatGraphValue(GraphMax[t]) + TraceUnit(t));
        TextAt(p, x, h - LabelDY, FormatGraphValue(GraphMin[t]) + TraceUnit(t));
    }
}

// The span of the newest image width of the history, whatever part of it is shown.
void TNgrafF::DrawTimeSpan(QPainter &p, int h)
{
    if (!m_haveSpan)
        return;
    const QString text = GraphSpanText(MillisecondsBetween(m_spanOldest, m_spanNewest));
    p.setPen(BgrColor(ColorAux1));
    const int x =
        p.device()->width() - p.fontMetrics().horizontalAdvance(text + QStringLiteral("<>"));
    TextAt(p, x, h - LabelDY, text);
}

void TNgrafF::UpdateDrawTiming()
{
    const double e = double(GetTickMs() - DrawStartMs);
    DrawMsAvg = DrawMsAvg < 0 ? e : 0.05 * e + 0.95 * DrawMsAvg;
    DrawMs = DrawMsAvg;
}
