// The rectangle tracker of the Tracker and Float Text tools: a rectangle in window coordinates
// with eight resize handles outside it. A drag on a handle moves that handle's edges, a drag
// inside moves the whole rectangle, and a drag elsewhere draws a new one (the rubber band).
#pragma once

#include <cstdint>

#include "view/core/ViewGeometry.h"

namespace ravlo {

struct TrackRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return right - left <= 0 || bottom - top <= 0; }
    TrackRect normalized() const;
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const TrackRect&, const TrackRect&) = default;
};

constexpr int kHandleSize = 7;

// What a point of the window touches: nothing, the inside, or one of the handles, which sit
// just outside the corners and the middles of the edges.
enum class TrackHit { None, Inside, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

TrackHit trackerHit(const TrackRect& rect, Point p);
// The rectangle after dragging what `hit` touched by (dx, dy) (not normalized).
TrackRect trackerDrag(const TrackRect& start, TrackHit hit, int dx, int dy);

}  // namespace ravlo
