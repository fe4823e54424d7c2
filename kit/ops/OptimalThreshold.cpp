// The optimal threshold level of an 8-bit image, optionally weighted by a contrast mask.
#include <algorithm>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"
#include "kit/ops/ThresholdLevels.h"

namespace kit {

namespace {

// No mask fits too. Otherwise the sizes must agree, because the mask is read at the same row and
// column as the image.
bool maskFits(const Image& image, const Image* mask) {
    return !mask || (mask->isValid() && mask->bpp() == 8 && mask->width() == image.width() &&
                     mask->height() == image.height());
}

}  // namespace

// Builds a histogram of grey levels inside the box and lets splitLevel() choose the level from it
// by `method`. Returns -1 on failure, with the error set on the image.
int optimalThreshold(Image& image, int method, const Rect* box, const Image* contrastMask) {
    if (!detail::requireImage(image, "OptimalThreshold")) return -1;
    if (image.bpp() != 8) return image.fail("OptimalThreshold works only on 8 bit images"), -1;
    if (!maskFits(image, contrastMask)) return image.fail("OptimalThreshold invalid ContrastMask"), -1;
    // The box is clipped to the image; right and top are exclusive. A box wholly outside ends up
    // empty and fails below.
    int32_t left = 0, bottom = 0, right = int32_t(image.width()), top = int32_t(image.height());
    if (box) {
        left = std::max(left, box->left);
        bottom = std::max(bottom, box->bottom);
        right = std::min(right, box->right);
        top = std::min(top, box->top);
    }
    if (left >= right || bottom >= top) return image.fail("OptimalThreshold: empty rectangle"), -1;

    const auto paletteGrey = detail::paletteGreyLevels(image);
    double counts[256] = {}, weighted[256] = {};
    for (int32_t y = bottom; y < top; ++y) {
        if ((y & 255) == 0 && image.escaped()) return detail::failStopped(image, "OptimalThreshold"), -1;
        const uint8_t* row = image.row(uint32_t(y));
        const uint8_t* weights = contrastMask ? contrastMask->row(uint32_t(y)) : nullptr;
        for (int32_t x = left; x < right; ++x) {
            // Levels are the greys of the palette entries, not the raw indices, so the order of
            // the palette does not matter.
            const uint8_t level = paletteGrey[row[x]];
            counts[level] += 1;
            if (weights) weighted[level] += weights[x];
        }
    }
    // A mask that is zero throughout the box would leave an empty histogram, so the plain counts
    // are used then.
    const bool useMask = contrastMask && std::any_of(weighted, weighted + 256, [](double w) { return w > 0; });
    image.progress() = 100;
    return detail::splitLevel(useMask ? weighted : counts, method);
}

}  // namespace kit
