/*
 * Does the corner, centre and angle arithmetic for a rectangle held as five points, the fifth
 * repeating the first. Walking the points goes around the outline, and both the centre and the
 * crop rely on that order.
 */
#include "document/core/SelectionGeometry.h"

#include <cmath>

namespace ravlo {

std::array<ToolPoint, 5> closedRectangle(ToolPoint corner, ToolPoint current) {
    return {corner, ToolPoint{current.x, corner.y}, current, ToolPoint{corner.x, current.y}, corner};
}

PointF rotationCentre(const std::array<ToolPoint, 5>& r) {
    return {double((r[1].x + r[0].x) / 2), double((r[3].y + r[0].y) / 2)};
}

void rotatePoints(std::array<PointF, 5>& points, PointF c, PointF last, PointF now) {
    // The difference of two directions seen from the centre, so the pointer's distance from it
    // does not matter.
    const double angle = std::atan2(now.y - c.y, now.x - c.x) - std::atan2(last.y - c.y, last.x - c.x);
    const double cs = std::cos(angle), sn = std::sin(angle);
    for (PointF& p : points) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        p = {c.x + cs * dx - sn * dy, c.y + cs * dy + sn * dx};
    }
}

RotatedCrop rotatedCropOf(const std::array<ToolPoint, 5>& r) {
    // The topmost corner; ties go to the left-most, and among equal ones to the later point.
    int b = 0;
    for (int i = 1; i < 4; ++i)
        if (r[i].y < r[b].y || (r[i].y == r[b].y && r[i].x <= r[b].x)) b = i;
    // For b = 3 this reads point 4, the repeated first corner, so no wrap is needed. An unturned
    // rectangle (0,0) to (10,5) starts at point 0 and gives width 10, height 5 and angle 0.
    const ToolPoint next = r[b + 1];
    const ToolPoint previous = r[b == 0 ? 3 : b - 1];
    auto distance = [](ToolPoint a, ToolPoint z) { return std::hypot(double(z.x - a.x), double(z.y - a.y)); };
    return {r[b].x, r[b].y, int32_t(distance(r[b], next)), int32_t(distance(r[b], previous)),
            std::atan2(double(next.y - r[b].y), double(next.x - r[b].x))};
}

}  // namespace ravlo
