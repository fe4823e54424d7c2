// Row loops of the filters, cloned for AVX2 so that the compiler's vector code uses it.
#include "kit/ops/filters/RowKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "kit/VectorClones.h"

namespace kit::filters {

constexpr size_t kBlock = 256;

// Runs block(x0, m) over [0, n) in blocks of kBlock (the compiler sees the constant trip count
// of full blocks and vectorises them) and a last shorter block.
template <class Block>
[[gnu::always_inline]] inline void inBlocks(size_t n, Block block) {
    size_t x0 = 0;
    for (; x0 + kBlock <= n; x0 += kBlock) block(x0, std::integral_constant<size_t, kBlock>{});
    if (x0 < n) block(x0, n - x0);
}

#if defined(__SSE2__) && defined(__GNUC__)
// Thirty-two samples at a time; returns how many were done. Plain: sample × weight. Fine: each
// byte is moved to the high half of a 16-bit lane and multiplied keeping the high half, which
// is sample × weight / 256, and the sums start at taps / 2.
template <bool kFine>
__attribute__((target("avx2"))) size_t verticalTapsAvx2(uint16_t* out, const uint8_t* const* rows,
                                                         const uint16_t* weights, int taps, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), start = _mm256_set1_epi16(short(kFine ? taps / 2 : 0));
    size_t x = 0;
    for (; x + 32 <= n; x += 32) {
        __m256i low = start, high = start;
        for (int t = 0; t < taps; ++t) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + x));
            const __m256i w = _mm256_set1_epi16(short(weights[t]));
            if (kFine) {
                low = _mm256_add_epi16(low, _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), w));
                high = _mm256_add_epi16(high, _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), w));
            } else {
                low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), w));
                high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), w));
            }
        }
        // The unpacks work within each 128-bit half: low holds samples 0-7 and 16-23.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return x;
}
#endif

// Sixteen samples at a time (thirty-two with AVX2) with the sums held in registers across the taps.
void verticalTaps(uint16_t* out, const uint8_t* const* rows, const uint16_t* weights, int taps, size_t n) {
    size_t x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = verticalTapsAvx2<false>(out, rows, weights, taps, n);
#endif
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        __m128i low = zero, high = zero;
        for (int t = 0; t < taps; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
            const __m128i w = _mm_set1_epi16(short(weights[t]));
            low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
            high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), high);
    }
#endif
    for (; x < n; ++x) {
        uint32_t sum = 0;
        for (int t = 0; t < taps; ++t) sum += uint32_t(weights[t]) * rows[t][x];
        out[x] = uint16_t(sum);
    }
}

void verticalTapsFine(uint16_t* out, const uint8_t* const* rows, const uint16_t* weights, int taps, size_t n) {
    size_t x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = verticalTapsAvx2<true>(out, rows, weights, taps, n);
    const __m128i start = _mm_set1_epi16(short(taps / 2)), zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        __m128i low = start, high = start;
        for (int t = 0; t < taps; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
            const __m128i w = _mm_set1_epi16(short(weights[t]));
            low = _mm_add_epi16(low, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), w));
            high = _mm_add_epi16(high, _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, v), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), high);
    }
#endif
    for (; x < n; ++x) {
        uint32_t sum = uint32_t(taps / 2);
        for (int t = 0; t < taps; ++t) sum += (uint32_t(rows[t][x]) * 256 * weights[t]) >> 16;
        out[x] = uint16_t(sum);
    }
}

KIT_ROW_CLONES void verticalTaps(uint16_t* out, const uint8_t* const* rows, const uint32_t* weights, int taps,
                                 size_t n) {
    inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
        uint32_t acc[kBlock];
        for (size_t i = 0; i < m; ++i) acc[i] = 1u << 3;
        for (int t = 0; t < taps; ++t) {
            const uint8_t* p = rows[t] + x0;
            const uint32_t w = weights[t];
            for (size_t i = 0; i < m; ++i) acc[i] += w * p[i];
        }
        for (size_t i = 0; i < m; ++i) out[x0 + i] = uint16_t(acc[i] >> 4);
    });
}

KIT_ROW_CLONES void horizontalTaps(uint8_t* out, const uint16_t* line, size_t step, const uint32_t* weights, int taps,
                                   int shift, size_t n) {
    const uint32_t half = 1u << (shift - 1);
    inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
        uint32_t acc[kBlock];
        for (size_t i = 0; i < m; ++i) acc[i] = half;
        for (int t = 0; t < taps; ++t) {
            const uint16_t* p = line + x0 + size_t(t) * step;
            const uint32_t w = weights[t];
            for (size_t i = 0; i < m; ++i) acc[i] += w * p[i];
        }
        for (size_t i = 0; i < m; ++i) out[x0 + i] = uint8_t(acc[i] >> shift);
    });
}

namespace {

// One block of a convolution: the window's weighted sums in `Acc` lanes, then divided. The
// quotient is taken as sum × (1 / divisor) nudged away from zero, which truncates exactly like
// the division for divisors up to kReciprocalLimit (the product is off by less than 2^-21, the
// nudge is 10^-6 and a true fraction is at least 1 / divisor from the next whole number).
constexpr int kReciprocalLimit = 65536;

template <class Acc, class Width>
[[gnu::always_inline]] inline void convolveBlock(uint8_t* out, const uint8_t* const* lines, size_t step,
                                                 const int32_t* kernel, int size, int divisor, int bias, size_t x0,
                                                 Width m) {
    Acc acc[kBlock];
    for (size_t i = 0; i < m; ++i) acc[i] = 0;
    for (int j = 0; j < size; ++j)
        for (int t = 0; t < size; ++t) {
            const uint8_t* p = lines[j] + x0 + size_t(t) * step;
            const Acc w = Acc(kernel[j * size + t]);
            if (w == 0) continue;
            for (size_t i = 0; i < m; ++i) acc[i] = Acc(acc[i] + w * p[i]);
        }
    if (divisor == 1) {
        for (size_t i = 0; i < m; ++i) out[x0 + i] = uint8_t(std::clamp(int(acc[i]) + bias, 0, 255));
    } else if (std::abs(divisor) <= kReciprocalLimit) {
        const double inverse = 1.0 / divisor;
        for (size_t i = 0; i < m; ++i) {
            const double q = double(acc[i]) * inverse;
            out[x0 + i] = uint8_t(std::clamp(int(q + std::copysign(1e-6, q)) + bias, 0, 255));
        }
    } else {
        const double d = divisor;
        for (size_t i = 0; i < m; ++i) out[x0 + i] = uint8_t(std::clamp(int(double(acc[i]) / d) + bias, 0, 255));
    }
}

}  // namespace

KIT_ROW_CLONES void convolveRow(uint8_t* out, const uint8_t* const* lines, size_t step, const int32_t* kernel,
                                int size, int divisor, int bias, size_t n) {
    // Sixteen-bit lanes when no sum can leave their range: twice the samples per instruction.
    int64_t reach = 0;
    for (int i = 0; i < size * size; ++i) reach += std::abs(int64_t(kernel[i]));
    if (reach * 255 <= INT16_MAX)
        inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
            convolveBlock<int16_t>(out, lines, step, kernel, size, divisor, bias, x0, m);
        });
    else
        inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
            convolveBlock<int32_t>(out, lines, step, kernel, size, divisor, bias, x0, m);
        });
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
