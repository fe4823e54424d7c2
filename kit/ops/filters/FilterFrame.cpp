// Preparing an image for a filter, running it on bands of rows and handing the result back.
#include "kit/ops/filters/FilterFrame.h"

#include <algorithm>
#include <cstring>

#include "kit/ops/Colour.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"

namespace kit::filters {

const uint8_t* FilterRows::in(int64_t y) const {
    return source.row(uint32_t(std::clamp<int64_t>(y, 0, int64_t(height) - 1)));
}

int prepareForFilter(Image& image, const char* op) {
    if (!detail::requireImage(image, op)) return 0;
    if (image.bpp() == 24) return 3;
    if (image.bpp() == 8 && image.hasGreyRamp()) return 1;
    if (image.isGrey() && !image.hasSelection()) {
        if (!greyScale(image)) return 0;
        if (image.bpp() == 8 && image.hasGreyRamp()) return 1;
    }
    return detail::raiseTo24(image, op) ? 3 : 0;
}

namespace {

// Selected pixels (any level above 0) take the result; the others keep the source.
void keepUnselected(const Image& source, Image& result, int channels) {
    const uint32_t width = source.width();
    const uint8_t* mask = source.selectionMask();
    for (uint32_t y = 0; y < source.height(); ++y) {
        const uint8_t* m = mask + size_t(y) * width;
        const uint8_t* s = source.row(y);
        uint8_t* r = result.row(y);
        for (uint32_t x = 0; x < width; ++x)
            if (!m[x]) std::memcpy(r + size_t(x) * channels, s + size_t(x) * channels, size_t(channels));
    }
}

}  // namespace

bool makeFilterResult(Image& image, Image& result, int channels) {
    if (!result.create(image.width(), image.height(), image.bpp())) return image.fail(result.lastError());
    if (channels == 1) result.setGreyPalette();
    return true;
}

void commitResult(Image& image, Image&& result, int channels) {
    if (image.hasSelection()) keepUnselected(image, result, channels);
    image.replacePixelsKeepPlanes(std::move(result));
}

bool runFilter(Image& image, const char* op, uint64_t rowCost,
               const std::function<void(const FilterRows& rows, uint32_t first, uint32_t last)>& body) {
    const int channels = prepareForFilter(image, op);
    if (!channels) return false;
    Image result;
    if (!makeFilterResult(image, result, channels)) return false;
    const FilterRows rows{image, result, channels, image.width(), image.height()};
    if (!forEachRowBand(image, image.height(), rowCost, [&](uint32_t first, uint32_t last) { body(rows, first, last); }))
        return detail::failStopped(image, op);
    commitResult(image, std::move(result), channels);
    return true;
}

void padRow(const uint8_t* row, uint32_t width, int channels, uint32_t left, uint32_t right, uint8_t* out) {
    const size_t ch = size_t(channels);
    for (uint32_t i = 0; i < left; ++i) std::memcpy(out + i * ch, row, ch);
    std::memcpy(out + left * ch, row, width * ch);
    for (uint32_t i = 0; i < right; ++i) std::memcpy(out + (left + width + i) * ch, row + (width - 1) * ch, ch);
}

}  // namespace kit::filters
