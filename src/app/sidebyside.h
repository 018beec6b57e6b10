#pragma once
// Where the main windows of several running copies go so that they stand side by side.
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

// A running copy greeted by a starting one: its main window goes to the top edge, and to left 20
// while it has not been told of any other copy (tileLeftMax 0). Nothing when its position came
// from the command line: it neither moves nor answers.
std::optional<QPoint> GreetedPosition(bool posFromCmdLine, int tileLeftMax, QPoint current);

struct TPeerPlacement {
    int tileLeftMax;              // the largest left edge told so far
    std::optional<QPoint> moveTo; // where the main window goes; none: it stays
};

// The starting copy told another copy's left edge: the largest edge told so far is kept, and
// unless its position came from the command line the main window goes 30 pixels to the right of
// it (ownWidth: the main window's own width) at the top edge.
//
// desktop is the union of the screens. An edge that is no window's edge on it (beyond its right
// end or more than one desktop width left of it) is ignored as a whole; a place that would put
// the main window wholly beyond the right end of the desktop is not taken.
TPeerPlacement PlaceBesidePeerRule(bool posFromCmdLine, int tileLeftMax, std::int64_t peerLeft,
                                   int ownWidth, const QRect &desktop);
