// Colorize: a hue and saturation for every pixel, its HSL lightness kept, blended with the old colour.
#include <algorithm>
#include <cmath>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

bool colorize(Image& image, uint8_t hue, uint8_t saturation, float blend) {
    const float amount = std::isfinite(blend) ? std::clamp(blend, 0.0f, 1.0f) : 0.0f;
    const int mix = int(std::lround(amount * 256));  // weight of the new colour in 256ths
    std::array<Rgb, 256> tint;  // the new colour of each lightness
    for (int l = 0; l < 256; ++l) tint[l] = hslToRgb(Hsl{hue, saturation, uint8_t(l)});
    return detail::mapColours(image, "Colorize", [&tint, mix](Rgb c) {
        const int lightness = (std::max({c.red, c.green, c.blue}) + std::min({c.red, c.green, c.blue}) + 1) / 2;
        const Rgb t = tint[lightness];
        const auto blendChannel = [mix](int to, int from) { return uint8_t((to * mix + from * (256 - mix) + 128) >> 8); };
        return rgb(blendChannel(t.red, c.red), blendChannel(t.green, c.green), blendChannel(t.blue, c.blue));
    });
}

}  // namespace kit
