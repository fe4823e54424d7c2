// Text blur: ink (dark pixels) bleeds into its surroundings, fading by a factor per step, so
// that thin or broken strokes of scanned text become fuller and smoother.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/ops/ColourSpace.h"
#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"

namespace kit {

// Looks from each light pixel along its row and column for the nearest ink, at most maxDepth steps
// away, and pulls the pixel towards it by a weight that falls with distance. The weights are
// worked out once, before the rows are processed. Ink is sought in the input rows and results go
// to the output rows.
bool textBlur(Image& image, int threshold, int decay, int maxDepth, bool horizontal, bool vertical) {
    if (!image.isValid()) return image.fail("TextBlur: invalid image");
    decay = std::max(decay, 1);
    maxDepth = std::clamp(maxDepth, 0, 64);
    // Weight of the ink at each distance, 1/decay^steps in 1/256.
    std::vector<int> weight(size_t(maxDepth) + 1);
    // Decay 2 gives 256, 128, 64 and so on, and decay 1 keeps 256 at each distance. The lower
    // limit of 1 also keeps a zero out of the division.
    for (int d = 0; d <= maxDepth; ++d) weight[size_t(d)] = int(std::lround(256.0 / std::pow(double(decay), d)));
    return filters::runFilter(
        image, "TextBlur", uint64_t(image.width()) * 8 * (maxDepth + 1),
        [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
            const int ch = rows.channels, w = int(rows.width);
            auto isInk = [&](const uint8_t* p) {
                return (ch == 3 ? greyLevel(p[2], p[1], p[0]) : p[0]) < threshold;
            };
            for (uint32_t y = first; y < last; ++y) {
                const uint8_t* s = rows.in(y);
                uint8_t* out = rows.out(y);
                // Ink pixels, and light ones with no ink in reach, keep this copy.
                std::copy_n(s, rows.lineBytes(), out);
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = s + x * ch;
                    if (isInk(p)) continue;
                    const uint8_t* ink = nullptr;
                    int steps = 1;
                    for (; steps <= maxDepth && !ink; ++steps) {
                        const uint8_t* near[4] = {};
                        if (horizontal) {
                            if (x - steps >= 0) near[0] = s + (x - steps) * ch;
                            if (x + steps < w) near[1] = s + (x + steps) * ch;
                        }
                        if (vertical) {
                            if (int64_t(y) + steps < rows.height) near[2] = rows.in(int64_t(y) + steps) + x * ch;
                            if (int64_t(y) - steps >= 0) near[3] = rows.in(int64_t(y) - steps) + x * ch;
                        }
                        // At equal distance the first entry wins: left, right, next row, previous
                        // row.
                        for (const uint8_t* q : near)
                            if (q && isInk(q) && !ink) ink = q;
                    }
                    if (!ink) continue;
                    // The loop steps once more after finding ink, so the distance is steps - 1.
                    const int k = weight[size_t(steps - 1)];
                    // With p 200, ink 40 and k 128, the result is 200 - (160 × 128 >> 8) = 120.
                    for (int c = 0; c < ch; ++c) out[x * ch + c] = uint8_t(p[c] - ((p[c] - ink[c]) * k >> 8));
                }
            }
        });
}

}  // namespace kit
