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

// Weights adding up to exactly 2^bits (flat areas stay flat), taps out to 3 sigma.
std::vector<uint32_t> gaussianWeights(float sigma, int bits) {
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> w(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += w[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    std::vector<uint32_t> weights(w.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < w.size(); ++i) sum += weights[i] = uint32_t(std::lround(w[i] / total * (1 << bits)));
    weights[size_t(radius)] += (1u << bits) - sum;
    return weights;
}

// The vertical pass keeps 8 fraction bits, the horizontal pass 12 more. The vertical pass runs
// on 16-bit lanes: short kernels with 8-bit weights, longer ones with 16-bit weights and
// rounded-down products; only very long ones need 32-bit sums.
struct Kernel {
    std::vector<uint16_t> shortVertical, fineVertical;
    std::vector<uint32_t> horizontal;
    explicit Kernel(float sigma) : horizontal(gaussianWeights(sigma, 12)) {
        if (sigma <= 2.5f)
            for (uint32_t w : gaussianWeights(sigma, 8)) shortVertical.push_back(uint16_t(w));
        else if (horizontal.size() < 256)
            for (uint32_t w : gaussianWeights(sigma, 16)) fineVertical.push_back(uint16_t(w));
    }
    void vertical(uint16_t* out, const uint8_t* const* rows, size_t n) const {
        const int taps = int(horizontal.size());
        if (!shortVertical.empty()) filters::verticalTaps(out, rows, shortVertical.data(), taps, n);
        else if (!fineVertical.empty()) filters::verticalTapsFine(out, rows, fineVertical.data(), taps, n);
        else filters::verticalTaps(out, rows, horizontal.data(), taps, n);
    }
};

// Blurs the rows first..last of the source into the result, then hands each blurred row and
// its source row to finish(out, source, n).
template <class Finish>
void blurBand(const filters::FilterRows& rows, const Kernel& kernel, uint32_t first, uint32_t last, Finish finish) {
    const int taps = int(kernel.horizontal.size()), radius = taps / 2;
    const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes(), pad = uint32_t(radius) * ch;
    std::vector<uint16_t> line(n + 2 * pad);  // the vertical result, 8 fraction bits, edges repeated
    std::vector<const uint8_t*> column(size_t(taps), nullptr);
    filters::SourceWindow window(rows, uint32_t(radius), 0);
    for (uint32_t y = first; y < last; ++y) {
        window.advance(y);
        for (int j = 0; j < taps; ++j) column[size_t(j)] = window.at(j - radius);
        uint16_t* mid = line.data() + pad;
        kernel.vertical(mid, column.data(), n);
        for (uint32_t i = 0; i < pad; ++i) {
            line[i] = mid[i % ch];
            mid[n + i] = mid[n - ch + i % ch];
        }
        filters::horizontalTaps(rows.out(y), line.data(), ch, kernel.horizontal.data(), taps, 20, n);
        finish(rows.out(y), window.at(0), n);
    }
}

}  // namespace

bool gaussianBlur(Image& image, float radius) {
    if (!image.isValid()) return image.fail("GaussianBlur: invalid image");
    if (!(radius >= 0) || radius > 1000) return image.fail("GaussianBlur: radius out of range");
    if (radius == 0) return true;
    const Kernel kernel(radius);
    const auto reach = uint32_t(kernel.horizontal.size() / 2);
    return filters::runFilterInPlace(image, "GaussianBlur", uint64_t(image.width()) * 6 * kernel.horizontal.size(),
                                     reach, [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                         blurBand(rows, kernel, first, last, [](uint8_t*, const uint8_t*, size_t) {});
                                     });
}

bool unsharpMask(Image& image, float radius, float amount, int threshold) {
    if (!image.isValid()) return image.fail("UnsharpMask: invalid image");
    if (!(radius > 0) || radius > 1000) return image.fail("UnsharpMask: radius out of range");
    const Kernel kernel(radius);
    const auto reach = uint32_t(kernel.horizontal.size() / 2);
    const int gain = int(std::lround(amount * 256));
    const auto sharpen = [&](uint8_t* out, const uint8_t* s, size_t n) {
        for (size_t x = 0; x < n; ++x) {
            const int diff = int(s[x]) - out[x];
            out[x] = std::abs(diff) >= threshold ? filters::clampByte(s[x] + ((diff * gain + 128) >> 8)) : s[x];
        }
    };
    return filters::runFilterInPlace(image, "UnsharpMask", uint64_t(image.width()) * 8 * kernel.horizontal.size(),
                                     reach, [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                         blurBand(rows, kernel, first, last, sharpen);
                                     });
}

}  // namespace kit
