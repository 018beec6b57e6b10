#pragma once
// The rules of the main window's layouts and colour scheme, without a window.
#include <QColor>
#include <QRect>
#include <cstdint>

// 0.3 R + 0.59 G + 0.11 B, with R, G and B from 0 to 255.
double Luminance(const QColor &c);
// The dark scheme: the system's window text is brighter than its window (equal: light).
bool IsDarkColors(const QColor &window, const QColor &windowText);

// Sizes of the two layouts.
constexpr int NarrowWidth = 520;
constexpr int NarrowHeight = 798;
constexpr int NarrowTabTop = 464;
constexpr int NarrowStatusRowTop = 424; // runpan, Output, freezel
constexpr int WideTabTop = 248;
constexpr int WideStatusRowTop = 211;
constexpr int WideStartWidth = 999;
constexpr int WideStartHeight = 580;

// Where the controls stand that the graph's place is measured from, in client coordinates.
struct TLayoutPlaces {
    QRect panelv;
    QRect panelp;
    QRect tabInfo;
    int runpanTop = 0;
    int windowWidth = 0; // the main window's width
    int clientWidth = 0; // its client area's width
};

// The graph window's bounds in the main window's client area: beside the lower half in the wide
// layout, between the readouts and the status row in the narrow one.
QRect GraphBounds(bool wide, const TLayoutPlaces &p);

// Where the start-up picture goes (its top-left corner) and the area cleared for it. Narrow: below
// the readouts, the area down to y 400; wide: the graph's place, which the picture keeps to.
struct TSplashPlace {
    QPoint at;
    QRect area;
};
TSplashPlace SplashPlace(bool wide, const TLayoutPlaces &p);

// The control colours that go with a scheme (0xBBGGRR).
struct TSchemeControls {
    std::uint32_t panel;    // panelp and panelr
    bool greyRunpanFont;    // runpan's text 0x808080
    std::uint32_t outputOn; // the Output panel while the output is on
};
// Sets the shared colour variables for the scheme and returns the controls' colours.
TSchemeControls ApplySchemeColors(bool dark);
