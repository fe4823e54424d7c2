// TIFF through libtiff; every page (directory) is a frame.
//
// The common layouts are read strip by strip or tile by tile straight into kit rows: bilevel,
// grey and palette pages of 1, 2, 4, 8 and 16 bits, RGB and RGBA of 8 and 16 bits. Everything
// else (YCbCr, CMYK, Lab, old-style JPEG, odd depths, separate planes) goes through libtiff's
// RGBA interface. Either way rows come in the order the file stores them and are placed by
// the orientation tag.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/TiffDeep.h"
#include "kit/codecs/TiffEncoder.h"
#include "kit/codecs/TiffIo.h"

namespace kit {

namespace {

// countPages clamps to this, and decodeTiff refuses a frame index at or above the clamped count,
// so later pages cannot be reached.
constexpr tdir_t kMaxPages = 65535;
// Largest piece of decoding space (a strip, a tile, a band of RGBA pixels) the reader takes.
constexpr uint64_t kMaxBuffer = kMaxImageBytes;
// Limits how many rows readViaRgba asks for at once, at four bytes per pixel.
constexpr uint64_t kRgbaBandBytes = uint64_t(64) << 20;
constexpr uint16_t kMaxSamples = 32;

// How stored rows become kit rows.
enum class RowKind {
    Packed,      // 1, 4 or 8 bits of one sample: the kit's own layout
    Widen2,      // 2-bit samples into nibbles
    Grey16,      // 16-bit grey to 8
    GreySigned,  // signed 16-bit grey, shifted to unsigned 8 bits
    Rgb8,        // RGB(A) of 8 bits
    Rgb16,       // RGB(A) of 16 bits
    Cmyk8,       // CMYK of 8 bits to RGB
    Cmyk16,      // CMYK of 16 bits to RGB
    Deep,        // deeper integer or floating-point samples, scaled per page (TiffDeep.h)
    ViaRgba,     // libtiff's RGBA interface
};

// One page's layout as stored, before the orientation is applied. The defaults stand in for absent
// tags. readFormat fills it in, and `kind` comes near the end because it is derived from the other
// fields.
struct PageFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t inkSet = INKSET_CMYK;
    uint16_t alpha = 0;  // EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA or 0
    bool tiled = false;
    RowKind kind = RowKind::ViaRgba;

    // The last four orientation values, 5 to 8, swap rows and columns, so the picture's width is
    // the stored height.
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP; }
    // Depends on `kind`, so it is meaningful only after readFormat. A 2-bit page reports 4 because
    // its samples are widened to nibbles; whatever ends up as RGB reports 24.
    uint32_t kitBpp() const {
        switch (kind) {
            case RowKind::Packed: return bits;
            case RowKind::Widen2: return 4;
            case RowKind::Grey16:
            case RowKind::GreySigned: return 8;
            case RowKind::Deep: return samples >= 3 && photometric == PHOTOMETRIC_RGB ? 24 : 8;
            default: return 24;
        }
    }
};

// 16-bit sample to 8 bits, rounded.
inline uint8_t to8(uint32_t v) { return uint8_t((v * 255 + 32767) / 65535); }

// The tests run from special to general and their order matters: each one relies on the earlier
// ones having taken their cases out. Whatever no direct path claims falls through to libtiff's
// RGBA interface.
RowKind chooseKind(const PageFormat& f) {
    const bool grey = f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK;
    if (f.compression == COMPRESSION_OJPEG) return RowKind::ViaRgba;  // only libtiff's RGBA reads it well
    // Signed grey: 16-bit samples are shifted to unsigned; 8-bit ones are shown as their bytes,
    // as other readers show them.
    if (f.sampleFormat == SAMPLEFORMAT_INT && grey && f.samples == 1 && f.bits == 16) return RowKind::GreySigned;
    // Must come before the sample format test further down, which would send signed samples to the
    // RGBA interface.
    if (f.sampleFormat == SAMPLEFORMAT_INT && grey && f.samples == 1 && f.bits == 8) return RowKind::Packed;
    // Planes interleaves by bits / 8 bytes per sample, so separate planes qualify only when
    // samples fill whole bytes; contiguous data may have any depth.
    const bool wholeSamples = f.planar == PLANARCONFIG_CONTIG || f.bits % 8 == 0;
    if ((grey || (f.photometric == PHOTOMETRIC_RGB && f.samples >= 3)) && wholeSamples &&
        isDeepLayout(f.bits, f.sampleFormat))
        return RowKind::Deep;
    // From here on samples are plain unsigned numbers, or of undeclared format and treated as
    // such.
    if (f.sampleFormat != SAMPLEFORMAT_UINT && f.sampleFormat != SAMPLEFORMAT_VOID) return RowKind::ViaRgba;
    // Separate planes are interleaved by whole bytes.
    if (f.planar == PLANARCONFIG_SEPARATE && f.samples > 1 && f.bits != 8 && f.bits != 16) return RowKind::ViaRgba;
    // Single-sample pages only. Grey with extra samples goes past this block and ends at the RGBA
    // interface.
    if (f.samples == 1 && (grey || f.photometric == PHOTOMETRIC_PALETTE)) {
        if (f.bits == 1 || f.bits == 4 || f.bits == 8) return RowKind::Packed;
        if (f.bits == 2) return RowKind::Widen2;
        if (f.bits == 16 && grey) return RowKind::Grey16;
        return RowKind::ViaRgba;
    }
    if (f.bits != 8 && f.bits != 16) return RowKind::ViaRgba;
    if (f.photometric == PHOTOMETRIC_RGB && f.samples >= 3) return f.bits == 8 ? RowKind::Rgb8 : RowKind::Rgb16;
    // Samples beyond the fourth are allowed, as the converter steps by the full sample count and
    // ignores them.
    if (f.photometric == PHOTOMETRIC_SEPARATED && f.samples >= 4 && f.inkSet == INKSET_CMYK)
        return f.bits == 8 ? RowKind::Cmyk8 : RowKind::Cmyk16;
    return RowKind::ViaRgba;
}

