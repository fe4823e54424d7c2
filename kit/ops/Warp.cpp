/*
 * Builds a new picture by mapping each destination pixel back through an affine map and reading
 * the source there. Along a destination row both source coordinates are straight lines in fixed
 * point, so the range of columns whose reads stay inside the source can be solved exactly
 * beforehand. planRow finds that range, forEachStrip walks the rows in narrow strips, and the row
 * functions use fast unchecked reads inside the range and checked reads on either side. The alpha
 * plane follows the same plan as the pixels. The source stays untouched until warp hands over the
 * finished result.
 */
#include "kit/ops/Warp.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit/ops/Interpolation.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/Sampling.h"

namespace kit::geometry {

namespace {

using Wide = __int128;

// Saturates at ±2^62, which fits 64 bits with room left for a further small addition such as a
// step.
int64_t clampWide(Wide v) {
    constexpr int64_t limit = int64_t(1) << 62;
    return v < -limit ? -limit : v > limit ? limit : int64_t(v);
}
// C++ division truncates towards zero, so a negative quotient with a remainder needs one less: -7
// / 2 gives -3, and the floor is -4.
Wide floorDiv(Wide n, Wide d) {  // d > 0
    Wide q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}
// Here truncation is wrong only for positive numerators: 7 / 2 gives 3 and is raised to 4, while
// -7 / 2 gives -3, which is already the ceiling.
Wide ceilDiv(Wide n, Wide d) {  // d > 0
    Wide q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return q;
}

// A source coordinate along a destination row: start + X·step, fixed point.
struct Line {
    int64_t start;
    int64_t step;
    // The product is formed in 128 bits, as a steep step times a far column can exceed 64.
    int64_t at(int64_t x) const { return clampWide(Wide(start) + Wide(x) * step); }
    Line shifted(int64_t by) const { return {start + by, step}; }
};

// Narrows [a, b) to the X with lo <= line(X) < hi, exactly; the warps read without checks there.
void narrow(const Line& line, int64_t lo, int64_t hi, int64_t& a, int64_t& b) {
    if (a >= b) return;
    // An empty target range occurs when the source is smaller than the kernel: width 3 with 4 taps
    // gives lo and hi both at 1. No column is then fast, and the checked reads do all the work.
    if (hi <= lo) {
        b = a;
        return;
    }
    Wide first, end;
    // A constant coordinate, such as y in an unrotated row, is inside for all columns or for none,
    // and there is no step to divide by.
    if (line.step == 0) {
        if (line.start < lo || line.start >= hi) b = a;
        return;
    }
    if (line.step > 0) {
        // Both bounds are the first X to reach a limit. With start 0, step 3, lo 0 and hi 10 the
        // columns are 0 to 3, as X = 3 reads 9 and X = 4 reads 12.
        first = ceilDiv(Wide(lo) - line.start, line.step);
        end = ceilDiv(Wide(hi) - line.start, line.step);
    } else {
        const Wide s = -Wide(line.step);
        // On a falling line hi bounds the beginning and lo the end. With start 10, step -3, lo 0
        // and hi 10, X = 0 is excluded because hi is exclusive, and the columns are 1 to 3,
        // reading 7, 4 and 1.
        first = floorDiv(Wide(line.start) - hi, s) + 1;
        end = floorDiv(Wide(line.start) - lo, s) + 1;
    }
    // The clamp must come before the values shrink to 64 bits, since a tiny step can push a
    // crossing point far out of range.
    const int64_t newA = std::max(a, clampWide(first)), newB = std::min(b, clampWide(end));
    if (newA < newB) {
        a = newA;
        b = newB;
    } else {
        b = a;  // empty, and still within the columns asked about
    }
}

struct RowLines {
    Line x, y;
};
// Each row's start is computed from the map itself, not from the row above, so rounding doesn't
// build up down the picture.
RowLines rowLines(const AffineMap& m, uint32_t row) {
    return {{toFixed(m.x0 + row * m.xy), toFixed(m.xx)}, {toFixed(m.y0 + row * m.yy), toFixed(m.yx)}};
}

// Bounds of the fixed-point source point within which a warp reads without checks:
// loX <= x < hiX and loY <= y < hiY.
struct ReadLimits {
    int64_t loX, hiX, loY, hiY;
};

// A destination row: its source lines (shifted for rounding where the reads want it) and the
// columns [fastBegin, fastEnd) that read without checks.
struct RowPlan {
    RowLines lines;
    int64_t fastBegin, fastEnd;
    // The unchecked columns within [begin, end).
    std::pair<int64_t, int64_t> fast(int64_t begin, int64_t end) const {
        // Both ends are clamped so that begin <= a <= b <= end, and the three loops of a row
        // function cover each column exactly once. A fast range of [100, 300) gives [256, 300) in
        // the strip [256, 384) and an empty range in the strip after it.
        const int64_t a = std::clamp(fastBegin, begin, end);
        return {a, std::clamp(fastEnd, a, end)};
    }
};

RowPlan planRow(const AffineMap& m, uint32_t row, uint32_t width, int64_t shift, const ReadLimits& limits) {
    RowLines lines = rowLines(m, row);
    lines.x = lines.x.shifted(shift);
    lines.y = lines.y.shifted(shift);
    int64_t a = 0, b = width;
    // The second call narrows what the first one left, so the surviving columns satisfy the limits
    // on x and y together.
    narrow(lines.x, limits.loX, limits.hiX, a, b);
    narrow(lines.y, limits.loY, limits.hiY, a, b);
    return {lines, a, b};
}

// Visits rows [first, last) in column strips: a strip of a band reads a compact patch of the
// source, where whole rows of a turned image would touch a page per source row.
template <class Fn>
void forEachStrip(const AffineMap& m, uint32_t width, int64_t shift, const ReadLimits& limits, uint32_t first,
                 uint32_t last, Fn&& fn) {
    constexpr int64_t kStrip = 128;
    std::vector<RowPlan> plans;
    plans.reserve(last - first);
    // The plans don't depend on the strip, so each row's divisions are done once and reused by
    // every strip across it.
    for (uint32_t y = first; y < last; ++y) plans.push_back(planRow(m, y, width, shift, limits));
    for (int64_t begin = 0; begin < width; begin += kStrip)
        for (uint32_t y = first; y < last; ++y) fn(y, plans[y - first], begin, std::min<int64_t>(begin + kStrip, width));
}

// --- Nearest neighbour, any depth -------------------------------------------------------------

template <int Bpp>
struct CopyFrom {
    ConstPlane plane;
    void operator()(uint8_t* out, int64_t x, int64_t sx, int64_t sy) const {
        copyPixel<Bpp>(plane.row(uint32_t(sy)), size_t(sx), out, size_t(x));
    }
};
// Alpha of a source without an alpha plane.
struct CopyOpaque {
    void operator()(uint8_t* out, int64_t x, int64_t, int64_t) const { out[x] = kOpaque; }
};

// The plan's lines are shifted by half a pixel: rounding to the nearest pixel is flooring there.
template <int Bpp, class Copy>
void nearestRow(const Copy& copy, int64_t width, int64_t height, int overflow, const uint8_t* fill, const RowPlan& plan,
                int64_t begin, int64_t end, uint8_t* out) {
    // The row is written in three runs: checked, unchecked, checked. Only the outer runs can meet
    // a coordinate beyond the source.
    const Line& lx = plan.lines.x;
    const Line& ly = plan.lines.y;
    const auto [a, b] = plan.fast(begin, end);
    // Background and transparent overflow write the fill value, and the other modes fold the
    // coordinate back into the source.
    const bool folds = overflow != kOverflowBackground && overflow != kOverflowTransparent;
    auto outside = [&](int64_t x) {
        // The shift floors negative values too, so a point just left of the source becomes -1 and
        // not 0.
        const int64_t sx = lx.at(x) >> kFixedBits, sy = ly.at(x) >> kFixedBits;
        // As unsigned numbers negative coordinates become huge, so one comparison per axis tests
        // both edges.
        if (uint64_t(sx) < uint64_t(width) && uint64_t(sy) < uint64_t(height))
            copy(out, x, sx, sy);
        else if (folds)
            copy(out, x, foldCoordinate(sx, width, overflow), foldCoordinate(sy, height, overflow));
        else
            putValue<Bpp>(out, size_t(x), fill);
    };
    for (int64_t x = begin; x < a; ++x) outside(x);
    int64_t vx = lx.at(a), vy = ly.at(a);
    // Adding whole fixed-point steps is exact, so the running values equal at(x) and agree with
    // the range narrow solved for.
    for (int64_t x = a; x < b; ++x, vx += lx.step, vy += ly.step) copy(out, x, vx >> kFixedBits, vy >> kFixedBits);
    for (int64_t x = b; x < end; ++x) outside(x);
}

// Copies whole pixels without mixing them, so the result keeps the source's depth. Transparent
// overflow needs an alpha plane in the result even when the source has none.
bool warpNearest(Image& image, const WarpRequest& r, Image& result) {
    const bool alpha = image.hasAlpha() || r.overflow == kOverflowTransparent;
    if (!makeResult(image, result, r.width, r.height, image.bpp(), alpha)) return false;
    const ConstPlane src = pixelPlane(std::as_const(image));
    const Plane dst = pixelPlane(result);
    uint8_t fill[3];
    // Below 24 bits a pixel is a palette index, so the fill must be an index as well.
    if (image.bpp() == 24) fillBytes(r.fill, 3, fill);
    else fill[0] = r.fill.index;
    const int64_t w = image.width(), h = image.height();
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        // The lines are already shifted by half a pixel, so the whole source from 0 up to its
        // width and height can be read without checks.
        const ReadLimits limits{0, w << kFixedBits, 0, h << kFixedBits};
        finished = forEachRowBand(image, r.height, uint64_t(r.width) * 3, [&](uint32_t first, uint32_t last) {
            forEachStrip(r.map, r.width, kFixedHalf, limits, first, last,
                        [&](uint32_t y, const RowPlan& plan, int64_t begin, int64_t end) {
                nearestRow<Bpp>(CopyFrom<Bpp>{src}, w, h, r.overflow, fill, plan, begin, end, dst.row(y));
                if (!alpha) return;
                uint8_t* a = result.alphaPlane() + size_t(y) * r.width;
                if (image.hasAlpha())
                    nearestRow<8>(CopyFrom<8>{alphaPlane(std::as_const(image))}, w, h, r.overflow, &r.fill.alpha, plan,
                                  begin, end, a);
                else
                    nearestRow<8>(CopyOpaque{}, w, h, r.overflow, &r.fill.alpha, plan, begin, end, a);
            });
        });
    });
    return finished || failStopped(image, r.op);
}

