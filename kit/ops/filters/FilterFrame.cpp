// Preparing an image for a filter, running it on bands of rows and handing the result back.
#include "kit/ops/filters/FilterFrame.h"

#include <algorithm>
#include <cstring>

#include "kit/ops/Colour.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"

namespace kit::filters {

const uint8_t* FilterRows::in(int64_t y) const {
    const auto row = uint32_t(std::clamp<int64_t>(y, 0, int64_t(height) - 1));
    return sourceRows ? (*sourceRows)[row] : source.row(row);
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

bool runFilterInPlace(Image& image, const char* op, uint64_t rowCost, uint32_t reach,
                      const std::function<void(const FilterRows& rows, uint32_t first, uint32_t last)>& body) {
    // Unselected pixels keep the source, which writing over it would lose.
    if (image.hasSelection()) return runFilter(image, op, rowCost, body);
    const uint32_t height = image.height();
    const unsigned threads = threadsFor(height, rowCost);
    // Bands of at least 16 × reach rows: the saved copies stay under an eighth of the image.
    const uint32_t band = std::max(rowBandFor(height, threads), 16 * reach);
    // Too few bands for the cores to share (a long reach on a short image): write beside it.
    if (height > band && uint64_t(band) * threads * 2 > height) return runFilter(image, op, rowCost, body);
    const int channels = prepareForFilter(image, op);
    if (!channels) return false;
    const FilterRows plain{image, image, channels, image.width(), height};
    const size_t lineBytes = plain.lineBytes();

    // Rows within reach of a band's first row are read by two bands: they read saved copies.
    std::vector<const uint8_t*> sourceRows(height);
    for (uint32_t y = 0; y < height; ++y) sourceRows[y] = image.row(y);
    std::vector<uint32_t> shared;
    for (uint32_t edge = band; edge < height; edge += band)
        for (uint32_t y = edge - std::min(edge, reach); y < std::min(height, edge + reach); ++y) shared.push_back(y);
    std::vector<uint8_t> copies(shared.size() * lineBytes);
    for (size_t i = 0; i < shared.size(); ++i) {
        std::memcpy(copies.data() + i * lineBytes, image.row(shared[i]), lineBytes);
        sourceRows[shared[i]] = copies.data() + i * lineBytes;
    }

    FilterRows rows = plain;
    rows.sourceRows = &sourceRows;
    // A stopped filter leaves a half-filtered image; its caller goes back to the one before.
    if (!forEachRowBand(image, height, rowCost, [&](uint32_t first, uint32_t last) { body(rows, first, last); }, band))
        return detail::failStopped(image, op);
    return true;
}

SourceWindow::SourceWindow(const FilterRows& rows, uint32_t reach, uint32_t padPixels)
    : rows_(rows), reach_(reach), span_(2 * int64_t(reach) + 1), pad_(padPixels),
      padded_(size_t(rows.width + 2 * padPixels) * size_t(rows.channels)) {
    if (rows.sourceRows || padPixels) ring_.resize(padded_ * size_t(span_));
}

size_t SourceWindow::offsetOf(int64_t r) const { return size_t(((r % span_) + span_) % span_) * padded_; }

void SourceWindow::load(int64_t r) {
    padRow(rows_.in(r), rows_.width, rows_.channels, pad_, pad_, ring_.data() + offsetOf(r));
}

void SourceWindow::advance(uint32_t y) {
    if (!ring_.empty()) {
        const bool next = started_ && int64_t(y) == current_ + 1;
        for (int64_t r = next ? int64_t(y) + reach_ : int64_t(y) - reach_; r <= int64_t(y) + reach_; ++r) load(r);
        started_ = true;
    }
    current_ = y;
}

void padRow(const uint8_t* row, uint32_t width, int channels, uint32_t left, uint32_t right, uint8_t* out) {
    const size_t ch = size_t(channels);
    for (uint32_t i = 0; i < left; ++i) std::memcpy(out + i * ch, row, ch);
    std::memcpy(out + left * ch, row, width * ch);
    for (uint32_t i = 0; i < right; ++i) std::memcpy(out + (left + width + i) * ch, row + (width - 1) * ch, ch);
}

}  // namespace kit::filters
