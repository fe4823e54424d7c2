/*
 * Draws pixels, polygons, pen lines, scaled pictures and text into a 24-bit image that create
 * binds and paints white. While measuring_ is set, the same calls touch no pixels and just grow
 * seenBox_, which measured hands back. Callers count rows from the top, but the image stores them
 * bottom-up, so pixel access flips y. Wide strokes are broken into polygons for fill, while fill,
 * hairlines, blit and turnedText cut their work to clip_ and then write through put.
 */
#include "kit/codecs/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/ops/PixelMap.h"
#include "kit/ops/text/TextDraw.h"

namespace kit {

// Keeps a plain pointer to target, which must outlive the drawing. A failed creation leaves the
// canvas as it was. resetClip comes last because it reads the new width and height.
bool MetafileCanvas::create(uint32_t width, uint32_t height, Image& target) {
    if (!target.create(width, height, 24, target.type())) return false;
    for (uint32_t y = 0; y < height; ++y) std::memset(target.row(y), 0xFF, size_t(width) * 3);
    image_ = &target;
    width_ = width;
    height_ = height;
    resetClip();
    return true;
}

// The box is copied out either way, but means something only when the result is true.
bool MetafileCanvas::measured(ClipBox& box) const {
    box = seenBox_;
    return seen_;
}

// One infinite or NaN point would spoil the box, so such points are dropped. The first point seeds
// all four sides, which keeps the origin out: (5,7) then (2,9) gives 2, 7, 5, 9.
void MetafileCanvas::include(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!seen_) seenBox_ = {x, y, x, y};
    seenBox_.left = std::min(seenBox_.left, x);
    seenBox_.top = std::min(seenBox_.top, y);
    seenBox_.right = std::max(seenBox_.right, x);
    seenBox_.bottom = std::max(seenBox_.bottom, y);
    seen_ = true;
}

// Replaces the former clip rather than narrowing it. Cutting it to the picture is what lets put go
// without a bounds check. A clip outside the picture ends up empty: 120 to 150 on a width of 100
// becomes 120 to 100, which no pixel passes.
void MetafileCanvas::setClip(const ClipBox& clip) {
    clip_.left = std::max(0.0, clip.left);
    clip_.top = std::max(0.0, clip.top);
    clip_.right = std::min(double(width_), clip.right);
    clip_.bottom = std::min(double(height_), clip.bottom);
}

void MetafileCanvas::resetClip() { clip_ = {0, 0, double(width_), double(height_)}; }

// Left and top belong to the clip, right and bottom don't: with a right side of 100, x = 99 passes
// and 100 fails.
bool MetafileCanvas::inClip(int32_t x, int32_t y) const {
    return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
}

// Checks nothing, so callers must clip first. With a height of 100, y = 0 lands in stored row 99.
void MetafileCanvas::put(int32_t x, int32_t y, Rgb colour) {
    uint8_t* p = image_->row(height_ - 1 - uint32_t(y)) + size_t(x) * 3;
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
}

void MetafileCanvas::setPixel(int32_t x, int32_t y, Rgb colour) {
    if (measuring_) return include(x, y);
    if (inClip(x, y)) put(x, y, colour);
}