// Fails only when the width or height is missing; any other absent tag gets a default.
// TIFFGetField is variadic, so each variable must have exactly the integer width libtiff writes
// for that tag.
bool readFormat(TIFF* tif, PageFormat& f) {
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &f.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &f.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &f.inkSet);
    // Values outside 1 to 8 are read as top-left, so transposed() and RowPlacer see only
    // orientations they know.
    if (f.orientation < ORIENTATION_TOPLEFT || f.orientation > ORIENTATION_LEFTBOT) f.orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric))
        f.photometric = f.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // Only the first extra sample is considered for alpha, which matches the converter reading
    // alpha from the fourth sample of an RGB pixel.
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (extraCount > 0 && extraTypes &&
        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA))
        f.alpha = extraTypes[0];
    else if (extraCount == 0 && f.samples == 4 && f.photometric == PHOTOMETRIC_RGB)
        f.alpha = EXTRASAMPLE_ASSOCALPHA;  // as libtiff reads a fourth sample nobody described
    f.tiled = TIFFIsTiled(tif) != 0;
    f.kind = chooseKind(f);
    if (f.tiled && f.kind != RowKind::ViaRgba) {
        // Tiles are pasted side by side by bytes, so a tile row must end on a byte.
        uint32_t tileWidth = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        // For example, 20 pixels of one 1-bit sample end in the middle of a byte (20 % 8 = 4), so
        // such a page takes the RGBA path.
        if ((uint64_t(tileWidth) * f.bits * f.samples) % 8 != 0) f.kind = RowKind::ViaRgba;
    }
    // Only RGB rows carry alpha here (as the fourth sample); the RGBA interface says for itself.
    if ((f.kind != RowKind::Rgb8 && f.kind != RowKind::Rgb16) || f.samples < 4) f.alpha = 0;
    return true;
}

// Leaves the image's resolution alone when the unit is neither inch nor centimetre, or when a
// value is unusable. 100 pixels per centimetre become 254 dpi.
void setResolution(TIFF* tif, Image& image) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    // Zero means unusable: not finite, not positive, or a million dpi and more. The upper limit
    // also keeps the rounded value within int32_t.
    auto dpi = [scale](float v) { return std::isfinite(v) && v > 0 && v * scale < 1e6 ? int32_t(std::lround(v * scale)) : 0; };
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && dpi(x) > 0) image.setXDpi(dpi(x));
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && dpi(y) > 0) image.setYDpi(dpi(y));
}

// Grey or palette colours of an indexed page.
bool setPalette(TIFF* tif, const PageFormat& f, Image& image) {
    // Samples deeper than 8 bits reach the image reduced to 8, so 256 levels are the most that is
    // needed.
    const uint32_t levels = 1u << std::min<uint16_t>(f.bits, 8);
    if (f.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return image.fail("TIF: palette image without colour map");
        // Some writers store 8-bit values in the 16-bit table.
        bool eightBit = true;
        // The table counts as 8-bit only if every used entry of all three channels is below 256;
        // one larger value makes the whole table 16-bit, to be scaled by to8.
        for (uint32_t i = 0; i < levels && eightBit; ++i) eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (uint32_t i = 0; i < levels; ++i)
            image.setPaletteColor(i, eightBit ? rgb(uint8_t(r[i]), uint8_t(g[i]), uint8_t(b[i])) : rgb(to8(r[i]), to8(g[i]), to8(b[i])));
        // A 2-bit page sits in a 4-bit image, so the slots from 4 up have no colour in the file
        // and are set to the default.
        for (uint32_t i = levels; i < image.numColors(); ++i) image.setPaletteColor(i, Rgb{});
        return true;
    }
    // White-is-zero pages are inverted in the palette, which lets the stored samples be copied
    // unchanged.
    const bool inverted = f.photometric == PHOTOMETRIC_MINISWHITE;
    const uint32_t n = f.bits == 16 ? 256 : levels;
    for (uint32_t i = 0; i < image.numColors(); ++i) {
        if (i >= n) {
            image.setPaletteColor(i, Rgb{});
            continue;
        }
        // Spreads the levels evenly over 0 to 255: a 2-bit page gets 0, 85, 170 and 255.
        const auto v = uint8_t(i * 255 / (n - 1));
        const uint8_t grey = inverted ? uint8_t(255 - v) : v;
        image.setPaletteColor(i, rgb(grey, grey, grey));
    }
    return true;
}

