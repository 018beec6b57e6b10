/*
 * Pure placement rules that touch no window: one for a greeted copy, one for a starting copy told
 * a peer's left edge.
 */
#include "app/sidebyside.h"

namespace {

constexpr int TopEdge = 1;
constexpr int FirstLeft = 20;
constexpr int Gap = 30;

} // namespace

std::optional<QPoint> GreetedPosition(bool posFromCmdLine, int tileLeftMax, QPoint current)
{
    if (posFromCmdLine)
        return std::nullopt;
    return QPoint(tileLeftMax == 0 ? FirstLeft : current.x(), TopEdge);
}

TPeerPlacement PlaceBesidePeerRule(bool posFromCmdLine, int tileLeftMax, std::int64_t peerLeft,
                                   int ownWidth, const QRect &desktop)
{
    TPeerPlacement r{tileLeftMax, std::nullopt};
    // For a desktop at left 0 and width 1920, edges from -1920 to 1919 count.
    const std::int64_t lowest = std::int64_t(desktop.left()) - desktop.width();
    if (peerLeft < lowest || peerLeft > desktop.right())
        return r;
    if (peerLeft > tileLeftMax)
        r.tileLeftMax = int(peerLeft);
    if (posFromCmdLine)
        return r;
    // Summed in 64 bits; tileLeftMax 500, Gap 30 and ownWidth 800 give left 1330, taken when the
    // desktop's right is at least 1330.
    const std::int64_t left = std::int64_t(r.tileLeftMax) + Gap + ownWidth;
    if (left <= desktop.right())
        r.moveTo = QPoint(int(left), TopEdge);
    return r;
}
