// Red-blue swapping row copies: five pixels per byte shuffle where the processor has one.
#include "kit/RowCopy.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KIT_HAVE_SHUFFLE 1
#endif

namespace kit {
namespace {

void swapPlain(uint8_t* out, const uint8_t* in, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        const uint8_t a = in[0], b = in[1], c = in[2];
        out[0] = c, out[1] = b, out[2] = a;
    }
}

#ifdef KIT_HAVE_SHUFFLE
// 16 bytes in and out per step, 15 of them (five pixels) used: the last byte is rewritten by
// the next step, and the final pixels go the plain way so nothing past the row is touched.
__attribute__((target("ssse3"))) void swapShuffled(uint8_t* out, const uint8_t* in, size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    for (; i + 6 <= pixels; i += 5, in += 15, out += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order));
    swapPlain(out, in, pixels - i);
}
#endif

}  // namespace

void swapRedBlue(uint8_t* out, const uint8_t* in, size_t pixels) {
#ifdef KIT_HAVE_SHUFFLE
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) return swapShuffled(out, in, pixels);
#endif
    swapPlain(out, in, pixels);
}

}  // namespace kit