// Puts rows given in stored order where the orientation tag says they belong.
class RowPlacer {
public:
    // The image must have been created already, as its depth is read here. The stored width is
    // kept separately because for transposed pages it equals the image's height, not its width.
    RowPlacer(Image& image, const PageFormat& f)
        : image_(image), fileWidth_(f.width), orientation_(f.orientation), bpp_(image.bpp()) {}

    // `row` must be in kit layout at the stored width, padding included, since the unmirrored case
    // copies image_.rowBytes() bytes. `alpha` may be null, and the plane is then left untouched.
    void put(uint32_t fileRow, const uint8_t* row, const uint8_t* alpha) {
        const uint32_t w = image_.width(), h = image_.height();
        uint8_t* plane = image_.alphaPlane();
        switch (orientation_) {
            case ORIENTATION_TOPLEFT:
            case ORIENTATION_BOTLEFT: {
                // Kit row 0 is the bottom one: of 10 rows stored from the top, row 0 goes to kit
                // row 9, while rows stored from the bottom keep their number.
                const uint32_t kitRow = orientation_ == ORIENTATION_TOPLEFT ? h - 1 - fileRow : fileRow;
                std::memcpy(image_.row(kitRow), row, image_.rowBytes());
                if (plane && alpha) std::memcpy(plane + size_t(kitRow) * w, alpha, w);
                return;
            }
            case ORIENTATION_TOPRIGHT:
            case ORIENTATION_BOTRIGHT: {
                const uint32_t kitRow = orientation_ == ORIENTATION_TOPRIGHT ? h - 1 - fileRow : fileRow;
                uint8_t* dst = image_.row(kitRow);
                // Mirroring goes pixel by pixel, because below 8 bits a reversed row also changes
                // each pixel's place within its byte.
                for (uint32_t x = 0; x < w; ++x) copyPixel(row, x, dst, w - 1 - x);
                if (plane && alpha)
                    for (uint32_t x = 0; x < w; ++x) plane[size_t(kitRow) * w + (w - 1 - x)] = alpha[x];
                return;
            }
            default: {
                // Transposed: stored row r is picture column x, stored column c picture row y.
                const bool right = orientation_ == ORIENTATION_RIGHTTOP || orientation_ == ORIENTATION_RIGHTBOT;
                const bool bottom = orientation_ == ORIENTATION_RIGHTBOT || orientation_ == ORIENTATION_LEFTBOT;
                // Take a page stored 3 wide and 2 high with orientation right-top: the picture is
                // 2 wide and 3 high, stored row 0 becomes column 1, and its first pixel lands in
                // the top line, kit row 2.
                const uint32_t x = right ? w - 1 - fileRow : fileRow;
                for (uint32_t c = 0; c < fileWidth_; ++c) {
                    const uint32_t yTop = bottom ? h - 1 - c : c;
                    const uint32_t kitRow = h - 1 - yTop;
                    copyPixel(row, c, image_.row(kitRow), x);
                    if (plane && alpha) plane[size_t(kitRow) * w + x] = alpha[c];
                }
                return;
            }
        }
    }

private:
    // Below 8 bits the target byte is read, masked and written back, so neighbouring pixels keep
    // their values.
    void copyPixel(const uint8_t* src, uint32_t sx, uint8_t* dst, uint32_t dx) const {
        switch (bpp_) {
            case 24: std::memcpy(dst + size_t(dx) * 3, src + size_t(sx) * 3, 3); break;
            case 8: dst[dx] = src[sx]; break;
            case 4: {
                // Even pixels sit in the high nibble, odd ones in the low nibble.
                const uint8_t v = (src[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 15;
                const int shift = (dx & 1) ? 0 : 4;
                dst[dx >> 1] = uint8_t((dst[dx >> 1] & ~(15 << shift)) | (v << shift));
                break;
            }
            default: {
                // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
                const uint8_t v = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
                const int bit = 7 - int(dx & 7);
                dst[dx >> 3] = uint8_t((dst[dx >> 3] & ~(1 << bit)) | (v << bit));
                break;
            }
        }
    }

    Image& image_;
    uint32_t fileWidth_;
    uint16_t orientation_;
    uint32_t bpp_;
};

// Divides alpha back out with rounding: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
// Zero alpha gives black, and a colour larger than its alpha is capped at 255.
uint8_t unpremultiply8(uint32_t c, uint32_t a) { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : 0; }

// Turns stored rows into kit rows (file width, kit layout) and alpha rows.
class RowConverter {
public:
    // Keeps a reference to the format, which must outlive the converter. The alpha row exists only
    // when f.alpha is set, and alpha() returning null is how callers learn there is none.
    RowConverter(const PageFormat& f, uint32_t kitRowBytes) : f_(f), row_(kitRowBytes), alpha_(f.alpha ? f.width : 0) {}
    const uint8_t* row() const { return row_.data(); }
    const uint8_t* alpha() const { return alpha_.empty() ? nullptr : alpha_.data(); }

    // Overwrites the one row buffer, so the result has to be placed before the next call. Apart
    // from Packed, the cases trust `src` to hold a full row of f_.width pixels.
    void convert(const uint8_t* src, size_t srcBytes) {
        const uint32_t w = f_.width;
        uint8_t* dst = row_.data();
        switch (f_.kind) {
            // The two lengths can differ: kit rows are padded to four bytes, stored rows only to
            // whole bytes.
            case RowKind::Packed: std::memcpy(dst, src, std::min(srcBytes, row_.size())); break;
            case RowKind::Widen2:
                // Each stored byte holds four pixels and yields two bytes. The second condition
                // stops at the end of the kit row.
                for (uint32_t i = 0; i < (w + 3) / 4 && 2 * i + 1 < row_.size(); ++i) {
                    const uint8_t v = src[i];
                    // For example, 0xE4 holds the samples 3, 2, 1, 0 and becomes 0x32 followed by
                    // 0x10.
                    dst[2 * i] = uint8_t(((v >> 6) & 3) << 4 | ((v >> 4) & 3));
                    dst[2 * i + 1] = uint8_t(((v >> 2) & 3) << 4 | (v & 3));
                }
                break;
            case RowKind::Grey16:
                for (uint32_t x = 0; x < w; ++x) dst[x] = to8(sample16(src, x));
                break;
            case RowKind::GreySigned:
                // Flipping the top bit moves the signed range onto the unsigned one in order:
                // -32768 becomes 0, 0 becomes 32768 (128 after to8) and 32767 becomes 65535.
                for (uint32_t x = 0; x < w; ++x) dst[x] = to8(sample16(src, x) ^ 0x8000u);
                break;
            case RowKind::Cmyk8:
                // As libtiff's own conversion: each ink and the black take their share of the light.
                for (uint32_t x = 0; x < w; ++x, src += f_.samples, dst += 3) {
                    // With black 55 the light is 200, so cyan 100 gives red 155 * 200 / 255 = 121.
                    // Inks are stored cyan, magenta, yellow, black, while kit pixels start with
                    // blue, hence the reversed indices.
                    const uint32_t light = 255 - src[3];
                    dst[0] = uint8_t((255 - src[2]) * light / 255);
                    dst[1] = uint8_t((255 - src[1]) * light / 255);
                    dst[2] = uint8_t((255 - src[0]) * light / 255);
                }
                break;
            case RowKind::Cmyk16:
                for (uint32_t x = 0; x < w; ++x, dst += 3) {
                    const size_t at = size_t(x) * f_.samples;
                    const uint32_t light = 65535 - sample16(src, at + 3);
                    // The largest product, 65535 * 65535, still fits in 32 unsigned bits, so no
                    // wider type is needed.
                    dst[0] = to8((65535 - sample16(src, at + 2)) * light / 65535);
                    dst[1] = to8((65535 - sample16(src, at + 1)) * light / 65535);
                    dst[2] = to8((65535 - sample16(src, at)) * light / 65535);
                }
                break;
            case RowKind::Rgb8: {
                const size_t step = f_.samples;
                const bool premultiplied = f_.alpha == EXTRASAMPLE_ASSOCALPHA;
                for (uint32_t x = 0; x < w; ++x, src += step, dst += 3) {
                    // Without an alpha row the samples after the third are skipped by `step`.
                    if (alpha_.empty()) {
                        dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
                        continue;
                    }
                    const uint8_t a = src[3];
                    alpha_[x] = a;
                    // At full alpha the division would change nothing, so opaque pixels are copied
                    // directly.
                    if (premultiplied && a != 255)
                        dst[0] = unpremultiply8(src[2], a), dst[1] = unpremultiply8(src[1], a), dst[2] = unpremultiply8(src[0], a);
                    else
                        dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
                }
                break;
            }
            case RowKind::Rgb16: {
                const bool premultiplied = f_.alpha == EXTRASAMPLE_ASSOCALPHA;
                for (uint32_t x = 0; x < w; ++x, dst += 3) {
                    const size_t at = size_t(x) * f_.samples;
                    uint32_t r = sample16(src, at), g = sample16(src, at + 1), b = sample16(src, at + 2);
                    if (!alpha_.empty()) {
                        // The division uses the full 16-bit alpha, and only the stored copy is cut
                        // to 8 bits. Reducing first would lose precision in faint pixels.
                        const uint32_t a = sample16(src, at + 3);
                        alpha_[x] = to8(a);
                        if (premultiplied && a != 65535) {
                            auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(65535, (c * 65535 + a / 2) / a) : 0; };
                            r = un(r), g = un(g), b = un(b);
                        }
                    }
                    dst[0] = to8(b), dst[1] = to8(g), dst[2] = to8(r);
                }
                break;
            }
            // Neither kind comes through here: deep rows go to DeepPage and RGBA rows to
            // convertRgba.
            case RowKind::Deep:
            case RowKind::ViaRgba: break;
        }
    }

    // One row of libtiff's RGBA pixels (premultiplied alpha).
    void convertRgba(const uint32_t* src) {
        uint8_t* dst = row_.data();
        for (uint32_t x = 0; x < f_.width; ++x, dst += 3) {
            const uint32_t p = src[x];
            const uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
            if (!alpha_.empty()) alpha_[x] = uint8_t(a);
            // Kit images hold plain colour beside their alpha, so the multiplication is undone.
            // Without an alpha row the colours are taken as they are.
            if (!alpha_.empty() && a != 255)
                dst[0] = unpremultiply8(b, a), dst[1] = unpremultiply8(g, a), dst[2] = unpremultiply8(r, a);
            else
                dst[0] = uint8_t(b), dst[1] = uint8_t(g), dst[2] = uint8_t(r);
        }
    }

private:
    // `index` counts samples, not bytes. Copying the bytes avoids a 16-bit read at an address that
    // may not be aligned for it.
    static uint16_t sample16(const uint8_t* src, size_t index) {
        uint16_t v;
        std::memcpy(&v, src + index * 2, 2);  // libtiff has already put samples in machine order
        return v;
    }

    const PageFormat& f_;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> alpha_;
};

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and take 16. The
// sum is done in 64 bits so that wide rows do not wrap before the division.
uint32_t kitRowBytes(uint32_t width, uint32_t bpp) { return uint32_t(((uint64_t(width) * bpp + 31) / 32) * 4); }

// Refuses zero bytes as well as too many, so on success there is something to point at, and it is
// zeroed.
bool allocate(std::vector<uint8_t>& buffer, uint64_t bytes) {
    if (bytes == 0 || bytes > kMaxBuffer) return false;
    try {
        buffer.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Reading one page into an image.
class PageReader {
public:
    // `image` receives progress and is asked about cancelling; the pixels go to the image given to
    // read(), which may be another one. The span is this page's share of the whole load, in
    // percent.
    PageReader(TIFF* tif, TiffMessages& messages, Image& image, int progressFrom, int progressSpan)
        : tif_(tif), messages_(messages), image_(image), progressFrom_(progressFrom), progressSpan_(progressSpan) {}

    // Reads the directory the TIFF handle currently stands on. The order matters: the image must
    // exist before its palette is set and before RowPlacer takes its depth. Unreadable strips or
    // tiles do not make this fail, so callers must also look at damage().
    bool read(Image& out) {
        PageFormat f;
        if (!readFormat(tif_, f)) return out.fail(messages_.describe("TIF: image size missing").c_str());
        // No photometric interpretation has this many; rows that wide cannot be decoded anyway.
        if (f.samples > kMaxSamples) return out.fail("TIF: too many samples per pixel");
        // libtiff expects room for 1024 characters here.
        char message[1024] = {};
        if (f.kind == RowKind::ViaRgba && !TIFFRGBAImageOK(tif_, message))
            return out.fail((std::string("TIF: ") + message).c_str());
        const uint32_t bpp = f.kitBpp();
        if (!out.create(f.transposed() ? f.height : f.width, f.transposed() ? f.width : f.height, bpp, kTypeTif))
            return false;
        if (bpp <= 8 && !setPalette(tif_, f, out)) return false;
        setResolution(tif_, out);
        RowPlacer placer(out, f);
        if (f.kind == RowKind::ViaRgba) return readViaRgba(f, placer, out);
        if (f.kind == RowKind::Deep) return readDeep(f, placer, out);
        RowConverter converter(f, kitRowBytes(f.width, bpp));
        // Only RGB pages with a described or assumed alpha sample get this far with f.alpha set;
        // the RGBA path creates its own plane.
        if (converter.alpha() && !out.alphaCreate()) return out.fail("Image::Create can't allocate memory");
        auto take = [&](uint32_t row, const uint8_t* data, size_t bytes) {
            converter.convert(data, bytes);
            placer.put(row, converter.row(), converter.alpha());
        };
        return f.tiled ? readTiles(f, out, take) : readStrips(f, out, take);
    }

    // Why part of the page could not be read ("" when all of it was).
    const std::string& damage() const { return damage_; }

private:
    bool failWith(Image& out, const char* fallback) { return out.fail(messages_.describe(fallback).c_str()); }
    // A strip or tile that cannot be read leaves its rows filled; the page reads on.
    void noteDamage(const char* fallback) {
        // The first problem is kept, later ones on the same page do not replace it.
        if (damage_.empty()) damage_ = messages_.describe(fallback);
    }

    // Works in two passes, because the scaling depends on the samples of the whole page: every row
    // is collected first, finish() settles the scale, and only then can row8 deliver 8-bit rows.
    // No alpha is passed on.
    bool readDeep(const PageFormat& f, RowPlacer& placer, Image& out) {
        const uint16_t channels = out.bpp() == 24 ? 3 : 1;
        DeepPage page(DeepLayout{f.bits, f.sampleFormat, f.samples, channels, f.width, f.height});
        if (!page.allocate()) return out.fail("Image::Create can't allocate memory");
        auto take = [&](uint32_t row, const uint8_t* data, size_t bytes) { page.putRow(row, data, bytes); };
        if (!(f.tiled ? readTiles(f, out, take) : readStrips(f, out, take))) return false;
        page.finish();
        for (uint32_t row = 0; row < f.height; ++row) placer.put(row, page.row8(row), nullptr);
        return true;
    }

    // Maps rows onto this page's slice: from 33 with a span of 33, row 50 of 100 shows 33 + 16 =
    // 49. Cancelling is seen on the watched image, but the error goes to `out`, from where
    // decodeTiff picks it up.
    bool stepProgress(uint32_t row, uint32_t height, Image& out) {
        image_.progress().store(progressFrom_ + int(uint64_t(progressSpan_) * row / std::max(height, 1u)),
                                std::memory_order_relaxed);
        if (image_.escaped()) return out.fail("TIF: cancelled");
        return true;
    }

    // Separate planes are read side by side and interleaved into contiguous rows.
    class Planes {
    public:
        // Contiguous data counts as a single plane. For depths below 8 bits sampleBytes_ is 0,
        // which does no harm because it is used only when interleaving, and chooseKind lets just
        // whole-byte samples through to that.
        Planes(const PageFormat& f, tmsize_t planeScan)
            : count_(f.planar == PLANARCONFIG_SEPARATE && f.samples > 1 ? f.samples : 1),
              sampleBytes_(f.bits / 8),
              width_(f.width),
              planeScan_(size_t(planeScan)) {}
        uint16_t count() const { return count_; }
        size_t rowBytes() const { return planeScan_ * count_; }
        // Makes room for a band of `rows` rows in each plane. The extra row buffer is needed only
        // when there is something to interleave.
        bool allocate(uint32_t rows) {
            buffers_.resize(count_);
            for (auto& b : buffers_)
                if (!kit::allocate(b, uint64_t(planeScan_) * rows)) return false;
            return count_ == 1 || kit::allocate(row_, rowBytes());
        }
        uint8_t* plane(uint16_t p) { return buffers_[p].data(); }
        // Row i of the band as contiguous samples.
        const uint8_t* row(uint32_t i) {
            // A single plane is handed out in place, without copying. Interleaved rows share one
            // buffer, so that pointer is good only until the next call.
            if (count_ == 1) return buffers_[0].data() + size_t(i) * planeScan_;
            uint8_t* dst = row_.data();
            for (uint16_t p = 0; p < count_; ++p) {
                const uint8_t* src = buffers_[p].data() + size_t(i) * planeScan_;
                // With three 8-bit planes, sample x of plane 1 lands at byte x * 3 + 1.
                uint8_t* out = dst + size_t(p) * sampleBytes_;
                const size_t step = size_t(count_) * sampleBytes_;
                for (uint32_t x = 0; x < width_; ++x, src += sampleBytes_, out += step) std::memcpy(out, src, sampleBytes_);
            }
            return dst;
        }

    private:
        uint16_t count_;
        size_t sampleBytes_;
        uint32_t width_;
        size_t planeScan_;
        std::vector<std::vector<uint8_t>> buffers_;
        std::vector<uint8_t> row_;
    };

    // Hands rows to `take` in stored order, strip by strip. A strip that cannot be read is passed
    // over as a whole, even if only one of its planes failed, and reading goes on with the next.
    template <class Take>
    bool readStrips(const PageFormat& f, Image& out, Take take) {
        const tmsize_t scan = TIFFScanlineSize(tif_);
        uint32_t rowsPerStrip = f.height;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The tag's default is a huge number meaning one strip for the whole page, so it is cut to
        // the page height before it sizes a buffer.
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, f.height);
        Planes planes(f, scan);
        if (scan <= 0 || !planes.allocate(rowsPerStrip)) return failWith(out, "TIF: strips too large to decode");
        for (uint32_t row = 0; row < f.height; row += rowsPerStrip) {
            const uint32_t rows = std::min(rowsPerStrip, f.height - row);
            bool whole = true;
            for (uint16_t p = 0; p < planes.count() && whole; ++p)
                whole = TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, row, p), planes.plane(p), scan * rows) >= 0;
            if (whole)
                for (uint32_t i = 0; i < rows; ++i) take(row + i, planes.row(i), planes.rowBytes());
            else
                noteDamage("TIF: strip data is damaged");
            if (!stepProgress(row + rows, f.height, out)) return false;
        }
        return true;
    }

