// Reading and writing one palette index in a packed row of 1, 4 or 8 bits per pixel
// (4 bits: high nibble first; 1 bit: most significant bit first).
#pragma once

#include <cstdint>

namespace kit {

inline uint8_t indexAt(const uint8_t* row, uint32_t bpp, uint32_t x) {
    if (bpp == 8) return row[x];
    if (bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void setIndexAt(uint8_t* row, uint32_t bpp, uint32_t x, uint8_t index) {
    if (bpp == 8) {
        row[x] = index;
    } else if (bpp == 4) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0f << shift)) | ((index & 0x0f) << shift));
    } else {
        const int bit = 7 - int(x & 7);
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << bit)) | ((index & 1) << bit));
    }
}

}  // namespace kit
