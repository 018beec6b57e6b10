#pragma once
// The graph window: draws the sample history (five traces, scales, legends, time span, cursor
// readout), pauses and resumes on a click and scrolls through the history while paused.
#include "platform/winmsg.h"
#include "record/graphrules.h"

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace Ui {
class TNgrafF;
}
class QPainter;

// ---- graph state (main thread) ----
extern TTraceValues GraphMax, GraphMin, GraphScale;
extern std::array<QPoint, GraphMaxWidth + 1> GraphPts;
extern int GraphLast;   // shown samples - 1
extern int GraphOffset; // history index of the newest shown sample
extern int CursorX;     // mouse x over the image, -1 none
extern bool GraphResize;
extern int LabelDY;
extern std::int64_t DrawStartMs;
extern double DrawMsAvg;

class TNgrafF : public QWidget
{
public:
    explicit TNgrafF(QWidget *parent = nullptr);
    ~TNgrafF() override;

    // Paints the whole graph into the image's bitmap. Returns at once while a redraw runs.
    void Redraw();
    // After a new sample: the scroll range follows the history, and a running graph redraws.
    // Nothing while the window is hidden.
    void UpdateGraph();

    // The image's handlers.
    void GrafIMClick();
    void GrafIMMouseMove(int X, int Y);
    void GrafIMMouseLeave();
    void GrafIMMouseWheelDown();
    void GrafIMMouseWheelUp();
    void GrafHistScBChange();

    Ui::TNgrafF *ui;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormCreate();
    void FormShow();
    void FormChangeBounds();
    void WMGraphCmd(const WinMsg &m);

    // The steps of one redraw.
    void DrawGraph(int w, int h);
    void TakeView(int w);
    void ComputeScales(int h);
    void DrawCursor(QPainter &p, int h);
    void DrawTraces(QPainter &p, int h);
    void DrawLegends(QPainter &p, int h);
    void DrawTimeSpan(QPainter &p, int h);
    void UpdateDrawTiming();
    int TopTrace() const;

    MessageSink *m_sink;
    bool m_doubleClick = false; // the image got the second press of a double click
    // One redraw's copy of the shown samples (newest first) and of the two samples the time span
    // is measured between.
    std::vector<TGraphSample> m_shown;
    bool m_haveSpan = false;
    double m_spanNewest = 0;
    double m_spanOldest = 0;
};

extern TNgrafF *NgrafF;