    // Works in bands one tile high: the tiles of every plane are pasted into the band's rows
    // first, and only complete rows go to `take`.
    template <class Take>
    bool readTiles(const PageFormat& f, Image& out, Take take) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t scan = TIFFScanlineSize(tif_);
        const tmsize_t tileRow = TIFFTileRowSize(tif_);
        const tmsize_t tileSize = TIFFTileSize(tif_);
        Planes planes(f, scan);
        // Separate planes hold one sample per pixel each, so the byte position of a tile is worked
        // out from a single sample there.
        const uint64_t bitsPerPixel = uint64_t(f.bits) * (planes.count() > 1 ? 1 : f.samples);  // in one plane
        if (tileWidth == 0 || tileHeight == 0 || scan <= 0 || tileRow <= 0 || tileSize <= 0)
            return failWith(out, "TIF: unsupported tile layout");
        std::vector<uint8_t> tile;
        if (!allocate(tile, uint64_t(tileSize)) || !planes.allocate(std::min(tileHeight, f.height)))
            return failWith(out, "TIF: tiles too large to decode");
        for (uint32_t y = 0; y < f.height; y += tileHeight) {
            const uint32_t rows = std::min(tileHeight, f.height - y);
            for (uint16_t p = 0; p < planes.count(); ++p)
                for (uint32_t x = 0; x < f.width; x += tileWidth) {
                    if (TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, x, y, 0, p), tile.data(), tileSize) < 0) {
                        noteDamage("TIF: tile data is damaged");
                        // The buffer may still hold the previous tile or a partial result;
                        // clearing it leaves a blank area. The band's other tiles are still used,
                        // unlike a failed strip, which is dropped entirely.
                        std::memset(tile.data(), 0, tile.size());
                    }
                    // Comes out as a whole byte because readFormat sends pages whose tile rows end
                    // inside a byte to the RGBA path.
                    const uint64_t at = uint64_t(x) * bitsPerPixel / 8;
                    // Tiles at the right edge reach beyond the page. With 8-bit RGB, width 200 and
                    // tiles of 128, the second tile starts at byte 384 of 600, so only 216 of its
                    // 384 bytes are copied.
                    const size_t bytes = size_t(std::min<uint64_t>(uint64_t(tileRow), uint64_t(scan) - at));
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(planes.plane(p) + size_t(r) * size_t(scan) + at,
                                    tile.data() + size_t(r) * size_t(tileRow), bytes);
                }
            for (uint32_t r = 0; r < rows; ++r) take(y + r, planes.row(r), planes.rowBytes());
            if (!stepProgress(y + rows, f.height, out)) return false;
        }
        return true;
    }

    // Lets libtiff convert the page to RGBA in bands of rows. Whether there is alpha is known only
    // once libtiff has set up the conversion, so the alpha plane is created here and not in
    // read().
    bool readViaRgba(const PageFormat& f, RowPlacer& placer, Image& out) {
        char message[1024] = {};
        TIFFRGBAImage rgba{};
        if (!TIFFRGBAImageBegin(&rgba, tif_, 1, message)) return out.fail((std::string("TIF: ") + message).c_str());
        // Releases libtiff's conversion state on every way out, early returns included.
        struct End {
            TIFFRGBAImage* image;
            ~End() { TIFFRGBAImageEnd(image); }
        } end{&rgba};
        rgba.req_orientation = rgba.orientation;  // stored order; the placer turns the rows
        // A copy, because readFormat cleared the alpha field for this kind. It must stay alive as
        // long as rgbaRows, which refers to it.
        PageFormat withAlpha = f;
        withAlpha.alpha = rgba.alpha ? uint16_t(rgba.alpha) : 0;
        RowConverter rgbaRows(withAlpha, kitRowBytes(f.width, 24));
        if (withAlpha.alpha && !out.alphaCreate()) return out.fail("Image::Create can't allocate memory");

        // Bands follow the file's strips or tiles, so none is decoded twice unless a band of
        // whole strips would be too large.
        uint32_t band = f.height;
        if (f.tiled) TIFFGetField(tif_, TIFFTAG_TILELENGTH, &band);
        else TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &band);
        const uint64_t rowBytes = uint64_t(f.width) * 4;
        // Caps a band at kRgbaBandBytes but allows at least 16 rows. At width 4000 a row takes
        // 16000 bytes, so the cap is 4194 rows, and a page stored as one strip of 10000 rows is
        // fetched in three bands.
        band = uint32_t(std::clamp<uint64_t>(band, 1, std::max<uint64_t>(16, kRgbaBandBytes / rowBytes)));
        band = std::min(band, f.height);
        std::vector<uint8_t> raster;
        if (!allocate(raster, rowBytes * band)) return out.fail("Image::Create can't allocate memory");
        const auto* pixels = reinterpret_cast<const uint32_t*>(raster.data());
        for (uint32_t row = 0; row < f.height; row += band) {
            const uint32_t rows = std::min(band, f.height - row);
            // Tells libtiff which stored row the band starts at; without it each call would
            // deliver the top of the page again.
            rgba.row_offset = int(row);
            rgba.col_offset = 0;
            if (TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(raster.data()), f.width, rows)) {
                for (uint32_t i = 0; i < rows; ++i) {
                    rgbaRows.convertRgba(pixels + size_t(i) * f.width);
                    placer.put(row + i, rgbaRows.row(), rgbaRows.alpha());
                }
            } else {
                // The rows of a failed band are not placed, and the next band is still tried.
                noteDamage("TIF: image data is damaged");
            }
            if (!stepProgress(row + rows, f.height, out)) return false;
        }
        return true;
    }

    TIFF* tif_;
    TiffMessages& messages_;
    Image& image_;  // the image the caller watches for progress and escape
    int progressFrom_;
    int progressSpan_;
    std::string damage_;
};