// Scans row by row and pairs the crossings of all figures together, so one figure can cut a hole
// in another. Figures are closed implicitly.
void MetafileCanvas::fill(const std::vector<Figure>& figures, bool winding, const Paint& paint) {
    // Stored with y0 above y1; direction remembers whether the outline ran down (1) or up (-1),
    // for the winding rule.
    struct Edge {
        double x0, y0, x1, y1;
        int direction;
    };
    if (measuring_) {
        for (const Figure& f : figures)
            for (const PointF& p : f) include(p.x, p.y);
        return;
    }
    std::vector<Edge> edges;
    double top = clip_.bottom, bottom = clip_.top;
    for (const Figure& f : figures) {
        for (size_t i = 0; i < f.size(); ++i) {
            const PointF& a = f[i];
            const PointF& b = f[(i + 1) % f.size()];
            // One point that isn't finite drops the whole fill, since the crossings couldn't be
            // sorted or clipped sensibly.
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
            // A level edge never crosses a sample line, and would divide by zero in the crossing
            // formula.
            if (a.y == b.y) continue;
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
            top = std::min(top, std::min(a.y, b.y));
            bottom = std::max(bottom, std::max(a.y, b.y));
        }
    }
    if (edges.empty()) return;
    // Everything in doubles until clipped: points may lie far outside any integer range.
    const double rowFrom = std::max(clip_.top, std::floor(top)), rowTo = std::min(clip_.bottom, std::ceil(bottom));
    // Written as a negation so that NaN also returns here, before the casts to integers.
    if (!(rowFrom < rowTo)) return;
    const int32_t firstRow = int32_t(rowFrom), lastRow = int32_t(rowTo);
    std::vector<std::pair<double, int>> crossings;
    for (int32_t y = firstRow; y < lastRow; ++y) {
        const double sampleY = y + 0.5;  // pixel centres
        crossings.clear();
        // The lower end is left out, so where one edge ends and the next begins on a sample line,
        // the outline counts once and not twice.
        for (const Edge& e : edges)
            if (sampleY >= e.y0 && sampleY < e.y1)
                crossings.emplace_back(e.x0 + (sampleY - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction);
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // For two nested squares drawn the same way the winding count runs 1, 2, 1, 0 and
            // fills the middle; the even-odd rule finds 2 even there and leaves a hole.
            count += winding ? crossings[i].second : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside) continue;
            // A pixel is painted when its centre lies in the span, with the right end left out:
            // 2.3 to 5.5 gives 2 up to but not including 5. Shapes that touch therefore share no
            // pixels.
            const double from = std::max(clip_.left, std::ceil(crossings[i].first - 0.5));
            const double to = std::min(clip_.right, std::ceil(crossings[i + 1].first - 0.5));
            if (!(from < to)) continue;
            for (int32_t x = int32_t(from); x < int32_t(to); ++x) put(x, y, paint(x, y));
        }
    }
}

namespace {

// A disc as a polygon, for round pen ends and joins.
Figure disc(PointF c, double radius) {
    Figure f;
    const double around = radius * 2;  // may be huge or NaN in a hostile file
    // Corners follow the diameter, from 8 to 64: radius 10 gives 20. NaN fails both comparisons
    // and gets 8, so the cast sees only values between 8 and 64.
    const int steps = around >= 64 ? 64 : around > 8 ? int(around) : 8;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        f.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return f;
}

}  // namespace

