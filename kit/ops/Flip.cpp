// Mirror and flip, and the half turn made of both.
#include <cstring>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Parallel.h"

namespace kit {

namespace geometry {

namespace {

// Reads from the right end while writing from the left, so the two rows must not be the same
// memory: in place, the second half would read pixels already overwritten. back wraps round after
// the last pixel but is not used then.
template <int Bpp>
void reverseRow(const uint8_t* from, uint8_t* to, uint32_t width) {
    for (uint32_t x = 0, back = width - 1; x < width; ++x, --back) copyPixel<Bpp>(from, back, to, x);
}

// Copies the rows of a plane, reversed left-right and/or in row order.
template <int Bpp>
void reflectRows(const ConstPlane& from, const Plane& to, bool horizontal, bool vertical, uint32_t first, uint32_t last) {
    for (uint32_t y = first; y < last; ++y) {
        // With 5 rows, a vertical flip fills row 1 from source row 3.
        const uint8_t* source = from.row(vertical ? from.height - 1 - y : y);
        // An unreversed row is copied by its full stride, which has to be the same in both planes;
        // reflect() makes the result with the image's own size and depth.
        if (horizontal) reverseRow<Bpp>(source, to.row(y), from.width);
        else std::memcpy(to.row(y), source, to.stride);
    }
}

}  // namespace

// With both directions set, pixel (x, y) comes from (width - 1 - x, height - 1 - y), which is a
// half turn.
bool reflect(Image& image, bool horizontal, bool vertical, bool selectionFollows, const char* op) {
    if (!checkImage(image, op)) return false;
    Image result;
    if (!makeResult(image, result, image.width(), image.height(), image.bpp(), image.hasAlpha())) return false;
    const bool reflectSelection = selectionFollows && image.hasSelection();
    // A mask that does not follow the pixels is carried over here, and the row loop below leaves
    // it alone.
    if (reflectSelection ? !makeResultSelection(image, result) : !copySelection(image, result)) return false;
    const Image& source = image;
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        finished = forEachRowBand(image, image.height(), image.rowBytes(), [&](uint32_t first, uint32_t last) {
            reflectRows<Bpp>(pixelPlane(source), pixelPlane(result), horizontal, vertical, first, last);
            if (source.hasAlpha())
                reflectRows<8>(alphaPlane(source), alphaPlane(result), horizontal, vertical, first, last);
            if (reflectSelection)
                reflectRows<8>(selectionPlane(source), selectionPlane(result), horizontal, vertical, first, last);
        });
    });
    if (!finished) return failStopped(image, op);
    // Reflection moves the selected area, so the old box would no longer fit the mask.
    if (reflectSelection) result.updateSelectionBox();
    handOver(image, result);
    return true;
}

}  // namespace geometry

bool mirror(Image& image) { return geometry::reflect(image, true, false, false, "Mirror"); }

bool flip(Image& image) { return geometry::reflect(image, false, true, false, "Flip"); }

}  // namespace kit
