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
        const size_t padded = n + 2 * half * ch;
        // The window's source rows, padded once each: row r sits in slot r mod size.
        std::vector<uint8_t> ring(padded * size);
        const auto slot = [&](int64_t r) { return ring.data() + size_t(((r % size) + size) % size) * padded; };
        const auto pad = [&](int64_t r) {
            filters::padRow(rows.in(r), rows.width, rows.channels, uint32_t(half), uint32_t(half), slot(r));
        };
        for (int64_t r = int64_t(first) - half; r < int64_t(first) + half; ++r) pad(r);
        const uint8_t* lines[5];
        for (uint32_t y = first; y < last; ++y) {
            pad(int64_t(y) + half);
            // Kernel rows run top to bottom on screen; kit rows run bottom-up.
            for (int j = 0; j < size; ++j) lines[j] = slot(int64_t(y) + half - j);
            filters::convolveRow(rows.out(y), lines, ch, kernel, size, divisor, bias, n);
        }
    });
}

}  // namespace kit
