// Row loops of the filters, cloned for AVX2 so that the compiler's vector code uses it.
#include "kit/ops/filters/RowKernels.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KIT_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIT_ROW_CLONES
#endif

namespace kit::filters {

KIT_ROW_CLONES void addWeighted(uint32_t* sum, const uint8_t* p, uint32_t weight, size_t n) {
    for (size_t i = 0; i < n; ++i) sum[i] += weight * p[i];
}
KIT_ROW_CLONES void addWeighted(uint32_t* sum, const uint16_t* p, uint32_t weight, size_t n) {
    for (size_t i = 0; i < n; ++i) sum[i] += weight * p[i];
}
KIT_ROW_CLONES void addWeighted(int32_t* sum, const uint8_t* p, int32_t weight, size_t n) {
    for (size_t i = 0; i < n; ++i) sum[i] += weight * p[i];
}
KIT_ROW_CLONES void roundShift(uint16_t* out, const uint32_t* sum, int shift, size_t n) {
    const uint32_t half = 1u << (shift - 1);
    for (size_t i = 0; i < n; ++i) out[i] = uint16_t((sum[i] + half) >> shift);
}
KIT_ROW_CLONES void roundShift(uint8_t* out, const uint32_t* sum, int shift, size_t n) {
    const uint32_t half = 1u << (shift - 1);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((sum[i] + half) >> shift);
}
KIT_ROW_CLONES void divideClamp(uint8_t* out, const int32_t* sum, int divisor, int bias, size_t n) {
    // Sums of 3 × 3 and 5 × 5 kernels stay well inside the range where a double's quotient
    // truncates exactly like the integer division.
    const double d = divisor;
    for (size_t i = 0; i < n; ++i) {
        const int v = int(double(sum[i]) / d) + bias;
        out[i] = uint8_t(std::clamp(v, 0, 255));
    }
}
KIT_ROW_CLONES void minInto(uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) a[i] = std::min(a[i], b[i]);
}
KIT_ROW_CLONES void maxInto(uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) a[i] = std::max(a[i], b[i]);
}

namespace {
inline void sortPair(uint8_t& a, uint8_t& b) {
    const uint8_t lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}
}  // namespace

// A fixed exchange network of 19 steps (Paeth's), which vectorises across the row.
KIT_ROW_CLONES void median3Row(uint8_t* out, const uint8_t* l0, const uint8_t* l1, const uint8_t* l2, size_t ch,
                               size_t n) {
    for (size_t x = 0; x < n; ++x) {
        uint8_t p0 = l0[x], p1 = l0[x + ch], p2 = l0[x + 2 * ch];
        uint8_t p3 = l1[x], p4 = l1[x + ch], p5 = l1[x + 2 * ch];
        uint8_t p6 = l2[x], p7 = l2[x + ch], p8 = l2[x + 2 * ch];
        sortPair(p1, p2), sortPair(p4, p5), sortPair(p7, p8);
        sortPair(p0, p1), sortPair(p3, p4), sortPair(p6, p7);
        sortPair(p1, p2), sortPair(p4, p5), sortPair(p7, p8);
        sortPair(p0, p3), sortPair(p5, p8), sortPair(p4, p7);
        sortPair(p3, p6), sortPair(p1, p4), sortPair(p2, p5);
        sortPair(p4, p7), sortPair(p4, p2), sortPair(p6, p4);
        sortPair(p4, p2);
        out[x] = p4;
    }
}

}  // namespace kit::filters
