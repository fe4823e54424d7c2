/*
 * Carries the steps that geometry operations share around their pixel loops: the argument check,
 * the fill for uncovered areas, the result image with its planes, and the final swap into the
 * source. A result is built beside the source and goes to handOver last, because that call moves
 * it away. Failure reasons are put into the source image's error text. colourSource and fillBytes
 * use the same byte order, so sampled and filled pixels can share an output row.
 */
#include "kit/ops/GeometrySupport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/ops/Geometry.h"

namespace kit::geometry {

bool checkImage(Image& image, const char* op) {
    if (image.isValid() && image.width() > 0 && image.height() > 0) return true;
    return image.fail((std::string(op) + ": invalid image").c_str());
}

bool failStopped(Image& image, const char* op) { return image.fail((std::string(op) + ": stopped").c_str()); }

namespace {

// The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red gives
// (76245 + 500) / 1000 = 76.
uint8_t luminance(Rgb c) { return static_cast<uint8_t>((c.red * 299 + c.green * 587 + c.blue * 114 + 500) / 1000); }

}  // namespace

Fill colourFill(Image& image, Rgb colour) {
    Fill fill;
    fill.colour = colour;
    fill.alpha = colour.reserved;
    fill.grey = luminance(colour);
    fill.index = image.bpp() <= 8 ? image.nearestIndex(colour) : 0;
    return fill;
}

Fill backgroundFill(Image& image, const Rgb* replacement, bool transparent) {
    Fill fill;
    if (replacement) {
        fill = colourFill(image, *replacement);
    } else {
        const int32_t t = image.transIndex();
        // The index is checked against the palette before it reads an entry; on an indexed image,
        // one outside the palette ends at the white fill below.
        if (t >= 0 && image.bpp() <= 8 && uint32_t(t) < image.numColors()) {
            Rgb c = image.paletteColor(uint32_t(t));
            c.reserved = 0;
            fill = colourFill(image, c);
            fill.index = static_cast<uint8_t>(t);  // the transparent entry itself, not a look-alike
        } else if (t >= 0 && image.bpp() == 24) {
            Rgb c = image.transColor();
            c.reserved = 0;
            fill = colourFill(image, c);
        } else {
            fill = colourFill(image, rgb(255, 255, 255, 0));
        }
    }
    if (transparent) fill.alpha = 0;
    return fill;
}

bool makeResult(Image& image, Image& result, uint32_t width, uint32_t height, uint32_t bpp, bool withAlpha) {
    if (!result.create(width, height, bpp, image.type())) return image.fail(result.lastError());
    if (bpp <= 8 && bpp == image.bpp()) result.setPalette(image.palette(), image.numColors());
    if (withAlpha && !result.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    return true;
}

bool makeResultSelection(Image& image, Image& result) {
    if (!result.selectionCreate()) return image.fail("Image::Create can't allocate memory");
    return true;
}

void handOver(Image& image, Image& result) {
    // The old palette is read and the result searched for its nearest entry before the move at the
    // end, after which `result` can no longer be relied on.
    const int32_t t = image.transIndex();
    if (image.bpp() <= 8 && t >= 0 && uint32_t(t) < image.numColors()) {
        const bool samePalette = result.bpp() == image.bpp() &&
                                 std::equal(image.palette(), image.palette() + image.numColors(), result.palette());
        if (!samePalette) {
            Rgb c = image.paletteColor(uint32_t(t));
            c.reserved = 0;
            image.setTransColor(c);
            if (result.bpp() <= 8) image.setTransIndex(result.nearestIndex(c));
        }
    }
    image.replacePixels(std::move(result));
}

bool copySelection(Image& image, Image& result) {
    if (!image.hasSelection()) return true;
    if (!makeResultSelection(image, result)) return false;
    // Both masks are handled as one byte per pixel without row padding, so a single copy does; it
    // relies on `result` having the size of `image`.
    std::memcpy(result.selectionMask(), image.selectionMask(), size_t(image.width()) * image.height());
    result.info().selectionBox = image.info().selectionBox;
    return true;
}

bool isGreyRamp(const Image& image) {
    if (image.bpp() != 8 || image.numColors() != 256) return false;
    const Rgb* p = image.palette();
    for (uint32_t i = 0; i < 256; ++i)
        if (p[i].red != i || p[i].green != i || p[i].blue != i) return false;
    return true;
}

ColourSource colourSource(const Image& image) {
    ColourSource s;
    if (image.bpp() == 24) return s;
    // On the ramp an index already is its grey level, so `direct` stays true and the table is left
    // unfilled.
    if (isGreyRamp(image)) {
        s.resultBpp = 8;
        s.channels = 1;
        return s;
    }
    s.direct = false;
    const uint32_t n = std::min<uint32_t>(image.numColors(), 256);
    const Rgb* p = image.palette();
    if (image.isGrey()) {
        s.resultBpp = 8;
        s.channels = 1;
        for (uint32_t i = 0; i < n; ++i) s.lut[i] = p[i].red;
    } else {
        // Entry i starts at byte 3 * i in the order fillBytes writes, so entry 2 takes bytes 6 to
        // 8.
        for (uint32_t i = 0; i < n; ++i) {
            s.lut[3 * i] = p[i].blue;
            s.lut[3 * i + 1] = p[i].green;
            s.lut[3 * i + 2] = p[i].red;
        }
    }
    return s;
}

void fillBytes(const Fill& fill, int channels, uint8_t* out) {
    if (channels == 1) {
        out[0] = fill.grey;
    } else {
        out[0] = fill.colour.blue;
        out[1] = fill.colour.green;
        out[2] = fill.colour.red;
    }
}

int64_t foldCoordinate(int64_t v, int64_t size, int overflow) {
    if (v >= 0 && v < size) return v;
    switch (overflow) {
        case kOverflowWrap: {
            // The remainder takes the sign of v, so a negative one is raised by one size: with
            // size 5, v = -1 gives -1, then 4.
            const int64_t m = v % size;
            return m < 0 ? m + size : m;
        }
        case kOverflowMirror: {
            // One period is the row followed by its reverse, so edge pixels appear twice: with
            // size 4, v = 4 gives 3, and v = -1 becomes 7, then 0.
            const int64_t period = 2 * size;
            int64_t m = v % period;
            if (m < 0) m += period;
            return m < size ? m : period - 1 - m;
        }
        default:
            return std::clamp<int64_t>(v, 0, size - 1);
    }
}

}  // namespace kit::geometry
