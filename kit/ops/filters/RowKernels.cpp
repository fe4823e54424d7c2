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

namespace {

KIT_ROW_CLONES void horizontalTapsPlain(uint8_t* out, const uint16_t* line, size_t step, const uint32_t* weights,
                                        int taps, int shift, size_t n) {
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

#if defined(__SSE2__) && defined(__GNUC__)
// Sixteen samples at a time, two taps to a multiply-add of 16-bit pairs. The samples are
// unsigned, the multiply-add signed: each sample goes in less 32768 (its top bit flipped) and
// the sums start 32768 × (sum of the weights) higher to make up for it, so the result is exact.
// Needs weights below 32768 adding up to less than 32768.
__attribute__((target("avx2"))) size_t horizontalTapsAvx2(uint8_t* out, const uint16_t* line, size_t step,
                                                          const uint32_t* weights, int taps, int shift, size_t n) {
    uint32_t total = 0;
    for (int t = 0; t < taps; ++t) total += weights[t];
    const __m256i start = _mm256_set1_epi32(int32_t((1u << (shift - 1)) + 32768u * total));
    const __m256i flip = _mm256_set1_epi16(short(0x8000));
    const __m128i count = _mm_cvtsi32_si128(shift);
    size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i low = start, high = start;
        for (int t = 0; t < taps; t += 2) {
            const bool pair = t + 1 < taps;
            const uint16_t* p = line + x + size_t(t) * step;
            const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), flip);
            const __m256i b = pair ? _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + step)), flip)
                                   : a;
            const __m256i w = _mm256_set1_epi32(int32_t(weights[t] | (pair ? weights[t + 1] << 16 : 0)));
            // Within each 128-bit half: low holds samples 0-3 (and 8-11), high 4-7 (and 12-15).
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        const __m256i words = _mm256_packus_epi32(_mm256_srl_epi32(low, count), _mm256_srl_epi32(high, count));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}
#endif

}  // namespace

void horizontalTaps(uint8_t* out, const uint16_t* line, size_t step, const uint32_t* weights, int taps, int shift,
                    size_t n) {
    size_t x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    uint32_t total = 0;
    for (int t = 0; t < taps; ++t) total += weights[t];
    if (avx2 && total < 32768 && shift >= 1 && shift <= 31) x = horizontalTapsAvx2(out, line, step, weights, taps, shift, n);
#endif
    if (x < n) horizontalTapsPlain(out + x, line + x, step, weights, taps, shift, n - x);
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

ConvolveKernel::ConvolveKernel(const int32_t* cells, int size, int divisor, int bias)
    : cells(cells), size(size), divisor(divisor == 0 ? 1 : divisor), bias(bias) {
    int64_t reach = 0;
    for (int i = 0; i < size * size; ++i) reach += std::abs(int64_t(cells[i]));
    shortSums = reach * 255 <= INT16_MAX;
    // The first shift whose rounded-up multiplier divides every numerator the sums can hold.
    const int64_t d = std::abs(int64_t(this->divisor));
    if (!shortSums || d < 2 || d > INT16_MAX) return;
    for (int p = 16; p < 32; ++p) {
        const uint64_t m = ((uint64_t(1) << p) + uint64_t(d) - 1) / uint64_t(d);
        if (m > UINT16_MAX) break;
        bool exact = true;
        for (uint64_t v = 0; v <= INT16_MAX && exact; ++v) exact = (v * m) >> p == v / uint64_t(d);
        if (exact) {
            magic = uint16_t(m);
            shift = p;
            return;
        }
    }
}

namespace {

KIT_ROW_CLONES void convolveRowPlain(uint8_t* out, const uint8_t* const* lines, size_t step, const ConvolveKernel& k,
                                     size_t n) {
    // Sixteen-bit lanes when no sum can leave their range: twice the samples per instruction.
    if (k.shortSums)
        inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
            convolveBlock<int16_t>(out, lines, step, k.cells, k.size, k.divisor, k.bias, x0, m);
        });
    else
        inBlocks(n, [&](size_t x0, auto m) __attribute__((always_inline)) {
            convolveBlock<int32_t>(out, lines, step, k.cells, k.size, k.divisor, k.bias, x0, m);
        });
}

#if defined(__SSE2__) && defined(__GNUC__)
// Thirty-two samples at a time on 16-bit lanes, divided by the kernel's multiplier: sums that
// fit 16 bits, a divisor of 1 or with a multiplier, a bias that fits 16 bits. The bias is added
// saturating, which clamps the same as the exact sum would.
__attribute__((target("avx2"), always_inline)) inline __m256i divideShort(__m256i sum, const ConvolveKernel& k,
                                                                          __m256i magic, __m128i shift) {
    if (k.divisor == 1) return sum;
    const __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_abs_epi16(sum), magic), shift);
    return _mm256_sign_epi16(q, k.divisor < 0 ? _mm256_sub_epi16(_mm256_setzero_si256(), sum) : sum);
}

__attribute__((target("avx2"))) size_t convolveRowAvx2(uint8_t* out, const uint8_t* const* lines, size_t step,
                                                        const ConvolveKernel& k, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi16(short(k.bias));
    const __m256i magic = _mm256_set1_epi16(short(k.magic));
    const __m128i shift = _mm_cvtsi32_si128(k.shift - 16);
    size_t x = 0;
    for (; x + 32 <= n; x += 32) {
        __m256i low = zero, high = zero;
        for (int j = 0; j < k.size; ++j)
            for (int t = 0; t < k.size; ++t) {
                const int32_t w = k.cells[j * k.size + t];
                if (w == 0) continue;
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines[j] + x + size_t(t) * step));
                const __m256i weight = _mm256_set1_epi16(short(w));
                low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), weight));
                high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), weight));
            }
        low = _mm256_adds_epi16(divideShort(low, k, magic, shift), bias);
        high = _mm256_adds_epi16(divideShort(high, k, magic, shift), bias);
        // The unpacks and the pack work within each 128-bit half, so the bytes come out in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#endif

}  // namespace

void convolveRow(uint8_t* out, const uint8_t* const* lines, size_t step, const ConvolveKernel& kernel, size_t n) {
    size_t x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && kernel.shortSums && (kernel.divisor == 1 || kernel.shift) && std::abs(kernel.bias) <= INT16_MAX)
        x = convolveRowAvx2(out, lines, step, kernel, n);
#endif
    if (x == n) return;
    const uint8_t* rest[5];
    for (int j = 0; j < kernel.size; ++j) rest[j] = lines[j] + x;
    convolveRowPlain(out + x, rest, step, kernel, n - x);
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
