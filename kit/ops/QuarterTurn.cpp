// Quarter turns: exact 90° rotations. Width and height swap; alpha and selection turn too.
#include <algorithm>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Parallel.h"

namespace kit {

namespace {

using namespace geometry;

// Copies destination rows [first, last) of a quarter turn, in square tiles so that both the
// rows read and the rows written stay in cache.
// Left (counter-clockwise): destination (x, y) = source (y, h - 1 - x).
// Right (clockwise): destination (x, y) = source (w - 1 - y, x).
template <int Bpp>
void turnRows(const ConstPlane& from, const Plane& to, bool left, uint32_t first, uint32_t last) {
    constexpr uint32_t kTile = 64;
    const uint8_t* sourceRows[kTile];
    for (uint32_t x0 = 0; x0 < to.width; x0 += kTile) {
        const uint32_t x1 = std::min(to.width, x0 + kTile);
        for (uint32_t x = x0; x < x1; ++x) sourceRows[x - x0] = from.row(left ? from.height - 1 - x : x);
        for (uint32_t y = first; y < last; ++y) {
            uint8_t* out = to.row(y);
            const size_t column = left ? y : from.width - 1 - y;
            for (uint32_t x = x0; x < x1; ++x) copyPixel<Bpp>(sourceRows[x - x0], column, out, x);
        }
    }
}

bool turnQuarter(Image& image, bool left, const char* op) {
    if (!checkImage(image, op)) return false;
    Image result;
    if (!makeResult(image, result, image.height(), image.width(), image.bpp(), image.hasAlpha())) return false;
    if (image.hasSelection() && !makeResultSelection(image, result)) return false;
    const Image& source = image;
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        finished = forEachRowBand(image, result.height(), result.rowBytes(), [&](uint32_t first, uint32_t last) {
            turnRows<Bpp>(pixelPlane(source), pixelPlane(result), left, first, last);
            if (source.hasAlpha()) turnRows<8>(alphaPlane(source), alphaPlane(result), left, first, last);
            if (source.hasSelection()) turnRows<8>(selectionPlane(source), selectionPlane(result), left, first, last);
        });
    });
    if (!finished) return failStopped(image, op);
    if (result.hasSelection()) result.updateSelectionBox();
    handOver(image, result);
    return true;
}

}  // namespace

bool rotateLeft(Image& image) { return turnQuarter(image, true, "RotateLeft"); }

bool rotateRight(Image& image) { return turnQuarter(image, false, "RotateRight"); }

}  // namespace kit
