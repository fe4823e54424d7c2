/*
 * Turns shapes into lists of points without changing the image. Every shape ends in addPoint(),
 * which drops what lies outside the image and stores the pixel's present colour, so the caller can
 * paint the list and later undo it. Gaps of dashed pens are listed too, marked by their kind.
 * Circles are built from ellipses and strokes from lines. A pixel can occur several times in one
 * list, each time with the same old colour, as nothing is painted meanwhile.
 */
#include "view/core/Shapes.h"

#include <cmath>

namespace ravlo {

namespace {

bool inside(const kit::Image& image, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < int32_t(image.width()) && y < int32_t(image.height());
}

void addPoint(PointList& out, const kit::Image& image, int32_t x, int32_t y, int32_t kind) {
    if (inside(image, x, y)) out.push_back({x, y, colourAt(image, x, y), kind});
}

// Every pixel within the pen's half width of the centre: one pixel for widths 1 and 2.
void addDisk(PointList& out, const kit::Image& image, const Pen& pen, int32_t px, int32_t py, int32_t kind) {
    // The halving drops the remainder: width 1 gives radius 0 and one pixel, widths 2 and 3 give
    // radius 1 and a plus of five.
    const int32_t r = int32_t(pen.width >> 1);
    for (int32_t i = -r; i <= r; ++i)
        for (int32_t j = -r; j <= r; ++j)
            if (i * i + j * j <= r * r) addPoint(out, image, px + i, py + j, kind);
}

// A dash pattern of four painted steps and four left.
int32_t dashKind(const Pen& pen, int64_t step) { return pen.style == kDashed && step % 8 >= 4 ? kGap : kPaint; }

// Half height of an ellipse column, or -1 where the square root is undefined.
int32_t halfHeight(double rx, double ry, double dx) {
    // Solves the ellipse equation for the row distance: radii 5 and 5 at dx = 3 give sqrt(25 - 9)
    // = 4.
    const double square = ry * ry - ry * dx * dx * ry / (rx * rx);
    // Written as a negation so that NaN, which a zero radius can produce, is refused along with
    // negative values.
    if (!(square >= 0)) return -1;
    return int32_t(std::sqrt(square));
}

void addColumnRows(PointList& out, const kit::Image& image, int32_t x, int32_t b, double ry, int32_t from, int32_t to,
                   int32_t kind) {
    for (int32_t offset = from; offset <= to; ++offset)
        addPoint(out, image, x, int32_t(b + offset + ry), kind);
}

}  // namespace

uint32_t colourAt(const kit::Image& image, int32_t x, int32_t y) {
    const kit::Rgb c = image.pixelColor(x, int32_t(image.height()) - 1 - y, false);
    // Red goes into the lowest byte and blue into the third. The point must lie inside the image,
    // which addPoint() checks first.
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
}

void addLine(PointList& out, const kit::Image& image, const Pen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (pen.style != kSolid && pen.style != kDashed) return;
    // A single point has no direction; the division by its length of 0 below would fail.
    if (x1 == x2 && y1 == y2) {
        addDisk(out, image, pen, x1, y1, kPaint);
        return;
    }
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    // Centres lie one pixel length apart, so dashes are measured along the line whatever its
    // slope. From (0, 0) to (3, 4) the length is 5 and six disks are set, each 0.6 and 0.8 further
    // on.
    const auto steps = int64_t(length);
    for (int64_t i = 0; i <= steps; ++i)
        addDisk(out, image, pen, int32_t(x1 + double(i) * ux), int32_t(y1 + double(i) * uy), dashKind(pen, i));
}

void addRectangle(PointList& out, const kit::Image& image, const Pen& pen, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, bool filled) {
    if (filled) {
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) {
                // A pixel is painted only if both its column and its row fall in the first four of
                // eight, which leaves separate 4 by 4 blocks.
                const bool gap = pen.style == kDashed && ((x - left) % 8 > 3 || (y - top) % 8 > 3);
                addPoint(out, image, x, y, gap ? kGap : kPaint);
            }
        return;
    }
    // Each pass draws one frame further inwards. Corners are listed by a row and a column; where
    // their dashes disagree the pixel is painted, since gaps write nothing.
    for (int32_t k = 0; k < int32_t(pen.width); ++k) {
        for (int32_t x = left; x <= right; ++x) {
            addPoint(out, image, x, top + k, dashKind(pen, x - left));
            addPoint(out, image, x, bottom - k, dashKind(pen, x - left));
        }
        for (int32_t y = top; y <= bottom; ++y) {
            addPoint(out, image, left + k, y, dashKind(pen, y - top));
            addPoint(out, image, right - k, y, dashKind(pen, y - top));
        }
    }
}

void addEllipse(PointList& out, const kit::Image& image, const Pen& pen, int32_t a, int32_t b, int32_t c, int32_t d,
                bool filled) {
    // Both edges are inclusive, hence the + 1: columns 0 to 9 give a radius of 5. The inner
    // ellipse fills the box shrunk by the pen width on every side, so width 2 leaves columns 2 to
    // 7 and radius 3.
    const double rx = (c - a + 1) / 2.0, ry = (d - b + 1) / 2.0;
    const auto w = int32_t(pen.width);
    const double innerRx = (c - w - (a + w) + 1) / 2.0, innerRy = (d + 1 - 2 * w - b) / 2.0;
    for (int32_t x = a; x <= c; ++x) {
        const int32_t outer = halfHeight(rx, ry, (x - a) - rx);
        if (outer < 0) continue;
        if (filled) {
            for (int32_t offset = -outer; offset <= outer; ++offset) {
                const auto y = int32_t(b + offset + ry);
                const bool gap = pen.style == kDashed && ((x - a) % 8 > 3 || (y - b) % 8 > 3);
                addPoint(out, image, x, y, gap ? kGap : kPaint);
            }
            continue;
        }
        const int32_t kind = dashKind(pen, x - a);
        // Columns within the pen width of either side miss the inner ellipse and are drawn whole.
        const bool edgeColumn = x < a + w || x > c - w;
        const int32_t inner = edgeColumn ? -1 : halfHeight(innerRx, innerRy, (x - (a + w)) - innerRx);
        if (inner < 0) {
            // Outside the inner ellipse the whole column belongs to the outline.
            addColumnRows(out, image, x, b, ry, -outer, outer, kind);
        } else if (outer > inner) {
            // Two runs, above and below the hollow: outer 8 and inner 5 paint offsets -8 to -6 and
            // 6 to 8.
            addColumnRows(out, image, x, b, ry, -outer, -inner - 1, kind);
            addColumnRows(out, image, x, b, ry, inner + 1, outer, kind);
        }
    }
}

void addCircle(PointList& out, const kit::Image& image, const Pen& pen, int32_t cx, int32_t cy, int32_t px,
               int32_t py, bool filled) {
    const double dx = double(cx) - px, dy = double(cy) - py;
    // The second point sets the radius, with its fraction dropped; the box is 2 * radius + 1
    // pixels wide.
    const auto radius = int32_t(std::sqrt(dx * dx + dy * dy));
    addEllipse(out, image, pen, cx - radius, cy - radius, cx + radius, cy + radius, filled);
}

void addStroke(PointList& out, const kit::Image& image, const Pen& pen, const std::vector<PaintPoint>& points) {
    // Fewer than two points add nothing. The dash pattern starts afresh with each segment.
    for (size_t i = 1; i < points.size(); ++i)
        addLine(out, image, pen, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

}  // namespace ravlo
