// Adaptive threshold: a level per box, mixed with the whole image's level and interpolated
// between box centres.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"
#include "kit/ops/ThresholdLevels.h"

namespace kit {

namespace {

constexpr const char* kOp = "AdaptiveThreshold";

// Position of a pixel between box centres: the lower box and the weight of the upper one.
struct Between {
    uint32_t lower;
    float weight;
};

// Worked out once per axis, so the pixel loop only looks positions up. With boxes of 64, pixel 95
// lies at 95.5 / 64 - 0.5 = 0.992: box 0, with weight 0.992 for box 1. Pixels before the first
// centre or past the last get weight 0 and so take the edge box's level unchanged.
std::vector<Between> betweenCentres(uint32_t pixels, uint32_t boxSize, uint32_t boxes) {
    std::vector<Between> out(pixels);
    for (uint32_t i = 0; i < pixels; ++i) {
        const float position = (float(i) + 0.5f) / float(boxSize) - 0.5f;
        if (position <= 0) {
            out[i] = {0, 0.0f};
        } else if (position >= float(boxes - 1)) {
            out[i] = {boxes - 1, 0.0f};
        } else {
            const auto lower = uint32_t(position);
            out[i] = {lower, position - float(lower)};
        }
    }
    return out;
}

}  // namespace

bool adaptiveThreshold(Image& image, int method, int boxSize, const Image* contrastMask, int bias,
                       float globalLocalBalance) {
    if (!detail::requireImage(image, kOp)) return false;
    if (contrastMask && !(contrastMask->isValid() && contrastMask->bpp() == 8 &&
                          contrastMask->width() == image.width() && contrastMask->height() == image.height()))
        return image.fail("AdaptiveThreshold invalid ContrastMask");
    const uint32_t width = image.width(), height = image.height();
    // The 64-bit comparison keeps a negative boxSize negative until it is raised to 8. The upper
    // limit is the longer side, at which one box already covers the image.
    const uint32_t box = uint32_t(std::max<int64_t>(8, std::min<int64_t>(boxSize, std::max(width, height))));
    // std::clamp lets NaN through, and a NaN level would fail every comparison in pass 2 and turn
    // the whole image black.
    const float balance = std::isfinite(globalLocalBalance) ? std::clamp(globalLocalBalance, 0.0f, 1.0f) : 0.5f;
    // Rounded up so that a partial box covers the remainder: width 130 with boxes of 64 gives 3
    // columns, the last 2 pixels wide.
    const uint32_t columns = (width + box - 1) / box, rows = (height + box - 1) / box;
    const auto paletteGrey = detail::paletteGreyLevels(image);

    // Pass 1: a histogram per box (one band of boxes at a time) and the whole image's.
    std::vector<int> boxLevel(size_t(columns) * rows, -1);
    std::vector<double> global(256, 0.0);
    std::mutex globalLock;
    bool done = forEachRowBand(image, rows, uint64_t(width) * box * 3, [&](uint32_t first, uint32_t last) {
        // The histograms hold one row of boxes and are cleared for the next; own keeps adding up
        // over the band, so the lock is needed only once, at its end.
        std::vector<double> histograms(size_t(columns) * 256), own(256, 0.0);
        std::vector<uint8_t> grey(width);
        for (uint32_t by = first; by < last; ++by) {
            std::fill(histograms.begin(), histograms.end(), 0.0);
            for (uint32_t y = by * box; y < std::min(height, (by + 1) * box); ++y) {
                detail::readGreyRow(image, y, paletteGrey, grey.data());
                const uint8_t* weights = contrastMask ? contrastMask->row(y) : nullptr;
                for (uint32_t x = 0; x < width; ++x)
                    histograms[size_t(x / box) * 256 + grey[x]] += weights ? weights[x] : 1.0;
            }
            for (uint32_t bx = 0; bx < columns; ++bx) {
                const double* h = &histograms[size_t(bx) * 256];
                for (int i = 0; i < 256; ++i) own[i] += h[i];
                // A box with fewer than two levels says nothing about where the split lies.
                const int level = detail::splitLevel(h, method);
                const bool informative = level >= 0 && std::count_if(h, h + 256, [](double v) { return v > 0; }) > 1;
                // Each box has its own slot, so bands write here without the lock. -1 marks a box
                // that takes the global level below.
                boxLevel[size_t(by) * columns + bx] = informative ? level : -1;
            }
        }
        std::lock_guard<std::mutex> hold(globalLock);
        for (int i = 0; i < 256; ++i) global[i] += own[i];
    });
    if (!done) return detail::failStopped(image, kOp);
    int globalLevel = detail::splitLevel(global.data(), method);
    if (globalLevel < 0) globalLevel = 127;  // a mask of zeros everywhere: no information at all
    std::vector<float> level(boxLevel.size());
    for (size_t i = 0; i < level.size(); ++i) {
        const float local = boxLevel[i] >= 0 ? float(boxLevel[i]) : float(globalLevel);
        // Local 100, global 140, balance 0.5 and bias 5 give 100 + 20 + 5 = 125. The result is not
        // clamped: a level of 255 or more makes its surroundings black, a negative one makes them
        // white.
        level[i] = local + balance * (float(globalLevel) - local) + float(bias);
    }

    // Pass 2: each pixel against the level interpolated between the four nearest box centres.
    Image blackWhite;
    if (!detail::makeBlackWhite(image, blackWhite)) return false;
    const std::vector<Between> across = betweenCentres(width, box, columns);
    const std::vector<Between> down = betweenCentres(height, box, rows);
    done = forEachRowBand(image, height, uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        std::vector<uint8_t> grey(width);
        std::vector<float> rowLevel(columns);
        for (uint32_t y = first; y < last; ++y) {
            const Between d = down[y];
            const float* lower = &level[size_t(d.lower) * columns];
            // In the last row of boxes this points at the same row as lower, which keeps the read
            // inside the grid; the weight is 0 there.
            const float* upper = &level[size_t(std::min(d.lower + 1, rows - 1)) * columns];
            // The vertical step is done once per row for each column of boxes, leaving one
            // horizontal step per pixel.
            for (uint32_t bx = 0; bx < columns; ++bx) rowLevel[bx] = lower[bx] + d.weight * (upper[bx] - lower[bx]);
            detail::readGreyRow(image, y, paletteGrey, grey.data());
            uint8_t* out = blackWhite.row(y);
            for (uint32_t x = 0; x < width; ++x) {
                const Between a = across[x];
                const float left = rowLevel[a.lower], right = rowLevel[std::min(a.lower + 1, columns - 1)];
                // Left 100, right 140 and weight 0.25 give level 110: grey 110 stays black, 111
                // turns white. Only white bits are written, so the row must start out zeroed. The
                // leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
                if (float(grey[x]) > left + a.weight * (right - left)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    });
    if (!done) return detail::failStopped(image, kOp);
    return detail::applyBlackWhite(image, std::move(blackWhite), kOp);
}

}  // namespace kit
