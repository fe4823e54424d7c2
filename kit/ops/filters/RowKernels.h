// The innermost loops of the filters, over whole rows of samples. Each is built twice, for
// AVX2 and for the baseline, and the machine's best is picked when the program starts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::filters {

// Weighted sums over `taps` inputs, rounded and shifted right by `shift`, worked in blocks
// that stay in the first-level cache:
// out[i] = sum over t of weights[t] × rows[t][i], the weights adding up to at most 256 (so the
// sums fit in 16 bits and the loop runs on 16-bit lanes)
void verticalTaps(uint16_t* out, const uint8_t* const* rows, const uint16_t* weights, int taps, size_t n);
// The same with weights adding up to 65536, each product rounded down: the sums start at
// taps / 2 to even that out, so taps must stay below 256.
void verticalTapsFine(uint16_t* out, const uint8_t* const* rows, const uint16_t* weights, int taps, size_t n);
// The same with weights adding up to 4096 and the sums shifted right by 4 (long kernels, whose
// small weights would vanish at 8 bits).
void verticalTaps(uint16_t* out, const uint8_t* const* rows, const uint32_t* weights, int taps, size_t n);
// out[i] = (sum over t of weights[t] × line[i + t × step]) >> shift
void horizontalTaps(uint8_t* out, const uint16_t* line, size_t step, const uint32_t* weights, int taps, int shift,
                    size_t n);
// A convolution kernel of size × size cells (3 or 5), read once for all its rows.
struct ConvolveKernel {
    ConvolveKernel(const int32_t* cells, int size, int divisor, int bias);  // divisor 0 counts as 1
    const int32_t* cells;
    int size, divisor, bias;
    bool shortSums;  // no sum of 8-bit samples leaves 16 bits
    // With short sums: |sum| / |divisor| = (|sum| × magic) >> shift (shift 0: no such pair).
    uint16_t magic = 0;
    int shift = 0;
};
// out[i] = clamp(trunc(sum / divisor) + bias, 0, 255), the sum over the size × size window of
// cells[j × size + t] × lines[j][i + t × step] (lines padded by size / 2 pixels each side)
void convolveRow(uint8_t* out, const uint8_t* const* lines, size_t step, const ConvolveKernel& kernel, size_t n);
// a[i] = min(a[i], b[i]) and a[i] = max(a[i], b[i])
void minInto(uint8_t* a, const uint8_t* b, size_t n);
void maxInto(uint8_t* a, const uint8_t* b, size_t n);
// Median of the 3 × 3 window of three padded rows (one pixel of `step` bytes on each side).
void median3Row(uint8_t* out, const uint8_t* above, const uint8_t* middle, const uint8_t* below, size_t step,
                size_t n);

}  // namespace kit::filters
