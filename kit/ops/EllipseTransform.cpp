// The ellipse transform: the whole picture squeezed into the image's inscribed ellipse.
//
// With cx = width/2, cy = height/2 and r = height/width, destination pixel (j, i) (column, row)
// gives dx = (j - cx)·r, dy = i - cy, scaled by d = sqrt(dx² + dy²) / max(|dx|, |dy|): a point
// on the circle of radius s reads from the square of half-size s. The source point
// (dx·d / r + cx, dy·d + cy) is read bilinearly with the background beyond the edges, so
// pixels outside the ellipse get the background. Size, depth, palette and alpha stay; indexed
// images take the palette entry nearest to each blended colour.
#include <cmath>
#include <cstring>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/Sampling.h"

namespace kit {

namespace {

using namespace geometry;

uint8_t nearestEntry(const Rgb* palette, uint32_t count, const uint8_t* bgr) {
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t i = 0; i < count && bestDistance; ++i) {
        const int db = palette[i].blue - bgr[0], dg = palette[i].green - bgr[1], dr = palette[i].red - bgr[2];
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// Palette index of a blended colour for results that keep a palette: exact, with a small
// direct-mapped cache because neighbouring pixels repeat colours.
class EntryCache {
public:
    explicit EntryCache(const Image& image) : palette_(image.palette()), count_(image.numColors()) {}
    uint8_t operator()(const uint8_t* bgr, int channels) {
        const uint8_t grey[3] = {bgr[0], bgr[0], bgr[0]};
        const uint8_t* c = channels == 3 ? bgr : grey;
        const uint32_t key = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
        Slot& slot = slots_[(key * 2654435761u) >> 20];
        if (!slot.used || slot.key != key) slot = {key, nearestEntry(palette_, count_, c), true};
        return slot.index;
    }

private:
    struct Slot {
        uint32_t key = 0;
        uint8_t index = 0;
        bool used = false;
    };
    const Rgb* palette_;
    uint32_t count_;
    Slot slots_[4096];
};

// The source point of destination pixel (j, i), fixed point.
struct EllipseMap {
    double cx, cy, r;
    void operator()(uint32_t j, uint32_t i, int64_t& vx, int64_t& vy) const {
        const double dx = (j - cx) * r, dy = i - cy;
        double x = dx, y = dy;
        if (dx != 0.0 || dy != 0.0) {
            const double d = std::sqrt(dx * dx + dy * dy) / std::max(std::fabs(dx), std::fabs(dy));
            x = dx * d;
            y = dy * d;
        }
        vx = toFixed(x / r + cx);
        vy = toFixed(y + cy);
    }
};

// Destination rows [first, last). Results of depth 24 or 8-bit grey take the blended value as
// it is; other indexed results the nearest palette entry.
template <int Bpp, class Reader>
void ellipseRows(const Source<Reader>& source, const EllipseMap& map, const Plane& to, bool throughPalette,
                 const Image& image, uint32_t first, uint32_t last) {
    constexpr int C = Reader::C;
    EntryCache entries(image);
    uint8_t colour[3];
    for (uint32_t i = first; i < last; ++i) {
        uint8_t* out = to.row(i);
        for (uint32_t j = 0; j < to.width; ++j) {
            int64_t vx, vy;
            map(j, i, vx, vy);
            if constexpr (Bpp <= 8) {
                if (throughPalette) {
                    sampleBilinear(source, vx, vy, colour);
                    putIndex<Bpp>(out, j, entries(colour, C));
                    continue;
                }
            }
            sampleBilinear(source, vx, vy, out + C * j);
        }
    }
}

}  // namespace

bool ellipseTransform(Image& image) {
    const char* op = "EllipseTransform";
    if (!checkImage(image, op)) return false;
    const uint32_t w = image.width(), h = image.height();
    const ColourSource colours = colourSource(image);
    const bool throughPalette = !colours.direct;
    Image result;
    if (!makeResult(image, result, w, h, image.bpp(), image.hasAlpha())) return false;
    if (image.hasAlpha()) std::memcpy(result.alphaPlane(), image.alphaPlane(), size_t(w) * h);
    if (!copySelection(image, result)) return false;

    const Fill fill = backgroundFill(image, nullptr, false);
    uint8_t fillValue[3];
    fillBytes(fill, colours.channels, fillValue);
    const EllipseMap map{w * 0.5, h * 0.5, double(h) / w};
    const Plane dst = pixelPlane(result);
    bool finished = true;
    withColourReader(colours, image.bpp(), [&](auto reader) {
        const Source<decltype(reader)> source{reader, image.bits(), ptrdiff_t(image.rowBytes()), w, h,
                                              kOverflowBackground, fillValue};
        withDepth(image.bpp(), [&]<int Bpp>() {
            finished = forEachRowBand(image, h, uint64_t(w) * 16, [&](uint32_t first, uint32_t last) {
                ellipseRows<Bpp>(source, map, dst, throughPalette, image, first, last);
            });
        });
    });
    if (!finished) return failStopped(image, op);
    handOver(image, result);
    return true;
}

}  // namespace kit