// --- Interpolated reads, colour results ---------------------------------------------------------

template <class Reader>
void bilinearRow(const Source<Reader>& s, const RowPlan& plan, int64_t begin, int64_t end, uint8_t* out) {
    constexpr int C = Reader::C;
    const RowLines& lines = plan.lines;
    const auto [a, b] = plan.fast(begin, end);
    for (int64_t x = begin; x < a; ++x) sampleBilinear(s, lines.x.at(x), lines.y.at(x), out + C * x);
    int64_t vx = lines.x.at(a), vy = lines.y.at(a);
    for (int64_t x = a; x < b; ++x, vx += lines.x.step, vy += lines.y.step) {
        // The limits passed to planRow guarantee that ix + 1 and the row below exist, so the four
        // neighbours are read straight from memory.
        const int64_t ix = vx >> kFixedBits;
        const uint8_t* low = s.bits + (vy >> kFixedBits) * s.stride;
        const uint8_t* high = low + s.stride;
        blendBilinear<C>(s.read(low, ix), s.read(low, ix + 1), s.read(high, ix), s.read(high, ix + 1), fractionOf(vx),
                         fractionOf(vy), out + C * x);
    }
    for (int64_t x = b; x < end; ++x) sampleBilinear(s, lines.x.at(x), lines.y.at(x), out + C * x);
}

