/*
 * Turns the main window's control rectangles into the places of the graph and of the start-up
 * picture for the wide or narrow layout, and picks the colour scheme. IsDarkColors compares
 * luminances, SplashPlace reuses GraphBounds in the wide layout, and ApplySchemeColors writes the
 * shared colour globals.
 */
#include "panel/layoutrules.h"

#include "app/commonvars.h"

double Luminance(const QColor &c)
{
    return 0.3 * c.red() + 0.59 * c.green() + 0.11 * c.blue();
}

bool IsDarkColors(const QColor &window, const QColor &windowText)
{
    return Luminance(windowText) > Luminance(window);
}

QRect GraphBounds(bool wide, const TLayoutPlaces &p)
{
    if (wide) {
        const int top = p.panelv.top();
        const int left = p.tabInfo.left() + p.tabInfo.width() + p.panelv.left();
        const int width = p.clientWidth - left - p.panelv.left();
        const int height = p.tabInfo.top() + p.tabInfo.height() - top;
        return QRect(left, top, width, height);
    }
    const int top = p.panelp.top() + p.panelv.height() + 5;
    const int left = p.panelp.left();
    const int width = p.windowWidth - 2 * p.panelp.left() + 1;
    // Narrow example: panelp top 10, panelv height 100 and runpanTop 424 give top 115 and height
    // 301, which ends 8 pixels above runpan.
    const int height = p.runpanTop - 8 - top;
    return QRect(left, top, width, height);
}

TSplashPlace SplashPlace(bool wide, const TLayoutPlaces &p)
{
    if (wide) {
        const QRect graph = GraphBounds(true, p);
        return {graph.topLeft(), graph};
    }
    constexpr int areaBottom = 400;
    const QPoint at(p.panelp.left(), p.panelp.top() + p.panelv.height() + 8);
    return {at, QRect(at, QPoint(p.windowWidth - p.panelp.left(), areaBottom))};
}

TSchemeControls ApplySchemeColors(bool dark)
{
    if (dark) {
        ColorAux2 = 0x00FFFF;
        ColorVolt = 0xFF6040;
        ColorAmp = 0x4040FF;
        ColorDmm = 0xFFFF00;
        ColorAux1 = 0x00FFA0;
        return {0x202020, true, 0x008000};
    }
    // The light scheme sets only these two globals; the others keep whatever values they already
    // hold.
    ColorDmm = 0x808000;
    ColorAux2 = 0x002080;
    return {0xC0C0C0, false, 0x00FF00};
}