// Up to a width of 1.5 the line is plotted pixel by pixel. Wider ones become a rectangle per
// segment and a disc per point; these overlap, which doesn't show in a solid colour.
void MetafileCanvas::stroke(const Figure& line, bool closed, double width, Rgb colour) {
    if (line.empty()) return;
    if (measuring_) {
        for (const PointF& p : line) include(p.x, p.y);
        return;
    }
    const size_t segments = closed ? line.size() : line.size() - 1;
    if (width <= 1.5) {
        // Hairline: one pixel per step along the longer axis.
        auto plot = [&](PointF a, PointF b) {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length = std::max(std::fabs(dx), std::fabs(dy));
            if (!std::isfinite(length)) return;
            // Only the part of the segment over the picture is walked.
            const double limit = 4.0 * (width_ + height_) + 8;
            const int steps = int(std::min(std::ceil(length), limit));
            for (int i = 0; i <= steps; ++i) {
                // A segment of no length has zero steps, so t stays 0 and one pixel is plotted
                // without a division by zero.
                const double t = steps ? double(i) / steps : 0;
                // Rounded and tested as doubles, since the coordinates may not fit an int32_t
                // before clipping.
                const double x = std::floor(a.x + dx * t + 0.5), y = std::floor(a.y + dy * t + 0.5);
                if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
                    put(int32_t(x), int32_t(y), colour);
            }
        };
        // An open line of one point has no segments, so its dot is plotted here.
        if (line.size() == 1) plot(line[0], line[0]);
        for (size_t i = 0; i < segments; ++i) plot(line[i], line[(i + 1) % line.size()]);
        return;
    }
    const double half = width / 2;
    const Paint solid = [colour](int32_t, int32_t) { return colour; };
    std::vector<Figure> pieces;
    for (size_t i = 0; i < segments; ++i) {
        const PointF a = line[i], b = line[(i + 1) % line.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // No direction can be taken from a segment without length; the disc at its point still
        // marks it.
        if (!(length > 0)) continue;
        // The normal scaled to half the width: from (0,0) to (10,0) at width 4 it is (0,2), and
        // the rectangle spans y from -2 to 2.
        const double nx = -(b.y - a.y) / length * half, ny = (b.x - a.x) / length * half;
        pieces.push_back({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    for (const PointF& p : line) pieces.push_back(disc(p, half));
    // Each piece alone: a fill walks only its own rows.
    for (const Figure& piece : pieces) fill({piece}, true, solid);
}

// Scales by taking the nearest source pixel for each target pixel centre. A right edge left of the
// left one, or a bottom above the top, mirrors the picture.
void MetafileCanvas::blit(const Image& source, double left, double top, double right, double bottom) {
    // The sum is enough as a test, because one infinite or NaN edge makes it so too.
    if (!source.isValid() || !std::isfinite(left + top + right + bottom)) return;
    if (measuring_) {
        include(left, top);
        include(right, bottom);
        return;
    }
    const double x0 = std::min(left, right), x1 = std::max(left, right);
    const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    if (x1 - x0 < 1e-9 || y1 - y0 < 1e-9) return;
    const bool mirrorX = right < left, mirrorY = bottom < top;
    const uint32_t sw = source.width(), sh = source.height();
    std::vector<uint8_t> bgr(size_t(sw) * 3);
    // Remembers the row now in bgr, so an enlarged picture doesn't convert the same row again; -1
    // matches none.
    int32_t cachedRow = -1;
    const double firstY = std::max(clip_.top, std::ceil(y0 - 0.5)), endY = std::min(clip_.bottom, std::ceil(y1 - 0.5));
    const double firstX = std::max(clip_.left, std::ceil(x0 - 0.5)), endX = std::min(clip_.right, std::ceil(x1 - 0.5));
    if (!(firstY < endY && firstX < endX)) return;
    const int32_t fromY = int32_t(firstY), toY = int32_t(endY), fromX = int32_t(firstX), toX = int32_t(endX);
    for (int32_t y = fromY; y < toY; ++y) {
        // Two source rows stretched over y 0 to 10: y = 3 gives 0.35, so row 0 from the top,
        // stored as row 1.
        double v = (y + 0.5 - y0) / (y1 - y0);
        if (mirrorY) v = 1 - v;
        const uint32_t sy = std::min(sh - 1, uint32_t(std::max(0.0, v * sh)));
        const int32_t stored = int32_t(sh - 1 - sy);
        if (stored != cachedRow) {
            detail::readBgrRow(source, uint32_t(stored), bgr.data());
            cachedRow = stored;
        }
        for (int32_t x = fromX; x < toX; ++x) {
            double u = (x + 0.5 - x0) / (x1 - x0);
            if (mirrorX) u = 1 - u;
            const uint32_t sx = std::min(sw - 1, uint32_t(std::max(0.0, u * sw)));
            const uint8_t* p = bgr.data() + size_t(sx) * 3;
            put(x, y, rgb(p[2], p[1], p[0]));
        }
    }
}

void MetafileCanvas::text(int32_t x, int32_t y, const TextInfo& info) {
    // Measuring notes the anchor alone, not the extent of the text.
    if (measuring_) return include(x, y);
    // A failed text leaves the rest of the picture; the image stays 24-bit.
    drawText(*image_, x, y, info);
    image_->clearLastError();
}

// Draws the text upright into a mask, then visits the pixels of the turned block's bounding box
// and looks each one up in the mask. Going backwards from the target leaves no gaps. x and y are
// the block's top left before turning.
void MetafileCanvas::turnedText(double x, double y, double pivotX, double pivotY, double degrees,
                                 const TextInfo& info) {
    uint32_t w = 0, h = 0;
    if (!measureText(info, w, h) || w == 0 || h == 0 || w > 16384 || h > 16384) return;
    // At 90 degrees c is 0 and s is 1, so a point 10 to the right of the pivot moves to 10 above
    // it.
    const double turn = degrees * M_PI / 180, c = std::cos(turn), s = std::sin(turn);
    // Screen rows run down, so anticlockwise is (dx c + dy s, -dx s + dy c).
    const auto turned = [&](double dx, double dy) { return PointF{pivotX + dx * c + dy * s, pivotY - dx * s + dy * c}; };
    const double ox = x - pivotX, oy = y - pivotY;
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const PointF corner : {turned(ox, oy), turned(ox + w, oy), turned(ox, oy + h), turned(ox + w, oy + h)}) {
        left = std::min(left, corner.x), right = std::max(right, corner.x);
        top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
    }
    if (measuring_) {
        include(left, top);
        include(right, bottom);
        return;
    }
    // The glyphs' coverage: white text on black, drawn upright.
    Image mask;
    if (!mask.create(w, h, 24)) return;
    TextInfo white = info;
    // White ink without a background makes the mask bytes plain coverage, whatever colours info
    // asks for.
    white.textColor = 0xFFFFFF;
    white.opaque = 0;
    if (!drawText(mask, 0, 0, white)) return;
    // Colours are packed with red in the low byte, so 0x0000FF is red.
    const Rgb ink = rgb(uint8_t(info.textColor), uint8_t(info.textColor >> 8), uint8_t(info.textColor >> 16));
    const Rgb back = rgb(uint8_t(info.backgroundColor), uint8_t(info.backgroundColor >> 8),
                         uint8_t(info.backgroundColor >> 16));
    const int32_t x0 = int32_t(std::max(std::floor(left), clip_.left)), x1 = int32_t(std::min(std::ceil(right), clip_.right));
    const int32_t y0 = int32_t(std::max(std::floor(top), clip_.top)), y1 = int32_t(std::min(std::ceil(bottom), clip_.bottom));
    for (int32_t py = y0; py < y1; ++py)
        for (int32_t px = x0; px < x1; ++px) {
            // Back to the upright block: turn the pixel's centre the other way.
            const double dx = px + 0.5 - pivotX, dy = py + 0.5 - pivotY;
            // The inverse of turned: the sign of s is swapped and the block's offset taken off,
            // which gives a position inside the upright mask.
            const double ux = dx * c - dy * s - ox, uy = dx * s + dy * c - oy;
            if (!(ux >= 0 && uy >= 0 && ux < w && uy < h)) continue;
            const uint32_t mx = uint32_t(ux), my = uint32_t(uy);
            const int cover = mask.row(h - 1 - my)[size_t(mx) * 3 + 1];
            // Uncovered pixels keep the picture, unless the text is opaque and its background has
            // to be painted.
            if (cover == 0 && !info.opaque) continue;
            uint8_t* p = image_->row(height_ - 1 - uint32_t(py)) + size_t(px) * 3;
            const Rgb under = info.opaque ? back : rgb(p[2], p[1], p[0]);
            // Adding 127 rounds to the nearest: 100 over 0 at cover 127 gives 12827 / 255 = 50,
            // where plain division would give 49.
            const auto mix = [cover](int a, int b) { return uint8_t((a * cover + b * (255 - cover) + 127) / 255); };
            put(px, py, rgb(mix(ink.red, under.red), mix(ink.green, under.green), mix(ink.blue, under.blue)));
        }
}

}  // namespace kit