// Inside is a template parameter, so the choice between direct and edge-aware reads costs nothing
// per tap. Inside may be true only for columns from the plan's fast range.
template <bool Inside, class Reader>
inline void kernelPixel(const Source<Reader>& s, const FractionTable& t, int64_t vx, int64_t vy, uint8_t* out) {
    constexpr int C = Reader::C;
    // The taps surround the point: with 4 taps before is 1, and the reads run from ix - 1 to ix +
    // 2.
    const int n = t.taps, before = n / 2 - 1;
    const float* wx = t.at(fractionOf(vx));
    const float* wy = t.at(fractionOf(vy));
    const int64_t x0 = (vx >> kFixedBits) - before, y0 = (vy >> kFixedBits) - before;
    float sum[C] = {};
    for (int j = 0; j < n; ++j) {
        float line[C] = {};
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = Inside ? s.at(x0 + i, y0 + j) : s.tap(x0 + i, y0 + j);
            for (int c = 0; c < C; ++c) line[c] += wx[i] * p[c];
        }
        for (int c = 0; c < C; ++c) sum[c] += wy[j] * line[c];
    }
    // Kernels with negative weights can overshoot near sharp edges, so the rounded sum is clamped
    // to a byte.
    for (int c = 0; c < C; ++c) out[c] = static_cast<uint8_t>(std::clamp(int(sum[c] + 0.5f), 0, 255));
}

