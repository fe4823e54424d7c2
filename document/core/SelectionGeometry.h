// The arithmetic of the selection polygon: the Shift rectangle, its right-drag rotation and
// move, and the turned rectangle that Crop cuts out of it. Points are top-down image
// coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "document/core/ToolState.h"

namespace ravlo {

constexpr int kMaxSelectionPoints = 8000;
// A free-hand drag keeps this many points (the polygon is then closed after them).
constexpr int kFreeHandPoints = 7998;

struct PointF {
    double x = 0, y = 0;
};

// The closed rectangle from `corner` to `current`: corner, (x, y0), (x, y), (x0, y), corner.
std::array<ToolPoint, 5> closedRectangle(ToolPoint corner, ToolPoint current);

// The centre a Shift rectangle turns around: the middle of points 0 and 1 across, of points 0
// and 3 down, in integer division.
PointF rotationCentre(const std::array<ToolPoint, 5>& rectangle);

// Turns `points` around `centre` by the angle the pointer swept from `last` to `now`.
void rotatePoints(std::array<PointF, 5>& points, PointF centre, PointF last, PointF now);

// The turned rectangle of a 5-point selection as the rotated crop takes it: its top corner,
// the lengths of its two edges from there and the angle of the first edge in radians.
struct RotatedCrop {
    int32_t x = 0, y = 0, width = 0, height = 0;
    double angle = 0;
};
RotatedCrop rotatedCropOf(const std::array<ToolPoint, 5>& rectangle);

}  // namespace ravlo
