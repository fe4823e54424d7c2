// Blur Selection Border: a Gaussian blur limited to a soft band along the selection's edge.
#include <algorithm>
#include <memory>

#include "kit/ops/filters/Filters.h"

namespace kit {

// Turns the selection mask into a grey image, runs an edge filter over it and installs the
// inverted result as a temporary selection, so that the blur acts through that band. The caller's
// mask is copied first and put back at the end.
bool blurSelectionBorder(Image& image) {
    if (!image.isValid()) return image.fail("BlurSelectionBorder: invalid image");
    if (!image.hasSelection()) return image.fail("BlurSelectionBorder: no selection");
    const uint32_t width = image.width(), height = image.height();
    const size_t count = size_t(width) * height;
    const std::vector<uint8_t> kept(image.selectionMask(), image.selectionMask() + count);
    Image band;
    if (!band.create(width, height, 8)) return image.fail(band.lastError());
    band.setGreyPalette();
    for (uint32_t y = 0; y < height; ++y) std::copy_n(kept.data() + size_t(y) * width, width, band.row(y));
    if (!edgeNonLinear(band, 2)) return image.fail(band.lastError());
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* b = band.row(y);
        uint8_t* m = image.selectionMask() + size_t(y) * width;
        // Edge output 0 becomes full selection and 255 becomes none.
        for (uint32_t x = 0; x < width; ++x) m[x] = uint8_t(255 - b[x]);
    }
    image.updateSelectionBox();
    const bool blurred = gaussianBlur(image, 1.0f);
    // The blur's result is held back so that the mask is restored on failure as well.
    std::copy(kept.begin(), kept.end(), image.selectionMask());
    image.updateSelectionBox();
    return blurred;
}

}  // namespace kit