template <class Reader>
void kernelRow(const Source<Reader>& s, const FractionTable& t, const RowPlan& plan, int64_t begin, int64_t end,
               uint8_t* out) {
    constexpr int C = Reader::C;
    const RowLines& lines = plan.lines;
    const auto [a, b] = plan.fast(begin, end);
    for (int64_t x = begin; x < a; ++x) kernelPixel<false>(s, t, lines.x.at(x), lines.y.at(x), out + C * x);
    int64_t vx = lines.x.at(a), vy = lines.y.at(a);
    for (int64_t x = a; x < b; ++x, vx += lines.x.step, vy += lines.y.step) kernelPixel<true>(s, t, vx, vy, out + C * x);
    for (int64_t x = b; x < end; ++x) kernelPixel<false>(s, t, lines.x.at(x), lines.y.at(x), out + C * x);
}

template <class Reader>
void interpolatedRow(const Source<Reader>& s, const FractionTable* table, const RowPlan& plan, int64_t begin,
                     int64_t end, uint8_t* out) {
    // A null table stands for bilinear, which needs no kernel weights.
    if (table) kernelRow(s, *table, plan, begin, end, out);
    else bilinearRow(s, plan, begin, end, out);
}

// Blending creates colours a palette may not hold, so the result takes the depth given by
// colourSource, with a grey palette where that is 8 bits.
bool warpInterpolated(Image& image, const WarpRequest& r, Image& result) {
    const ColourSource colours = colourSource(image);
    const bool alpha = image.hasAlpha() || r.overflow == kOverflowTransparent;
    if (!makeResult(image, result, r.width, r.height, colours.resultBpp, alpha)) return false;
    if (colours.resultBpp == 8) result.setGreyPalette();
    FractionTable table;
    if (r.interpolation != kInterpolateBilinear) table = fractionTable(*kernelFor(r.interpolation));
    const FractionTable* kernel = r.interpolation != kInterpolateBilinear ? &table : nullptr;
    uint8_t fill[3];
    fillBytes(r.fill, colours.channels, fill);
    const int64_t w = image.width(), h = image.height();
    // This source is set up even if the image has no alpha plane, and is read only under the
    // hasAlpha test below.
    const Source<ReadGrey> alphaSource{{}, image.alphaPlane(), ptrdiff_t(w), w, h, r.overflow, &r.fill.alpha};
    // With stride 0 every row starts at the same constant byte, so an image without alpha needs no
    // temporary plane. Taps beyond the edges still follow the overflow mode.
    const Source<ReadOpaque> opaqueSource{{&kOpaque}, &kOpaque, 0, w, h, r.overflow, &r.fill.alpha};
    const Plane dst = pixelPlane(result);
    // Taps ix - before .. ix + taps/2 must lie inside: bilinear reads ix and ix + 1.
    const int taps = kernel ? kernel->taps : 2, before = taps / 2 - 1;
    const ReadLimits limits{int64_t(before) << kFixedBits, (w - taps / 2) << kFixedBits, int64_t(before) << kFixedBits,
                            (h - taps / 2) << kFixedBits};
    bool finished = true;
    withColourReader(colours, image.bpp(), [&](auto reader) {
        const Source<decltype(reader)> source{reader, image.bits(), ptrdiff_t(image.rowBytes()), w, h, r.overflow, fill};
        // The cost of a row counts the taps read for each pixel and channel: 16 for a 4-tap
        // kernel, 4 for bilinear.
        const uint64_t cost = uint64_t(r.width) * colours.channels * (kernel ? kernel->taps * kernel->taps : 4);
        finished = forEachRowBand(image, r.height, cost, [&](uint32_t first, uint32_t last) {
            // The shift is 0 here, unlike in warpNearest, because the fraction itself chooses the
            // weights.
            forEachStrip(r.map, r.width, 0, limits, first, last,
                        [&](uint32_t y, const RowPlan& plan, int64_t begin, int64_t end) {
                interpolatedRow(source, kernel, plan, begin, end, dst.row(y));
                if (!alpha) return;
                uint8_t* a = result.alphaPlane() + size_t(y) * r.width;
                if (image.hasAlpha()) interpolatedRow(alphaSource, kernel, plan, begin, end, a);
                else interpolatedRow(opaqueSource, kernel, plan, begin, end, a);
            });
        });
    });
    return finished || failStopped(image, r.op);
}

}  // namespace

// The result is a separate image because a destination pixel may read any source pixel, so working
// in place would read pixels already overwritten.
bool warp(Image& image, const WarpRequest& request) {
    Image result;
    const bool nearest = request.interpolation == kInterpolateNearest;
    const bool built = nearest ? warpNearest(image, request, result) : warpInterpolated(image, request, result);
    if (!built) return false;
    // A mask fits only a picture of the same size. The copy comes before the handover, so if it
    // fails the source keeps its pixels.
    if (request.keepSelection && request.width == image.width() && request.height == image.height() &&
        !copySelection(image, result))
        return false;
    handOver(image, result);
    return true;
}

}  // namespace kit::geometry
