// Drop shadow: a mask of the background, blurred, coloured and mixed under the object.
#include "kit/ops/mix/Shadow.h"

#include <algorithm>
#include <cmath>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/mix/Mix.h"
#include "kit/ops/selection/Selection.h"

namespace kit {

// Selects the background colour to get a mask, softens it as a grey image, and turns its levels
// into colours merely by swapping the palette. The coloured mask is then mixed onto the background
// pixels of a working copy. That copy replaces the caller's image only after the last step has
// succeeded.
void shadowPalette(const ShadowOptions& o, Rgb palette[256]) {
    auto channel = [&](int background, int shadow, int i) {
        const double step = double(shadow - background) * o.intensity * i / 65536.0;
        // From background 255 to shadow 0 at intensity 128, i = 255 gives a step of about
        // -127.002, rounded down to -128, so the channel becomes 127.
        return uint8_t(std::clamp(background + int(std::floor(step)), 0, 255));
    };
    for (int i = 0; i < 256; ++i)
        palette[255 - i] = rgb(channel(o.background.red, o.colour.red, i), channel(o.background.green, o.colour.green, i),
                               channel(o.background.blue, o.colour.blue, i));
}

bool addShadow(Image& image, const ShadowOptions& options) {
    constexpr const char* op = "AddShadow";
    if (!detail::requireImage(image, op)) return false;
    Image result(image);
    if (!result.isValid()) return image.fail(result.lastError());
    if (!detail::raiseTo24(result, op)) return image.fail(result.lastError());
    // The mask: 255 on the background, 0 on the object.
    if (result.hasSelection()) std::fill_n(result.selectionMask(), size_t(result.width()) * result.height(), uint8_t(0));
    Image mask;
    if (!selectColour(result, options.background, 255) || !selectionToGrey(result, mask))
        return image.fail(result.lastError());
    result.selectionDelete();
    // OR with the grey picture raises the mask where the object is light, which moves it towards
    // the background end of the palette. The mix leaves the mask at 24 bits, so it is made grey
    // again before it gets a palette.
    if (options.relative) {
        Image grey(image);
        grey.selectionDelete();
        if (!greyScale(grey) || !mix(mask, grey, kOpOr, 0, 0, false) || !greyScale(mask))
            return image.fail(mask.lastError()[0] ? mask.lastError() : grey.lastError());
    }
    if (options.radius > 0 && !gaussianBlur(mask, options.radius)) return image.fail(mask.lastError());
    Rgb palette[256];
    shadowPalette(options, palette);
    // The palette comes after the blur, which needs the levels as plain greys.
    mask.setPalette(palette, 256);
    // A transparent index makes mix write only to pixels of this colour, which protects the
    // object. It is removed again even if the mix fails.
    result.setTransColor(options.background);
    result.setTransIndex(0);
    const bool mixed = mix(result, mask, kOpSrcCopy, options.dx, options.dy, false);
    result.setTransIndex(-1);
    if (!mixed) return image.fail(result.lastError());
    image = std::move(result);
    return true;
}

}  // namespace kit
