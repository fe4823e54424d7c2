// Alpha plane and transparency operations.
#include "kit/ops/alpha/Alpha.h"

#include <algorithm>

#include "kit/ops/ColourSpace.h"
#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// Edits an image's alpha plane and turns its transparency into blended pixels or grey images,
// working directly on the plane's bytes, which are packed at width bytes per row. Each public
// operation checks the image first, and a failure leaves an error text on that image and returns
// false. Operations with an output image create it through one shared helper, which copies the
// output's own error over to the source, so callers need to look in one place only.
bool makeGrey(Image& source, Image& out) {
    if (!out.create(source.width(), source.height(), 8)) return source.fail(out.lastError());
    out.setGreyPalette();
    return true;
}

bool sameColour(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The flag counts only at depths of 8 bits or less; on a deeper image it is ignored even when set.
bool hasPaletteAlpha(const Image& image) { return image.info().alphaPaletteEnabled && image.bpp() <= 8; }

}  // namespace

bool alphaCreate(Image& image) {
    if (!detail::requireImage(image, "AlphaCreate")) return false;
    // The chain stops at the first true term, so an existing plane is kept with its contents.
    return image.hasAlpha() || image.alphaCreate() || image.fail("AlphaCreate: can't allocate memory");
}

bool alphaDelete(Image& image) {
    if (!detail::requireImage(image, "AlphaDelete")) return false;
    image.alphaDelete();
    image.info().alphaMax = 255;
    return true;
}

bool alphaInvert(Image& image) {
    if (!detail::requireImage(image, "AlphaInvert")) return false;
    if (!image.hasAlpha()) return image.fail("AlphaInvert: no alpha channel");
    uint8_t* a = image.alphaPlane();
    // The product is widened to size_t before multiplying, so a large image can't wrap the count
    // at 32 bits. A level of 200 becomes 55, and a second call restores it.
    for (size_t i = 0, n = size_t(image.width()) * image.height(); i < n; ++i) a[i] = uint8_t(255 - a[i]);
    return true;
}

bool alphaSetMaximum(Image& image, uint8_t level) {
    // Validation and allocation are left to alphaCreate, so a failure here carries the AlphaCreate
    // text.
    if (!alphaCreate(image)) return false;
    image.info().alphaMax = level;
    return true;
}

bool alphaPaletteToggle(Image& image) {
    if (!detail::requireImage(image, "AlphaPaletteToggle")) return false;
    if (image.bpp() > 8) return image.fail("AlphaPaletteToggle: no palette");
    image.info().alphaPaletteEnabled = !image.info().alphaPaletteEnabled;
    return true;
}

bool alphaStrip(Image& image) {
    constexpr const char* op = "AlphaStrip";
    if (!detail::requireImage(image, op)) return false;
    // The plane takes precedence: the palette's alpha is used only when there is no plane.
    const bool paletteAlpha = !image.hasAlpha() && hasPaletteAlpha(image);
    if (!image.hasAlpha() && !paletteAlpha) return image.fail("AlphaStrip: no alpha channel");
    const Rgb ground = image.transColor();
    const uint32_t width = image.width();
    std::vector<uint8_t> alpha;
    if (paletteAlpha) {  // read the palette's alpha before the depth changes
        alpha.resize(size_t(width) * image.height());
        for (uint32_t y = 0; y < image.height(); ++y)
            for (uint32_t x = 0; x < width; ++x)
                alpha[size_t(y) * width + x] = image.paletteColor(image.pixelIndex(int32_t(x), int32_t(y))).reserved;
    }
    if (!detail::raiseTo24(image, op)) return false;
    // The plane's address is fetched after raiseTo24, so it can't refer to a buffer from before
    // the conversion.
    const uint8_t* a = paletteAlpha ? alpha.data() : image.alphaPlane();
    // Blue, green, red, to match the byte order of a 24-bit row.
    const int ground3[3] = {ground.blue, ground.green, ground.red};
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        const uint8_t* ay = a + size_t(y) * width;
        // Adding 127 rounds the division to the nearest level. Alpha 255 returns the pixel and
        // alpha 0 the ground exactly; a level of 200 at alpha 128 over 0 gives (25600 + 127) / 255
        // = 100.
        for (uint32_t x = 0; x < width; ++x, p += 3)
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * ay[x] + ground3[c] * (255 - ay[x]) + 127) / 255);
    }
    image.alphaDelete();
    image.info().alphaPaletteEnabled = false;
    image.info().alphaMax = 255;
    return true;
}

bool alphaSplit(Image& image, Image& out) {
    if (!detail::requireImage(image, "AlphaSplit")) return false;
    if (!image.hasAlpha()) return image.fail("AlphaSplit: no alpha channel");
    if (!makeGrey(image, out)) return false;
    const uint32_t width = image.width();
    for (uint32_t y = 0; y < image.height(); ++y)
        std::copy_n(image.alphaPlane() + size_t(y) * width, width, out.row(y));
    return true;
}

bool transparencyMask(Image& image, Image& out) {
    if (!detail::requireImage(image, "TransparencyMask")) return false;
    if (image.transIndex() < 0 && !image.hasAlpha()) return image.fail("TransparencyMask: image is not transparent");
    if (!makeGrey(image, out)) return false;
    const uint32_t width = image.width();
    // Up to 8 bits the index itself decides, so another palette entry of the same colour stays
    // visible. Deeper images compare colours, and transIndex then only tells whether transparency
    // is on.
    const bool byIndex = image.bpp() <= 8 && image.transIndex() >= 0;
    const Rgb clear = image.transColor();
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* m = out.row(y);
        if (image.hasAlpha()) std::copy_n(image.alphaPlane() + size_t(y) * width, width, m);
        else std::fill(m, m + width, uint8_t(255));
        // Without a transparent index or colour the copied alpha is already the finished mask.
        if (image.transIndex() < 0) continue;
        for (uint32_t x = 0; x < width; ++x) {
            const bool isClear = byIndex ? image.pixelIndex(int32_t(x), int32_t(y)) == uint32_t(image.transIndex())
                                         : sameColour(image.pixelColor(int32_t(x), int32_t(y), false), clear);
            // Transparency overrides the plane: a clear pixel is 0 whatever its alpha was.
            if (isClear) m[x] = 0;
        }
    }
    return true;
}

bool alphaFromLightness(Image& image) {
    if (!detail::requireImage(image, "AlphaFromLightness")) return false;
    if (!image.hasAlpha() && !image.alphaCreate()) return image.fail("AlphaFromLightness: can't allocate memory");
    const auto paletteGrey = detail::paletteGreyLevels(image);
    const uint32_t width = image.width();
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* a = image.alphaPlane() + size_t(y) * width;
        // The grey levels are written straight into the plane and inverted there, so no row buffer
        // is needed and any earlier alpha is lost. White, 255, ends as 0 and black as 255.
        detail::readGreyRow(image, y, paletteGrey, a);
        for (uint32_t x = 0; x < width; ++x) a[x] = uint8_t(255 - a[x]);
    }
    return true;
}

}  // namespace kit
