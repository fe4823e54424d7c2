/*
 * Hit testing and dragging for the tracker rectangle, as pure functions that keep no state between
 * calls. The hit found by trackerHit selects which edges trackerDrag shifts. A drag may carry an
 * edge past its opposite, and normalized sorts the edges again.
 */
#include "view/core/Tracker.h"

#include <algorithm>

namespace ravlo {

TrackRect TrackRect::normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

TrackHit trackerHit(const TrackRect& rect, Point p) {
    // A rectangle with swapped edges counts as empty here too, so it has to be normalized before
    // its handles can be hit.
    if (rect.isEmpty()) return TrackHit::None;
    const int midX = (rect.left + rect.right) / 2, midY = (rect.top + rect.bottom) / 2;
    struct Handle {
        int x, y;  // top-left of the handle square
        TrackHit hit;
    };
    const Handle handles[] = {
        {rect.left - kHandleSize, rect.top - kHandleSize, TrackHit::TopLeft},
        {midX - kHandleSize / 2, rect.top - kHandleSize, TrackHit::Top},
        {rect.right, rect.top - kHandleSize, TrackHit::TopRight},
        {rect.right, midY - kHandleSize / 2, TrackHit::Right},
        {rect.right, rect.bottom, TrackHit::BottomRight},
        {midX - kHandleSize / 2, rect.bottom, TrackHit::Bottom},
        {rect.left - kHandleSize, rect.bottom, TrackHit::BottomLeft},
        {rect.left - kHandleSize, midY - kHandleSize / 2, TrackHit::Left},
    };
    // On a small rectangle the squares overlap and the first in the list wins: with left 10 and
    // right 12, TopLeft covers x 3 to 9 and Top 8 to 14, so x 8 gives TopLeft.
    for (const Handle& h : handles)
        if (p.x >= h.x && p.x < h.x + kHandleSize && p.y >= h.y && p.y < h.y + kHandleSize) return h.hit;
    return rect.contains(p) ? TrackHit::Inside : TrackHit::None;
}

TrackRect trackerDrag(const TrackRect& start, TrackHit hit, int dx, int dy) {
    TrackRect r = start;
    // A corner sets one horizontal and one vertical flag, an edge handle just one; None sets no
    // flag and returns the start rectangle unchanged.
    const bool moveLeft = hit == TrackHit::TopLeft || hit == TrackHit::Left || hit == TrackHit::BottomLeft;
    const bool moveRight = hit == TrackHit::TopRight || hit == TrackHit::Right || hit == TrackHit::BottomRight;
    const bool moveTop = hit == TrackHit::TopLeft || hit == TrackHit::Top || hit == TrackHit::TopRight;
    const bool moveBottom = hit == TrackHit::BottomLeft || hit == TrackHit::Bottom || hit == TrackHit::BottomRight;
    if (hit == TrackHit::Inside) return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    if (moveLeft) r.left += dx;
    if (moveRight) r.right += dx;
    if (moveTop) r.top += dy;
    if (moveBottom) r.bottom += dy;
    return r;
}

}  // namespace ravlo