tdir_t countPages(TIFF* tif) { return std::min(TIFFNumberOfDirectories(tif), kMaxPages); }

// Loads either the wanted page alone or, when the image keeps its frames, all pages plus a copy of
// the wanted one to show. Damage inside a page leaves the load successful with a note; a page that
// cannot be read at all fails it.
bool decodeTiff(const uint8_t* data, size_t size, Image& image) {
    TiffHandle handle;
    if (!handle.openForReading(data, size)) return image.fail(handle.messages().describe("TIF: not a TIFF file").c_str());
    TIFF* tif = handle.get();
    const tdir_t pages = countPages(tif);
    if (pages == 0) return image.fail(handle.messages().describe("TIF: file holds no image").c_str());
    const int32_t target = image.currentFrame();
    if (target < 0 || tdir_t(target) >= pages) return image.fail("Decode: frame index out of range");
    handle.messages().firstError.clear();  // what counting pages ran into does not matter now

    if (!image.keepAllFrames()) {
        if (!TIFFSetDirectory(tif, tdir_t(target)))
            return image.fail(handle.messages().describe("TIF: page cannot be read").c_str());
        PageReader reader(tif, handle.messages(), image, 0, 100);
        if (!reader.read(image)) return false;
        if (!reader.damage().empty()) keepDamaged(image, reader.damage().c_str());
    } else {
        std::vector<std::unique_ptr<Image>> kept;
        uint64_t keptBytes = 0;
        std::string damage;
        for (tdir_t p = 0; p < pages; ++p) {
            // Opening already leaves the handle on the first directory, so advancing starts with
            // the second page.
            if (p > 0 && !TIFFReadDirectory(tif))
                return image.fail(handle.messages().describe("TIF: page cannot be read").c_str());
            auto page = std::make_unique<Image>();
            // Taking the span as a difference of rounded bounds leaves no gaps: three pages get 0
            // to 33, 33 to 66 and 66 to 100.
            const int from = int(100 * p / pages), span = int(100 * (p + 1) / pages) - from;
            PageReader reader(tif, handle.messages(), image, from, span);
            if (!reader.read(*page)) {
                // The error was recorded on the temporary page, which is about to go away, so its
                // text is carried over to the caller's image.
                const std::string why = page->lastError();
                return image.fail(("TIF: page " + std::to_string(p + 1) + ": " + why).c_str());
            }
            if (!reader.damage().empty() && damage.empty())
                damage = "TIF: page " + std::to_string(p + 1) + ": " + reader.damage();
            // Counts the alpha plane at one byte per pixel. The limit applies to the sum, since
            // many modest pages can together take more than one image may.
            keptBytes += page->imageSize() + (page->hasAlpha() ? uint64_t(page->width()) * page->height() : 0);
            if (keptBytes > kMaxImageBytes) return image.fail("Image::Create can't allocate memory");
            page->info().frame = int32_t(p);
            page->info().numFrames = int32_t(pages);
            kept.push_back(std::move(page));
        }
        // A copy, because the original stays in the frame list while this one gives up its pixels
        // to the image.
        Image shown(*kept[size_t(target)]);
        if (!shown.isValid()) return image.fail("Image::Create can't allocate memory");
        // The resolution is taken before `shown` is moved from.
        image.setXDpi(shown.xDpi());
        image.setYDpi(shown.yDpi());
        image.replacePixels(std::move(shown));
        image.frames() = std::move(kept);
        if (!damage.empty()) keepDamaged(image, damage.c_str());
    }
    // Common to both branches: frame position, type and progress are set last, once nothing can
    // fail any more.
    image.info().frame = target;
    image.info().numFrames = int32_t(pages);
    image.setType(kTypeTif);
    image.progress().store(100, std::memory_order_relaxed);
    return true;
}

