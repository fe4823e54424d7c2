/*
 * Walks the selection polygon's segments and sorts their pixels into white and black lists, with
 * one counter carrying the dash pattern across corners.
 */
#include "view/core/SelectionOutline.h"

#include <cstdlib>

namespace ravlo {

namespace {

// Every pixel of the segment from a to b, both ends included (integer line stepping).
template <class Visit>
void stepLine(Point a, Point b, Visit visit) {
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    for (Point p = a;;) {
        visit(p);
        if (p.x == b.x && p.y == b.y) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

}  // namespace

OutlinePixels selectionOutline(const std::vector<Point>& points, int phase) {
    OutlinePixels out;
    if (points.size() < 3) return out;
    int counter = phase;
    for (size_t i = 1; i < points.size(); ++i)
        stepLine(points[i - 1], points[i], [&](Point p) {
            // From phase 0 the counter runs 1 to 8, white up to 4 and black after, then restarts.
            // A corner is visited by both of its segments, so it is listed twice and advances the
            // pattern twice.
            ++counter;
            (counter <= 4 ? out.white : out.black).push_back(p);
            if (counter >= 8) counter = 0;
        });
    return out;
}

}  // namespace ravlo
