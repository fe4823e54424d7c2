/*
 * Collects rows of deep samples as floats, then maps the whole page to 8 bits in one pass. A
 * caller checks the format with isDeepLayout, calls allocate, feeds rows through putRow, calls
 * finish, and only then reads row8. The two steps are separate because a floating point page may
 * be scaled by its own extremes, which are known only once its last row is in. Both buffers share
 * one index scheme, one element per channel, so rowBytes8 serves as the row stride of each.
 */
#include "kit/codecs/TiffDeep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/Image.h"

namespace kit {

namespace {

constexpr uint16_t kUnsigned = 1, kSigned = 2, kFloat = 3;

float halfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    // Zero and subnormals have no implied leading bit; normal values add it as 0x400. For example
    // 0x3c00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

}  // namespace

bool isDeepLayout(uint16_t bits, uint16_t sampleFormat) {
    if (sampleFormat == kFloat) return bits == 16 || bits == 32 || bits == 64;
    if (sampleFormat == kSigned) return bits == 32;
    // Any format other than signed or float lands here and is read as unsigned. 16-bit integers
    // are not accepted.
    return (bits > 8 && bits < 16) || bits == 32;
}

bool DeepPage::allocate() {
    const uint64_t count = uint64_t(layout_.width) * layout_.height * layout_.channels;
    if (count * sizeof(float) > kMaxImageBytes) return false;
    try {
        // Zero filling means a row that is never put reads as 0, and finish counts it in the
        // range.
        values_.assign(size_t(count), 0.0f);
        out_.assign(size_t(count), 0);
    } catch (...) {
        return false;
    }
    return true;
}

// Sample `index` of a stored row; samples past the row's end read as 0.
double DeepPage::sampleAt(const uint8_t* data, size_t bytes, size_t index) const {
    const uint16_t bits = layout_.bits;
    if (bits % 8 == 0) {
        const size_t size = bits / 8, at = index * size;
        if (at + size > bytes) return 0;
        const uint8_t* p = data + at;
        switch (bits) {
            case 16: {
                uint16_t v;
                std::memcpy(&v, p, 2);
                return layout_.sampleFormat == kFloat ? halfToFloat(v) : v;
            }
            case 32: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                if (layout_.sampleFormat == kFloat) {
                    float f;
                    std::memcpy(&f, &v, 4);
                    return f;
                }
                return layout_.sampleFormat == kSigned ? double(int32_t(v)) : double(v);
            }
            // Relies on isDeepLayout: 64-bit float is the only other whole-byte depth it accepts.
            default: {
                double d;
                std::memcpy(&d, p, 8);
                return d;
            }
        }
    }
    // Packed samples, most significant bit first.
    const uint64_t bit = uint64_t(index) * bits;
    // At 12 bits, sample 1 covers bits 12 to 23 and needs 3 bytes; from AB CD EF it reads 0xDEF.
    if ((bit + bits + 7) / 8 > bytes) return 0;
    uint32_t v = 0;
    for (uint16_t i = 0; i < bits; ++i) {
        const uint64_t b = bit + i;
        v = v << 1 | ((data[b >> 3] >> (7 - (b & 7))) & 1);
    }
    return v;
}

void DeepPage::putRow(uint32_t row, const uint8_t* data, size_t bytes) {
    if (row >= layout_.height) return;
    float* out = values_.data() + size_t(row) * rowBytes8();
    for (uint32_t x = 0; x < layout_.width; ++x)
        for (uint16_t c = 0; c < layout_.channels; ++c)
            out[size_t(x) * layout_.channels + c] = float(sampleAt(data, bytes, size_t(x) * layout_.samplesPerPixel + c));
}

void DeepPage::finish() {
    double low = 0, high = 1;
    if (layout_.sampleFormat == kFloat) {
        double seenLow = INFINITY, seenHigh = -INFINITY;
        for (float v : values_)
            if (std::isfinite(v)) seenLow = std::min<double>(seenLow, v), seenHigh = std::max<double>(seenHigh, v);
        // A page with no finite sample fails both tests and keeps 0..1. A page spanning 2 to 10
        // maps 2 to 0 and 10 to 255.
        if (seenLow < 0 || seenHigh > 1) low = seenLow, high = seenHigh;
    } else if (layout_.sampleFormat == kSigned) {
        low = -std::ldexp(1.0, layout_.bits - 1), high = std::ldexp(1.0, layout_.bits - 1) - 1;
    } else {
        high = std::ldexp(1.0, layout_.bits) - 1;
    }
    // A flat page outside 0..1 has high equal to low; scale 0 avoids the division and makes it all
    // 0.
    const double scale = high > low ? 255.0 / (high - low) : 0;
    const size_t rowBytes = rowBytes8();
    for (uint32_t y = 0; y < layout_.height; ++y) {
        const float* in = values_.data() + size_t(y) * rowBytes;
        uint8_t* out = out_.data() + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < layout_.width; ++x) {
            for (uint16_t c = 0; c < layout_.channels; ++c) {
                const double v = in[size_t(x) * layout_.channels + c];
                // NaN and infinities become 0, as converting them to uint8_t is undefined. The
                // clamp absorbs float rounding, such as 4294967295 stored as 4294967296.
                const double level = std::isfinite(v) ? std::clamp((v - low) * scale, 0.0, 255.0) : 0.0;
                // Kit colour rows are blue-green-red.
                const uint16_t slot = layout_.channels == 3 ? uint16_t(2 - c) : c;
                out[size_t(x) * layout_.channels + slot] = uint8_t(level + 0.5);
            }
        }
    }
}

}  // namespace kit
