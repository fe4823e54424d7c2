// Gaussian blur (a vertical then a horizontal pass per row, in fixed point) and unsharp mask.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/RowKernels.h"

namespace kit {
namespace {

constexpr int kWeightBits = 12;

// Weights summing to 4096, taps out to 3 sigma.
std::vector<int32_t> gaussianWeights(float sigma) {
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> w(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += w[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    std::vector<int32_t> weights(w.size());
    int32_t sum = 0;
    for (size_t i = 0; i < w.size(); ++i) sum += weights[i] = int32_t(std::lround(w[i] / total * (1 << kWeightBits)));
    weights[size_t(radius)] += (1 << kWeightBits) - sum;  // exactly 1.0, so flat areas stay flat
    return weights;
}

// Blurs the rows first..last of `rows.source` into `rows.result`.
void blurBand(const filters::FilterRows& rows, const std::vector<int32_t>& weights, uint32_t first, uint32_t last) {
    const int radius = int(weights.size() / 2);
    const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes(), pad = uint32_t(radius) * ch;
    std::vector<uint32_t> vertical(n);
    std::vector<uint16_t> line(n + 2 * pad);  // the vertical result, 8 fraction bits, edges repeated
    std::vector<uint32_t> sum(n);
    for (uint32_t y = first; y < last; ++y) {
        std::fill(vertical.begin(), vertical.end(), 0u);
        for (int j = -radius; j <= radius; ++j)
            filters::addWeighted(vertical.data(), rows.in(int64_t(y) + j), uint32_t(weights[size_t(j + radius)]), n);
        uint16_t* mid = line.data() + pad;
        filters::roundShift(mid, vertical.data(), 4, n);
        for (uint32_t i = 0; i < pad; ++i) {
            line[i] = mid[i % ch];
            mid[n + i] = mid[n - ch + i % ch];
        }
        std::fill(sum.begin(), sum.end(), 0u);
        for (int i = 0; i <= 2 * radius; ++i)
            filters::addWeighted(sum.data(), line.data() + size_t(i) * ch, uint32_t(weights[size_t(i)]), n);
        filters::roundShift(rows.out(y), sum.data(), 20, n);
    }
}

}  // namespace

bool gaussianBlur(Image& image, float radius) {
    if (!image.isValid()) return image.fail("GaussianBlur: invalid image");
    if (!(radius >= 0) || radius > 1000) return image.fail("GaussianBlur: radius out of range");
    if (radius == 0) return true;
    const auto weights = gaussianWeights(radius);
    return filters::runFilter(image, "GaussianBlur", uint64_t(image.width()) * 6 * weights.size(),
                              [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                  blurBand(rows, weights, first, last);
                              });
}

bool unsharpMask(Image& image, float radius, float amount, int threshold) {
    if (!image.isValid()) return image.fail("UnsharpMask: invalid image");
    if (!(radius > 0) || radius > 1000) return image.fail("UnsharpMask: radius out of range");
    const auto weights = gaussianWeights(radius);
    const int gain = int(std::lround(amount * 256));
    return filters::runFilter(image, "UnsharpMask", uint64_t(image.width()) * 8 * weights.size(),
                              [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                  blurBand(rows, weights, first, last);
                                  for (uint32_t y = first; y < last; ++y) {
                                      const uint8_t* s = rows.in(y);
                                      uint8_t* out = rows.out(y);
                                      for (uint32_t x = 0, n = rows.lineBytes(); x < n; ++x) {
                                          const int diff = int(s[x]) - out[x];
                                          out[x] = std::abs(diff) >= threshold
                                                       ? filters::clampByte(s[x] + ((diff * gain + 128) >> 8))
                                                       : s[x];
                                      }
                                  }
                              });
}

}  // namespace kit
