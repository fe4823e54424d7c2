// Convolution with a 3 × 3 or 5 × 5 integer kernel, divisor and bias.
#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/RowKernels.h"

namespace kit {

bool convolve(Image& image, const int* kernel, int size, int divisor, int bias) {
    constexpr const char* op = "Convolve";
    if (!image.isValid()) return image.fail("Convolve: invalid image");
    if (size != 3 && size != 5) return image.fail("Convolve: kernel size must be 3 or 5");
    // 1 or 2: the rows read on either side of a row, and also the pixels of padding at each end of
    // a line.
    const int half = size / 2;
    const uint64_t taps = uint64_t(size) * size;
    const filters::ConvolveKernel prepared(kernel, size, divisor, bias);
    return filters::runFilterInPlace(image, op, uint64_t(image.width()) * 3 * taps, uint32_t(half),
                                     [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                         // Each band has its own window. As the padding is never 0
                                         // here, the window holds copies, so writing a result row
                                         // cannot spoil the source values that later rows need.
                                         filters::SourceWindow window(rows, uint32_t(half), uint32_t(half));
                                         const uint8_t* lines[5];
                                         for (uint32_t y = first; y < last; ++y) {
                                             // Must come before row y is written: in sequence it
                                             // loads only row y + half, which this band has not
                                             // overwritten yet.
                                             window.advance(y);
                                             // Kernel rows run top to bottom on screen; kit rows run bottom-up.
                                             for (int j = 0; j < size; ++j) lines[j] = window.at(half - j);
                                             // Every line starts half a kernel left of the first
                                             // pixel, so the row ends need no special case.
                                             filters::convolveRow(rows.out(y), lines, uint32_t(rows.channels), prepared,
                                                                  rows.lineBytes());
                                         }
                                     });
}

}  // namespace kit
