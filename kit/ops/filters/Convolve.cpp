// Convolution with a 3 × 3 or 5 × 5 integer kernel, divisor and bias.
#include <vector>

#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/RowKernels.h"

namespace kit {

bool convolve(Image& image, const int* kernel, int size, int divisor, int bias) {
    constexpr const char* op = "Convolve";
    if (!image.isValid()) return image.fail("Convolve: invalid image");
    if (size != 3 && size != 5) return image.fail("Convolve: kernel size must be 3 or 5");
    if (divisor == 0) divisor = 1;
    const int half = size / 2;
    const uint64_t taps = uint64_t(size) * size;
    return filters::runFilter(image, op, uint64_t(image.width()) * 3 * taps, [&](const filters::FilterRows& rows,
                                                                                uint32_t first, uint32_t last) {
        const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes();
        std::vector<uint8_t> padded(size_t(n + 2 * half * ch) * size);
        std::vector<int32_t> sum(n);
        for (uint32_t y = first; y < last; ++y) {
            std::fill(sum.begin(), sum.end(), 0);
            for (int j = 0; j < size; ++j) {
                // Kernel rows run top to bottom on screen; kit rows run bottom-up.
                uint8_t* line = padded.data() + size_t(j) * (n + 2 * half * ch);
                filters::padRow(rows.in(int64_t(y) + half - j), rows.width, rows.channels, uint32_t(half), uint32_t(half), line);
                filters::addTaps(sum.data(), line, ch, kernel + j * size, size, n);
            }
            filters::divideClamp(rows.out(y), sum.data(), divisor, bias, n);
        }
    });
}

}  // namespace kit