constexpr FormatDeclaration kTiffDeclaration = {
    .type = kTypeTif,
    .rowOrder = 7,
    .rowName = "TIF files",
    .patterns = "*.tif;*.tiff",
    .suffixes = "tif",
    .supportedOrder = 6,
    .supportedPatterns = "*.tif;*.tiff",
    .opens = true,
    .saves = true,
};

class TiffCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeTif; }
    const FormatDeclaration& declaration() const override { return kTiffDeclaration; }
    const char* name() const override { return "TIF"; }
    bool detect(const uint8_t* data, size_t size) const override {
        if (size < 4) return false;
        // The first two letters give the byte order, so the version number, 42 for classic TIFF or
        // 43 for BigTIFF, has its zero byte after it in one case and before it in the other.
        return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
               (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
    }
    // Describes the first page only, without decoding any pixels. Format details come from
    // readFormat and kitBpp, as in decoding.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        TiffHandle handle;
        if (!handle.openForReading(data, size)) return false;
        PageFormat f;
        if (!readFormat(handle.get(), f)) return false;
        // Reported as the picture is shown: a page stored 300 by 200 with a transposing
        // orientation gives width 200 and height 300.
        out.width = f.transposed() ? f.height : f.width;
        out.height = f.transposed() ? f.width : f.height;
        out.bpp = f.kitBpp();
        // Done last, after the first page's tags have been read.
        out.frames = int32_t(countPages(handle.get()));
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeTiff(data, size, image); }
    bool encode(Image& image, ByteSink& out) const override { return encodeTiff(image, out); }
};

}  // namespace

// Hands out one shared instance, built on the first call; the codec holds no state, so sharing it
// costs nothing.
const Codec& tiffCodec() {
    static const TiffCodec codec;
    return codec;
}

}  // namespace kit
