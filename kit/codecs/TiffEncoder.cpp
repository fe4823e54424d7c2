// TIFF writing through libtiff. libtiff must seek while writing, so the file is built in
// memory and handed to the sink when complete.
//
// Indexed pages keep their depth: a grey ramp is written as min-is-black (a white-then-black
// bilevel palette as min-is-white), any other palette as a colour map. 24-bit pages are RGB,
// with the alpha plane as an unassociated alpha sample. An indexed page with transparent
// pixels in its alpha plane becomes RGBA, since a TIFF palette cannot carry alpha.
//
// Compressions that cannot hold a page fall back to LZW, which holds anything losslessly:
// the CCITT ones (bilevel only), and JPEG for anything but 8-bit grey or RGB without alpha.
#include "kit/codecs/TiffEncoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/codecs/TiffIo.h"

namespace kit {

namespace {

// Decided once per page by layoutFor, then read by writePage for the tags and by fillRow for the
// bytes, so the two cannot disagree. The defaults describe a 24-bit page without alpha; layoutFor
// changes only what differs.
struct PageLayout {
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t bits = 8;
    uint16_t samples = 3;
    bool alpha = false;
    bool fromPalette = false;  // indexed pixels written as RGB(A)
    uint16_t compression = COMPRESSION_LZW;
};

bool isGreyRamp(const Image& p, bool inverted) {
    const uint32_t n = p.numColors();
    // Fewer than two entries is no ramp, and would make the divisor n - 1 below zero or wrap
    // around.
    if (n < 2) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t level = inverted ? n - 1 - i : i;
        // Entries must match evenly spaced levels exactly: 16 colours step by 17, so entry 3 must
        // be 51 in red, green and blue. One entry off by one makes the page a palette page.
        const auto v = uint8_t(level * 255 / (n - 1));
        const Rgb c = p.paletteColor(i);
        if (c.red != v || c.green != v || c.blue != v) return false;
    }
    return true;
}

bool hasTransparentPixels(const Image& p) {
    const uint8_t* alpha = p.alphaPlane();
    // The plane holds one byte per pixel with no row padding, so it is scanned as a single run. A
    // page without a plane counts as opaque.
    return alpha && std::any_of(alpha, alpha + size_t(p.width()) * p.height(), [](uint8_t a) { return a != 255; });
}

uint16_t chooseCompression(uint32_t option, const PageLayout& l) {
    // Only depth and sample count matter here, so a 1-bit page with a colour map counts as bilevel
    // too.
    const bool bilevel = l.bits == 1 && l.samples == 1;
    const bool jpegable = !l.alpha && l.bits == 8 &&
                          (l.samples == 3 || (l.samples == 1 && l.photometric == PHOTOMETRIC_MINISBLACK));
    switch (option) {
        case kTiffNone: return COMPRESSION_NONE;
        case kTiffLzw: return COMPRESSION_LZW;
        case kTiffPackBits: return COMPRESSION_PACKBITS;
        case kTiffCcittRle: return bilevel ? COMPRESSION_CCITTRLE : COMPRESSION_LZW;
        case kTiffFaxG3: return bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_LZW;
        case kTiffFaxG4: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        case kTiffJpeg: return jpegable ? COMPRESSION_JPEG : COMPRESSION_LZW;
        default: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;  // automatic
    }
}

PageLayout layoutFor(const Image& p, uint32_t option) {
    PageLayout l;
    if (p.bpp() == 24 || hasTransparentPixels(p)) {
        // A 24-bit page keeps its alpha plane even when every value is 255. An indexed page gets
        // here only if some pixel is not opaque; with a fully opaque plane it stays indexed and
        // the plane is not written.
        l.alpha = p.hasAlpha();
        l.samples = l.alpha ? 4 : 3;
        l.fromPalette = p.bpp() <= 8;
    } else {
        l.samples = 1;
        l.bits = uint16_t(p.bpp());
        // The inverted ramp is tried for 1-bit pages only; a reversed grey ramp of greater depth
        // is written with a colour map.
        l.photometric = isGreyRamp(p, false)                    ? PHOTOMETRIC_MINISBLACK
                        : p.bpp() == 1 && isGreyRamp(p, true) ? PHOTOMETRIC_MINISWHITE
                                                               : PHOTOMETRIC_PALETTE;
    }
    // Must come last, since the choice depends on the bits, samples, alpha and photometric set
    // above.
    l.compression = chooseCompression(option, l);
    return l;
}

// One stored row (top-down) of a page in the layout's sample order.
void fillRow(const Image& p, const PageLayout& l, uint32_t fileRow, uint8_t* out) {
    const uint32_t w = p.width();
    // Kit rows run bottom-up while the file runs top-down: with height 10, file row 0 is kit row
    // 9. The alpha plane has the same order, so it is indexed by kitRow too.
    const uint32_t kitRow = p.height() - 1 - fileRow;
    const uint8_t* src = p.row(kitRow);
    if (l.samples == 1) {
        // Indexed pixels are already packed as the file needs them, so only the bytes holding
        // pixels are copied: 10 pixels at 1 bit take 2 bytes.
        std::memcpy(out, src, size_t((uint64_t(w) * l.bits + 7) / 8));
        return;
    }
    const uint8_t* alpha = l.alpha ? p.alphaPlane() + size_t(kitRow) * w : nullptr;
    const Rgb* palette = p.palette();
    for (uint32_t x = 0; x < w; ++x, out += l.samples) {
        if (l.fromPalette) {
            uint32_t index = 0;
            switch (p.bpp()) {
                case 8: index = src[x]; break;
                // The left pixel of each pair sits in the high nibble, just as the leftmost 1-bit
                // pixel sits in bit 7.
                case 4: index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
                default: index = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
            }
            out[0] = palette[index].red, out[1] = palette[index].green, out[2] = palette[index].blue;
        } else {
            // Kit pixels are blue-green-red, so the outer two bytes swap places.
            out[0] = src[x * 3 + 2], out[1] = src[x * 3 + 1], out[2] = src[x * 3];
        }
        if (alpha) out[3] = alpha[x];
    }
}

// `p` supplies the pixels and size, while `image` supplies the options, JPEG quality, cancel state
// and progress, also when `p` is one of its frames. Returns false both on a libtiff error and on
// cancellation.
bool writePage(TIFF* tif, Image& image, const Image& p, uint16_t pageIndex, uint16_t pageCount) {
    const PageLayout l = layoutFor(p, image.codecOption(kTypeTif));
    const uint32_t w = p.width(), h = p.height();
    const bool ycbcr = l.compression == COMPRESSION_JPEG && l.samples == 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, ycbcr ? PHOTOMETRIC_YCBCR : l.photometric);
    // The JPEG tags exist only once the compression tag has selected that codec, so this has to
    // follow it.
    if (l.compression == COMPRESSION_JPEG) {
        const int quality = std::clamp(int(std::lround(image.jpegQuality())), 1, 100);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, quality);
        // This also makes libtiff count a scanline as full RGB pixels, so it must be set before
        // TIFFScanlineSize is asked.
        if (ycbcr) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // libjpeg converts
    }
    if (l.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (l.photometric == PHOTOMETRIC_PALETTE && l.samples == 1) {
        // TIFF wants a full map of 2^bits entries per channel, whatever number of colours the page
        // uses.
        const uint32_t n = 1u << l.bits;
        std::vector<uint16_t> red(n), green(n), blue(n);
        for (uint32_t i = 0; i < n; ++i) {
            const Rgb c = p.paletteColor(i);
            // Map entries are 16-bit; multiplying by 257 takes 255 to exactly 65535 and keeps 0 at
            // 0.
            red[i] = uint16_t(c.red * 257), green[i] = uint16_t(c.green * 257), blue[i] = uint16_t(c.blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (p.xDpi() > 0 && p.yDpi() > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(p.xDpi()));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(p.yDpi()));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (pageCount > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, pageIndex, pageCount);
    }
    // The default strip size is worked out from the dimensions, depth and compression, so those
    // tags come first.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    const tmsize_t scan = TIFFScanlineSize(tif);
    if (scan <= 0) return false;
    std::vector<uint8_t> row(size_t(scan), 0);
    for (uint32_t y = 0; y < h; ++y) {
        fillRow(p, l, y, row.data());
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
        // Cancellation is polled every 64 rows, so a page shorter than that never polls it here.
        if ((y & 63) == 63) {
            if (image.escaped()) return false;
            // Each page gets an equal share: page index 1 of 4 at row 127 of 256 gives (100 + 49)
            // / 4 = 37. The result stays below 100, which encodeTiff stores at the very end.
            image.progress().store(int32_t((uint64_t(pageIndex) * 100 + uint64_t(y) * 100 / h) / pageCount),
                                   std::memory_order_relaxed);
        }
    }
    // Closes this page's directory, so the tags set by the next call belong to a new page.
    return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

bool encodeTiff(Image& image, ByteSink& sink) {
    std::vector<const Image*> pages;
    for (const auto& frame : image.frames()) {
        if (!frame || !frame->isValid()) return image.fail("TIF: a frame has no pixels");
        pages.push_back(frame.get());
    }
    // An image without frames is itself the only page.
    if (pages.empty()) pages.push_back(&image);
    // The page number tag holds 16-bit values, and the casts below depend on this limit.
    if (pages.size() > 65535) return image.fail("TIF: too many pages");

    // Declared before the handle so that it is destroyed after it.
    std::vector<uint8_t> file;
    TiffHandle handle;
    if (!handle.openForWriting(file)) return image.fail(handle.messages().describe("TIF: cannot start the file").c_str());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!writePage(handle.get(), image, *pages[i], uint16_t(i), uint16_t(pages.size()))) {
            // Asking again tells a cancelled write from a failed one, since writePage returns
            // false for both.
            if (image.escaped()) return image.fail("TIF: cancelled");
            return image.fail(handle.messages().describe("TIF: write error").c_str());
        }
    }
    // Closing comes before the bytes are read, because libtiff may still write while it closes.
    // The sink therefore gets nothing if any page fails.
    if (!handle.close()) return image.fail(handle.messages().describe("TIF: write error").c_str());
    if (!sink.write(file.data(), file.size())) return image.fail("TIF: write error");
    image.progress().store(100, std::memory_order_relaxed);
    return true;
}

}  // namespace kit
