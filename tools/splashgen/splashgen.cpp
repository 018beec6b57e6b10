// Draws the program's start-up picture (src/panel/zobrazok.png, 477 x 208, RGBA): a bench
// supply's front with its two readouts beside the program's name and a stepped U/I curve.
//
// Build and run once after a change, then commit the picture:
//   g++ -std=c++20 -fPIC tools/splashgen/splashgen.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/splashgen && QT_QPA_PLATFORM=offscreen /tmp/splashgen src/panel/zobrazok.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Picture size in pixels; the background in main is sized from these, so the other drawing assumes
// 477 x 208.
constexpr int W = 477;
constexpr int H = 208;

void drawReadout(QPainter &p, const QRectF &r, const QString &text, const QColor &digits)
{
    p.setPen(QPen(QColor(70, 80, 90), 1.5));
    p.setBrush(QColor(8, 10, 12));
    p.drawRoundedRect(r, 4, 4);
    QFont f("DejaVu Sans Mono");
    // The digit height follows the box height, so a 40 px readout gets int(24.8) = 24 px digits.
    f.setPixelSize(int(r.height() * 0.62));
    f.setBold(true);
    p.setFont(f);
    p.setPen(digits);
    // Digits sit right-aligned, 4 px in from the left and 6 px in from the right edge.
    p.drawText(r.adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, text);
}

void drawKnob(QPainter &p, QPointF c, double radius)
{
    // Moving the gradient centre up and left by a third of the radius puts the highlight at the
    // knob's top-left.
    QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    g.setColorAt(0, QColor(200, 205, 210));
    g.setColorAt(1, QColor(80, 85, 92));
    p.setPen(QPen(QColor(40, 44, 50), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(30, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The pointer runs up and to the right at 45 degrees, about 7.7 px each way for a radius of
    // 14.
    p.drawLine(c, c + QPointF(radius * 0.55, -radius * 0.55));
}

void drawTerminal(QPainter &p, QPointF c, const QColor &colour)
{
    p.setPen(QPen(colour.darker(170), 1.5));
    p.setBrush(colour);
    // A coloured ring with a darker outline, then a 3 px dark hole on top.
    p.drawEllipse(c, 8, 8);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(c, 3, 3);
}

void drawSupply(QPainter &p)
{
    // The body spans x 18 to 214 and y 26 to 176, so the control row at y 153 falls below the
    // current readout's bottom at 126.
    const QRectF body(18, 26, 196, 150);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(222, 226, 230));
    g.setColorAt(1, QColor(168, 174, 182));
    p.setPen(QPen(QColor(60, 66, 74), 2));
    p.setBrush(g);
    p.drawRoundedRect(body, 10, 10);
    drawReadout(p, QRectF(30, 40, 172, 40), "12.00V", QColor(255, 96, 64));
    drawReadout(p, QRectF(30, 86, 172, 40), "1.500A", QColor(80, 230, 120));
    drawKnob(p, QPointF(48, 153), 14);
    drawKnob(p, QPointF(88, 153), 14);
    drawTerminal(p, QPointF(150, 153), QColor(210, 40, 40));
    drawTerminal(p, QPointF(184, 153), QColor(35, 35, 35));
}

void drawCurve(QPainter &p)
{
    // The curve starts at x 236, just right of the body; each x appears twice, making 38 px steps,
    // and a smaller y is higher.
    QPainterPath path(QPointF(236, 182));
    const double steps[][2] = {{262, 182}, {262, 160}, {300, 160}, {300, 140},
                               {338, 140}, {338, 168}, {376, 168}, {376, 150},
                               {414, 150}, {414, 176}, {452, 176}};
    for (const auto &s : steps)
        path.lineTo(s[0], s[1]);
    // Without NoBrush the open path would be filled back to its start.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 190, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void drawName(QPainter &p)
{
    QFont big("DejaVu Sans");
    big.setPixelSize(66);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(245, 248, 252));
    p.drawText(QRectF(232, 22, 230, 76), Qt::AlignLeft | Qt::AlignVCenter, "JUX");
    QFont small("DejaVu Sans");
    small.setPixelSize(19);
    p.setFont(small);
    p.setPen(QColor(160, 200, 240));
    p.drawText(QRectF(236, 96, 230, 26), Qt::AlignLeft | Qt::AlignVCenter, "power supply control");
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any argument check.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: splashgen <output.png>\n");
        return 2;
    }
    QImage img(W, H, QImage::Format_ARGB32);
    // The corners outside the rounded background stay transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient back(0, 0, 0, H);
    back.setColorAt(0, QColor(32, 50, 72));
    back.setColorAt(1, QColor(18, 28, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    // The 1 px inset keeps the antialiased edge inside the image.
    p.drawRoundedRect(QRectF(1, 1, W - 2, H - 2), 18, 18);
    // Later calls paint over earlier ones.
    drawSupply(p);
    drawCurve(p);
    drawName(p);
    p.end();
    // Returns 0 on success and 1 if saving fails; 2 means no output path was given.
    return img.save(argv[1], "PNG") ? 0 : 1;
}
