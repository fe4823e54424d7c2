// Conversions between RGB and the channel spaces of splits and combines.
#include "kit/ops/channels/ChannelSpaces.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>

#include "kit/ops/ColourSpace.h"

namespace kit {
namespace {

// Converts single colours between RGB and the channel bytes of a colour space, in both directions.
// HSL and YUV are handed to the kit's own conversions, YIQ and XYZ go through a matrix or its
// computed inverse, and CMYK is worked out in integers. The two directions are tied together: for
// the matrix spaces the encoder tries several roundings and decodes each one to see which returns
// closest to the colour. A change to the scales or offsets therefore has to be made on both sides.
uint8_t toByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// I spans ±0.5957 × 255 and Q ±0.5226 × 255; both are scaled to ±127.5.
constexpr double kIScale = 127.5 / (0.5957 * 255), kQScale = 127.5 / (0.5226 * 255);
// X of white is 0.9505 and Z 1.089 of Y's.
constexpr double kXWhite = 0.950456, kZWhite = 1.088754;

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr Matrix kYiq = {{{0.299, 0.587, 0.114}, {0.5957, -0.2745, -0.3213}, {0.2115, -0.5226, 0.3111}}};
constexpr Matrix kXyz = {{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};

// The exact inverse, so that a round trip loses only the rounding of the channels.
Matrix inverse(const Matrix& m) {
    // The determinant is a divisor below and isn't tested for zero, so only invertible matrices
    // may be passed, as both constants here are.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the indices cyclically gives each cofactor its sign without a separate
            // factor, and using c for rows and r for columns transposes the result. For r = 0, c =
            // 0 this is m11 * m22 - m12 * m21.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[size_t(r)][size_t(c)] = (m[size_t(r1)][size_t(c1)] * m[size_t(r2)][size_t(c2)] -
                                         m[size_t(r1)][size_t(c2)] * m[size_t(r2)][size_t(c1)]) / det;
        }
    return out;
}

std::array<double, 3> times(const Matrix& m, double a, double b, double c) {
    return {m[0][0] * a + m[0][1] * b + m[0][2] * c, m[1][0] * a + m[1][1] * b + m[1][2] * c,
            m[2][0] * a + m[2][1] * b + m[2][2] * c};
}

// Decoding can leave 0..255, since not every channel triple is the image of an RGB colour; toByte
// clamps such values.
Rgb toRgb(const std::array<double, 3>& v) { return rgb(toByte(v[0]), toByte(v[1]), toByte(v[2])); }

}  // namespace

// Of the whole-number channels around `exact`, the ones whose colour comes closest to `colour`:
// the spaces that scale channels down would otherwise lose up to two levels on the way back.
static void closestChannels(int space, Rgb colour, const std::array<double, 3>& exact, uint8_t out[4]) {
    // Larger than the worst possible score, 255 * 1024 + 765, so the first candidate is accepted
    // and out is always filled.
    int best = 1 << 30;
    for (int k = 0; k < 8; ++k) {
        uint8_t v[4] = {};
        // Bit i of k picks the upper or lower neighbour for channel i, which makes eight
        // combinations of three channels.
        for (int i = 0; i < 3; ++i) v[i] = toByte((k >> i & 1) ? std::ceil(exact[size_t(i)]) : std::floor(exact[size_t(i)]));
        const Rgb back = fromChannels(space, v);
        // The largest error of one channel decides and the sum of the errors breaks ties: the sum
        // is at most 3 * 255 = 765, below the weight of 1024.
        const int miss = std::max({std::abs(back.red - colour.red), std::abs(back.green - colour.green),
                                   std::abs(back.blue - colour.blue)}) * 1024 +
                         std::abs(back.red - colour.red) + std::abs(back.green - colour.green) +
                         std::abs(back.blue - colour.blue);
        if (miss < best) best = miss, std::copy_n(v, 3, out);
    }
}

int channelCount(int space) {
    // The range test relies on the codes from RGB to XYZ being consecutive.
    if (space >= kSpaceRgb && space <= kSpaceXyz) return 3;
    return space == kSpaceCmyk ? 4 : 0;
}

void toChannels(int space, Rgb c, uint8_t out[4]) {
    const double r = c.red, g = c.green, b = c.blue;
    // The spaces with three channels leave the fourth byte alone from here on, so it is defined
    // for every caller.
    out[3] = 0;
    switch (space) {
        case kSpaceHsl: {
            const Hsl h = rgbToHsl(c);
            out[0] = h.hue, out[1] = h.saturation, out[2] = h.lightness;
            return;
        }
        case kSpaceYuv: {
            const Yuv y = rgbToYuv(c);
            out[0] = y.y, out[1] = y.u, out[2] = y.v;
            return;
        }
        case kSpaceYiq: {
            const auto v = times(kYiq, r, g, b);
            closestChannels(space, c, {v[0], v[1] * kIScale + 128, v[2] * kQScale + 128}, out);
            return;
        }
        case kSpaceXyz: {
            const auto v = times(kXyz, r, g, b);
            closestChannels(space, c, {v[0] / kXWhite, v[1], v[2] / kZWhite}, out);
            return;
        }
        case kSpaceCmyk: {
            // Black is what the brightest channel lacks, and the inks are measured against the
            // rest. For (200, 100, 50) k is 55 and rest 200, giving cyan 0, magenta 25600 / 200 =
            // 128 and yellow 191; fromChannels turns these back into the same colour.
            const int k = 255 - std::max({c.red, c.green, c.blue});
            const int rest = 255 - k;
            // Pure black has rest 0; its inks are set to 0 to avoid dividing by zero.
            auto part = [&](int v) { return rest ? uint8_t((255 * (rest - v) + rest / 2) / rest) : uint8_t(0); };
            out[0] = part(c.red), out[1] = part(c.green), out[2] = part(c.blue), out[3] = uint8_t(k);
            return;
        }
        default:
            out[0] = c.red, out[1] = c.green, out[2] = c.blue;
    }
}

Rgb fromChannels(int space, const uint8_t in[4]) {
    switch (space) {
        case kSpaceHsl:
            return hslToRgb(Hsl{in[0], in[1], in[2]});
        case kSpaceYuv:
            return yuvToRgb(Yuv{in[0], in[1], in[2]});
        case kSpaceYiq: {
            // Computed once, on the first call; the language makes this initialisation
            // thread-safe, which matters because rows are converted in parallel bands.
            static const Matrix back = inverse(kYiq);
            return toRgb(times(back, in[0], (in[1] - 128) / kIScale, (in[2] - 128) / kQScale));
        }
        case kSpaceXyz: {
            static const Matrix back = inverse(kXyz);
            return toRgb(times(back, in[0] * kXWhite, in[1], in[2] * kZWhite));
        }
        case kSpaceCmyk: {
            const int rest = 255 - in[3];
            auto channel = [&](int v) { return uint8_t((rest * (255 - v) + 127) / 255); };
            return rgb(channel(in[0]), channel(in[1]), channel(in[2]));
        }
        default:
            return rgb(in[0], in[1], in[2]);
    }
}

}  // namespace kit
