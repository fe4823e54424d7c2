// Canvas expansion: the picture gains margins of a colour on its four sides.
#include <cstring>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Parallel.h"

namespace kit {

namespace {

using namespace geometry;

// Writes destination rows [first, last): margins of `fill`, the source row in between.
template <int Bpp>
void expandRows(const ConstPlane& from, const Plane& to, uint32_t left, uint32_t bottom, const uint8_t* fill,
                uint32_t first, uint32_t last) {
    for (uint32_t y = first; y < last; ++y) {
        uint8_t* out = to.row(y);
        // The first test keeps the unsigned y - bottom from wrapping in the rows of the bottom
        // margin.
        const bool inside = y >= bottom && y - bottom < from.height;
        // In a row without picture both limits are to.width, so the first loop fills the whole row
        // and the second does nothing. For a 3-pixel source row with left 2 and right 1 the limits
        // are 2 and 5: columns 0, 1 and 5 are filled, 2 to 4 copied.
        const uint32_t copyFrom = inside ? left : to.width, copyTo = inside ? left + from.width : to.width;
        for (uint32_t x = 0; x < copyFrom; ++x) putValue<Bpp>(out, x, fill);
        for (uint32_t x = copyTo; x < to.width; ++x) putValue<Bpp>(out, x, fill);
        if (!inside) continue;
        const uint8_t* in = from.row(y - bottom);
        if constexpr (Bpp >= 8) {
            std::memcpy(out + size_t(left) * (Bpp / 8), in, size_t(from.width) * (Bpp / 8));
        } else {
            // Below 8 bits the left margin can move a pixel to another bit position within its
            // byte, so pixels are copied singly.
            for (uint32_t x = 0; x < from.width; ++x) copyPixel<Bpp>(in, x, out, left + x);
        }
    }
}

}  // namespace

// Rows count from the bottom, so left and bottom alone place the picture; top only adds to the
// height.
bool expand(Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom, Rgb colour) {
    const char* op = "Expand";
    if (!checkImage(image, op)) return false;
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return image.fail("Expand: sides must not be negative");
    // The sums are taken in 64 bits because they can exceed 32, and are checked before being
    // narrowed for makeResult.
    const uint64_t width = uint64_t(image.width()) + uint64_t(left) + uint64_t(right);
    const uint64_t height = uint64_t(image.height()) + uint64_t(top) + uint64_t(bottom);
    if (width > 0x7fffffffu || height > 0x7fffffffu) return image.fail("Image::Create can't allocate memory");
    const Fill fill = colourFill(image, colour);
    // 24-bit rows read three colour bytes from here, indexed rows only the palette index in the
    // first.
    uint8_t pixelFill[3];
    if (image.bpp() == 24) fillBytes(fill, 3, pixelFill);
    else pixelFill[0] = fill.index;
    // The margins are new area, so they join the mask as not selected.
    const uint8_t unselected = 0;

    Image result;
    if (!makeResult(image, result, uint32_t(width), uint32_t(height), image.bpp(), image.hasAlpha())) return false;
    if (image.hasSelection() && !makeResultSelection(image, result)) return false;
    const Image& source = image;
    const uint32_t x0 = uint32_t(left), y0 = uint32_t(bottom);
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        finished = forEachRowBand(image, result.height(), result.rowBytes(), [&](uint32_t first, uint32_t last) {
            expandRows<Bpp>(pixelPlane(source), pixelPlane(result), x0, y0, pixelFill, first, last);
            if (source.hasAlpha())
                expandRows<8>(alphaPlane(source), alphaPlane(result), x0, y0, &fill.alpha, first, last);
            if (source.hasSelection())
                expandRows<8>(selectionPlane(source), selectionPlane(result), x0, y0, &unselected, first, last);
        });
    });
    if (!finished) return failStopped(image, op);
    // The mask has shifted with the picture, so its box is worked out again before the handover.
    if (result.hasSelection()) result.updateSelectionBox();
    handOver(image, result);
    return true;
}

}  // namespace kit
