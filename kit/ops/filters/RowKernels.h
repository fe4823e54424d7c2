// The innermost loops of the filters, over whole rows of samples. Each is built twice, for
// AVX2 and for the baseline, and the machine's best is picked when the program starts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::filters {

// sum[i] += weight × p[i]
void addWeighted(uint32_t* sum, const uint8_t* p, uint32_t weight, size_t n);
void addWeighted(uint32_t* sum, const uint16_t* p, uint32_t weight, size_t n);
void addWeighted(int32_t* sum, const uint8_t* p, int32_t weight, size_t n);
// out[i] = (sum[i] + 2^(shift-1)) >> shift, for 16-bit and 8-bit results.
void roundShift(uint16_t* out, const uint32_t* sum, int shift, size_t n);
void roundShift(uint8_t* out, const uint32_t* sum, int shift, size_t n);
// out[i] = clamp(trunc(sum[i] / divisor) + bias, 0, 255)
void divideClamp(uint8_t* out, const int32_t* sum, int divisor, int bias, size_t n);
// a[i] = min(a[i], b[i]) and a[i] = max(a[i], b[i])
void minInto(uint8_t* a, const uint8_t* b, size_t n);
void maxInto(uint8_t* a, const uint8_t* b, size_t n);
// Median of the 3 × 3 window of three padded rows (one pixel of `step` bytes on each side).
void median3Row(uint8_t* out, const uint8_t* above, const uint8_t* middle, const uint8_t* below, size_t step,
                size_t n);

}  // namespace kit::filters
