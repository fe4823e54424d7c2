/*
 * Converts between top-down rows of red, green, blue and optional alpha bytes and the kit's
 * bottom-up rows with a separate alpha plane. The two functions are opposites: both flip the row
 * order and exchange red and blue. Reading may drop the alpha plane, and writing fills in 255
 * where there is none.
 */
#include "kit/codecs/Interleaved.h"

#include <algorithm>

#include "kit/RowCopy.h"
#include "kit/ops/PixelMap.h"

namespace kit {

bool imageFromInterleaved(const uint8_t* pixels, size_t stride, uint32_t width, uint32_t height, int channels,
                          uint32_t type, Image& image) {
    if (!image.create(width, height, 24, type)) return false;
    const bool alpha = channels == 4;
    if (alpha && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    bool opaque = true;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = pixels + size_t(y) * stride;
        uint8_t* d = image.row(height - 1 - y);
        if (!alpha) {
            swapRedBlue(d, s, width);
            continue;
        }
        // The plane has `width` bytes a row without padding and is flipped like the colours.
        uint8_t* a = image.alphaPlane() + size_t(height - 1 - y) * width;
        for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            a[x] = s[3];
            opaque &= s[3] == 255;
        }
    }
    // Known only after the last row, so the plane is filled first and then removed if nothing in
    // it was below 255.
    if (alpha && opaque) image.alphaDelete();
    return true;
}

std::vector<uint8_t> interleavedFromImage(const Image& image, bool withAlpha) {
    const uint32_t width = image.width(), height = image.height();
    const size_t channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> out;
    try {
        // An allocation failure is caught here and becomes an empty result, which callers must
        // check for.
        out.resize(size_t(width) * height * channels);
    } catch (...) {
        return {};
    }
    std::vector<uint8_t> bgr(size_t(width) * 3);
    const uint8_t* alpha = image.alphaPlane();
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t kitRow = height - 1 - y;
        // Brings rows of any depth to 24-bit colour, so one loop serves indexed images as well.
        detail::readBgrRow(image, kitRow, bgr.data());
        uint8_t* d = out.data() + size_t(y) * width * channels;
        if (!withAlpha) {
            swapRedBlue(d, bgr.data(), width);
            continue;
        }
        const uint8_t* a = alpha ? alpha + size_t(kitRow) * width : nullptr;
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            d[0] = bgr[3 * size_t(x) + 2], d[1] = bgr[3 * size_t(x) + 1], d[2] = bgr[3 * size_t(x)];
            d[3] = a ? a[x] : 255;
        }
    }
    return out;
}

}  // namespace kit
