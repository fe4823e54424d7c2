// Conversions between RGB and the channel spaces of splits and combines.
#include "kit/ops/channels/ChannelSpaces.h"

#include <algorithm>
#include <cmath>

#include "kit/ops/ColourSpace.h"

namespace kit {
namespace {

uint8_t toByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// I spans ±0.5957 × 255 and Q ±0.5226 × 255; both are scaled to ±127.5.
constexpr double kIScale = 127.5 / (0.5957 * 255), kQScale = 127.5 / (0.5226 * 255);
// X of white is 0.9505 and Z 1.089 of Y's.
constexpr double kXWhite = 0.950456, kZWhite = 1.088754;

}  // namespace

int channelCount(int space) {
    if (space >= kSpaceRgb && space <= kSpaceXyz) return 3;
    return space == kSpaceCmyk ? 4 : 0;
}

void toChannels(int space, Rgb c, uint8_t out[4]) {
    const double r = c.red, g = c.green, b = c.blue;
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
        case kSpaceYiq:
            out[0] = toByte(0.299 * r + 0.587 * g + 0.114 * b);
            out[1] = toByte((0.5957 * r - 0.2745 * g - 0.3213 * b) * kIScale + 128);
            out[2] = toByte((0.2115 * r - 0.5226 * g + 0.3111 * b) * kQScale + 128);
            return;
        case kSpaceXyz:
            out[0] = toByte((0.4124 * r + 0.3576 * g + 0.1805 * b) / kXWhite);
            out[1] = toByte(0.2126 * r + 0.7152 * g + 0.0722 * b);
            out[2] = toByte((0.0193 * r + 0.1192 * g + 0.9505 * b) / kZWhite);
            return;
        case kSpaceCmyk: {
            const int k = 255 - std::max({c.red, c.green, c.blue});
            const int rest = 255 - k;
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
            const double y = in[0], i = (in[1] - 128) / kIScale, q = (in[2] - 128) / kQScale;
            return rgb(toByte(y + 0.9563 * i + 0.6210 * q), toByte(y - 0.2721 * i - 0.6474 * q),
                       toByte(y - 1.1070 * i + 1.7046 * q));
        }
        case kSpaceXyz: {
            const double x = in[0] * kXWhite, y = in[1], z = in[2] * kZWhite;
            return rgb(toByte(3.2406 * x - 1.5372 * y - 0.4986 * z), toByte(-0.9689 * x + 1.8758 * y + 0.0415 * z),
                       toByte(0.0557 * x - 0.2040 * y + 1.0570 * z));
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
