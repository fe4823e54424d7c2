// Red-blue swapping row copies, built for AVX2 and the baseline (picked at start-up).
#include "kit/RowCopy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KIT_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIT_ROW_CLONES
#endif

namespace kit {

KIT_ROW_CLONES void swapRedBlue(uint8_t* out, const uint8_t* in, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        const uint8_t a = in[0], b = in[1], c = in[2];
        out[0] = c, out[1] = b, out[2] = a;
    }
}

}  // namespace kit
