// The graph window: creation, showing, its handlers and its private message.
#include "record/jxgraf.h"

#include "app/commonvars.h"
#include "link/graphhist.h"
#include "platform/monofont.h"
#include "ui_jxgraf.h"

#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QWheelEvent>
#include <utility>

// The destructor clears it only while it still names this window.
TNgrafF *NgrafF = nullptr;

TTraceValues GraphMax{}, GraphMin{}, GraphScale{};
// Redraw draws only images narrower than GraphMaxWidth, so each trace run of at most one width of
// points fits.
std::array<QPoint, GraphMaxWidth + 1> GraphPts;
int GraphLast = -1;
int GraphOffset = 0;
int CursorX = -1;
// Starts true so the first redraw allocates the bitmap; every bounds change sets it again.
bool GraphResize = true;
int LabelDY = 0;
std::int64_t DrawStartMs = 0;
// -1 until a redraw has been timed: the first time is taken whole, later ones weigh 5 % into the
// average.
double DrawMsAvg = -1;

namespace {

// The graph's text size in pixels.
constexpr int GraphFontPixels = 12;
// The lower legends sit LabelDY above the bottom: a 15-pixel font height gives int(24.15) = 24.
constexpr double LabelRowFactor = 1.61;

} // namespace

TNgrafF::TNgrafF(QWidget *parent) : QWidget(parent), ui(new Ui::TNgrafF)
{
    ui->setupUi(this);
    // Sized once, so TakeView copies up to one image width into it without reallocating.
    m_shown.resize(GraphMaxWidth + 1);
    ui->GrafIM->installEventFilter(this);
    connect(ui->GrafHistScB, &QScrollBar::valueChanged, this, &TNgrafF::GrafHistScBChange);
    // Made before FormCreate, which publishes its handle as hGraphWnd; messages to that handle
    // reach WMGraphCmd.
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMGraphCmd(m); });
    FormCreate();
}

TNgrafF::~TNgrafF()
{
    // Each global is reset only if it still belongs to this window, so a newer window's values
    // survive.
    if (NgrafF == this)
        NgrafF = nullptr;
    if (hGraphWnd == m_sink->handle())
        hGraphWnd = 0;
    delete ui;
}

void TNgrafF::FormCreate()
{
    hGraphWnd = m_sink->handle();
    ShowVolt = ShowAmp = ShowPow = ShowRes = ShowDmm = true;
    DrawMsAvg = -1;
    CursorX = -1;
}

void TNgrafF::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only shows the program asks for, not those the window system causes, reset the scroll bar,
    // font and label offset.
    if (!e->spontaneous())
        FormShow();
}

void TNgrafF::FormShow()
{
    ui->GrafHistScB->hide();
    const QFont f = MonoFont(MonoFamilyOrLayout(MonoFontName), GraphFontPixels);
    setFont(f);
    ui->GrafIM->setFont(f);
    LabelDY = int(QFontMetrics(f).height() * LabelRowFactor);
    hGraphWnd = m_sink->handle();
}

void TNgrafF::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FormChangeBounds();
}

void TNgrafF::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    FormChangeBounds();
}

void TNgrafF::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        FormChangeBounds();
}

void TNgrafF::FormChangeBounds()
{
    GraphResize = true;
}

bool TNgrafF::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != ui->GrafIM)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(e);
        // The release that ends a double click ends no second click.
        if (std::exchange(m_doubleClick, false))
            return true;
        // A release outside the image, after dragging off it, toggles nothing.
        if (me->button() == Qt::LeftButton && ui->GrafIM->rect().contains(me->position().toPoint()))
            GrafIMClick();
        return true;
    }
    // With its release swallowed, a double click toggles the pause once, like a single click.
    case QEvent::MouseButtonDblClick: m_doubleClick = true; return true;
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        GrafIMMouseMove(at.x(), at.y());
        return true;
    }
    // The cursor is left out from the next redraw on; no redraw is made here.
    case QEvent::Leave: GrafIMMouseLeave(); break;
    case QEvent::Wheel: {
        // Only the sign counts: one scroll step per wheel event.
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        if (dy < 0)
            GrafIMMouseWheelDown();
        else if (dy > 0)
            GrafIMMouseWheelUp();
        return true;
    }
    // The image takes the room the scroll bar leaves: its bitmap follows at the next redraw.
    case QEvent::Resize: GraphResize = true; break;
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

void TNgrafF::GrafIMClick()
{
    GraphPaused = !GraphPaused;
    ui->GrafHistScB->setVisible(GraphPaused);
    // The image's new height counts for this redraw already.
    layout()->activate();
    Redraw();
    PostMessage(hMainWnd, WM_MAIN_NOTIFY,
                GraphPaused ? MainNotify::GraphPaused : MainNotify::GraphResumed, 0);
}

void TNgrafF::GrafIMMouseMove(int X, int)
{
    // Moves during a redraw are dropped, so CursorX never changes mid-draw.
    if (GraphDrawing)
        return;
    CursorX = X;
    if (GraphPaused)
        Redraw();
}

void TNgrafF::GrafIMMouseLeave()
{
    CursorX = -1;
}

void TNgrafF::GrafIMMouseWheelDown()
{
    // The scroll bar is visible only while paused; a lower value looks further back in the
    // history.
    if (ui->GrafHistScB->isVisibleTo(this))
        ui->GrafHistScB->setValue(ui->GrafHistScB->value() - 1);
}

void TNgrafF::GrafIMMouseWheelUp()
{
    if (ui->GrafHistScB->isVisibleTo(this))
        ui->GrafHistScB->setValue(ui->GrafHistScB->value() + 1);
}

void TNgrafF::GrafHistScBChange()
{
    if (GraphPaused)
        Redraw();
}

void TNgrafF::UpdateGraph()
{
    if (!isVisible())
        return;
    // The minimum is set only once the history outgrows the image; before that it keeps its last
    // value.
    if (const std::optional<int> min = GraphScrollMinimum(ui->GrafIM->width(), GraphHistoryCount()))
        ui->GrafHistScB->setMinimum(*min);
    if (!GraphPaused)
        Redraw();
}

void TNgrafF::WMGraphCmd(const WinMsg &m)
{
    if (m.msg != WM_GRAPHCMD)
        return;
    // Every code has its case, so that a new one cannot be left without; a number that is no
    // code matches none and is ignored.
    switch (m.code<GraphCmd>()) {
    case GraphCmd::Redraw: Redraw(); break;
    }
}
