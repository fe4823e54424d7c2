// Red-blue swapping row copies, built for AVX2 and the baseline (picked at start-up).
#include "kit/RowCopy.h"
#include "kit/VectorClones.h"

namespace kit {

KIT_ROW_CLONES void swapRedBlue(uint8_t* out, const uint8_t* in, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        const uint8_t a = in[0], b = in[1], c = in[2];
        out[0] = c, out[1] = b, out[2] = a;
    }
}

}  // namespace kit
