#pragma once
// A known graph history, the trace colours the graph tests use, and the pixels of the drawing.
#include "app/commonvars.h"
#include "link/graphhist.h"
#include "record/jxgraf.h"
#include "ui_jxgraf.h"

#include <QImage>
#include <QRect>
#include <functional>

// The trace colours of UseProbeColors as the drawing's pixels: voltage, current, power,
// resistance, multimeter.
inline constexpr QRgb TraceRgb[5] = {qRgb(0x00, 0x40, 0x80), qRgb(0x40, 0x00, 0x00),
                                     qRgb(0x80, 0x00, 0xFF), qRgb(0xFF, 0x80, 0x00),
                                     qRgb(0x00, 0xA0, 0xA0)};

inline void UseProbeColors()
{
    ColorVolt = 0x804000;
    ColorAmp = 0x000040;
    ColorPow = 0xFF0080;
    ColorRes = 0x0080FF;
    ColorDmm = 0xA0A000;
    ColorAux1 = 0x009080;
}

// Samples one second apart from 2024-03-15 12:00:00; field(i, t) gives trace t's value of the
// sample i places behind the newest.
inline void History(int n, const std::function<double(int, int)> &field)
{
    ClearGraphHistory();
    for (int i = n - 1; i >= 0; --i) {
        TGraphSample s;
        s.time = 45366.5 + (n - 1 - i) / 86400.0;
        s.volt = field(i, 0);
        s.curr = field(i, 1);
        s.power = field(i, 2);
        s.res = field(i, 3);
        s.dmm = field(i, 4);
        PushGraphSample(s);
    }
}

// The graph window's last drawing.
class GraphPixels
{
public:
    explicit GraphPixels(const TNgrafF &g) : m_g(g) {}
    const QImage &Bitmap() const { return m_g.ui->GrafIM->Bitmap; }
    QRgb Pixel(int x, int y) const { return Bitmap().pixel(x, y); }
    QRgb Background() const { return m_g.palette().color(QPalette::Window).rgb(); }
    // Pixels in r that are not the background.
    int Drawn(const QRect &r) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Pixel(x, y) != Background();
        return n;
    }

private:
    const TNgrafF &m_g;
};
