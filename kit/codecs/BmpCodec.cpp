// Windows and OS/2 bitmap files, read and written by our own code: core and info headers up to
// version 5, palettes of 1, 2, 4 and 8 bits, 16- and 32-bit bit fields, RLE8 and RLE4.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {
namespace {

// Reads and writes BMP files. parseLayout turns the headers into a BmpLayout and checks them
// against the file size; readHeader and decode both start from it, so the pixel code can rely on
// its offsets, depth and masks. decode then hands embedded JPEG or PNG data to another codec, or
// creates the image, loads the palette and runs decodeRle or decodeRows. encode goes the other way
// with a plain 40-byte header and no compression. Image rows run bottom-up, like those of an
// ordinary BMP, so only top-down files need their rows turned round.
constexpr size_t kFileHeaderSize = 14;

// Values of the header's compression field. In OS/2 2.x headers 3 and 4 mean other methods, so
// parseLayout has to sort those out before it compares with these names.
enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// Beyond this a header size is taken for garbage.
constexpr uint32_t kMaxHeaderSize = 1024;

bool isKnownHeaderSize(uint32_t size) {
    switch (size) {
        case 12:   // OS/2 1.x core header
        case 16:   // OS/2 2.x, shortened
        case 40:   // info header
        case 52:   // info header with RGB masks
        case 56:   // info header with RGBA masks
        case 64:   // OS/2 2.x
        case 108:  // version 4
        case 124:  // version 5
            return true;
        default:
            return false;
    }
}

// What the headers of a file say, checked against the file size.
struct BmpLayout {
    // Decides where the masks, palette and pixels may begin, even if fewer fields are read from
    // it.
    uint32_t headerSize = 0;
    uint32_t fieldsSize = 0;  // the known header whose fields are read (headerSize unless unusual)
    uint32_t width = 0;
    uint32_t height = 0;
    // Set from a negative height in the file; height itself is stored positive.
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    // Counted from the start of the file, like dataOffset.
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    uint32_t paletteCount = 0;  // entries actually present in the file
    size_t dataOffset = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;

    // For such files parseLayout returns early: the bit count is unchecked and no palette is set,
    // so imageBpp must not be used.
    bool embedded() const { return compression == kJpeg || compression == kPng; }
    // Depth of the kit image: 2-bit samples widen to 4, direct colour becomes 24.
    uint32_t imageBpp() const {
        // The kit image has no 2-bit depth here; decodeRows spreads the samples over nibbles.
        if (bitCount == 2) return 4;
        return bitCount <= 8 ? bitCount : 24;
    }
};

// Reads and checks the headers; on failure `error` names the reason.
bool parseLayout(const uint8_t* data, size_t size, BmpLayout& l, const char*& error) {
    // The comma expression stores the reason and yields false. Two bytes are enough for this test,
    // so a short file of another type is reported as not BMP and not as truncated.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return (error = "BMP: not a BMP file (bad magic)"), false;
    if (size < kFileHeaderSize + 4) return (error = "BMP: file is truncated"), false;
    l.dataOffset = le32(data + 10);
    l.headerSize = le32(data + kFileHeaderSize);
    // A header of an unknown size beyond the info header is read as the longest known header
    // it holds, as other readers show such files; shorter unknown sizes are refused.
    l.fieldsSize = l.headerSize;
    if (!isKnownHeaderSize(l.headerSize)) {
        if (l.headerSize < 40 || l.headerSize > kMaxHeaderSize) return (error = "BMP: bad header size"), false;
        // Longest first, so the first hit is the best one: a size of 100 is read as 56. An unknown
        // size above 40 finds at least the info header.
        for (uint32_t known : {124u, 108u, 56u, 52u, 40u})
            if (l.headerSize > known) {
                l.fieldsSize = known;
                break;
            }
    }
    // From here on every field inside the declared header can be read without a further size
    // check.
    if (size < kFileHeaderSize + l.headerSize) return (error = "BMP: file is truncated"), false;

    const uint8_t* h = data + kFileHeaderSize;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t clrUsed = 0;
    l.compression = kRgb;
    // The core header has 16-bit unsigned sizes, so it cannot be top-down, and its palette entries
    // have no fourth byte.
    if (l.headerSize == 12) {
        width = le16(h + 4);
        height = le16(h + 6);
        planes = le16(h + 8);
        l.bitCount = le16(h + 10);
        l.paletteEntrySize = 3;
    } else {
        // Read as signed, since a negative height marks a top-down file, and held in 64 bits, so
        // the sign can be turned without overflow.
        width = int32_t(le32(h + 4));
        height = int32_t(le32(h + 8));
        planes = le16(h + 12);
        l.bitCount = le16(h + 14);
        // The 16-byte header ends before these fields, which keep their defaults: no compression,
        // no resolution, full palette.
        if (l.headerSize >= 40) {
            l.compression = le32(h + 16);
            l.xPelsPerMeter = int32_t(le32(h + 24));
            l.yPelsPerMeter = int32_t(le32(h + 28));
            clrUsed = le32(h + 32);
        }
    }
    // Must run before the tests for bit fields and embedded files, which would misread the OS/2
    // meaning of 3 and 4.
    const bool os2v2 = l.headerSize == 16 || l.headerSize == 64;
    if (os2v2 && l.compression == 3) return (error = "BMP: OS/2 Huffman compression is not supported"), false;
    if (os2v2 && l.compression == 4) return (error = "BMP: OS/2 RLE24 compression is not supported"), false;
    if (planes != 1) return (error = "BMP: bad number of planes"), false;
    if (width <= 0) return (error = "BMP: bad image width"), false;
    if (height == 0 || height == INT32_MIN) return (error = "BMP: bad image height"), false;
    l.width = uint32_t(width);
    l.topDown = height < 0;
    l.height = uint32_t(height < 0 ? -height : height);

    // Bit masks follow a 40-byte header; longer headers hold them.
    size_t afterHeader = kFileHeaderSize + l.headerSize;
    const bool bitFields = l.compression == kBitFields || l.compression == kAlphaBitFields;
    if (bitFields) {
        // Tests fieldsSize, so a header of unusual size, say 100, also has its masks taken from
        // inside. With 52 bytes there is no alpha mask and it stays 0.
        if (l.fieldsSize >= 52) {
            for (int i = 0; i < 3; ++i) l.masks[i] = le32(h + 40 + 4 * i);
            if (l.fieldsSize >= 56) l.masks[3] = le32(h + 52);
        } else {
            const size_t count = l.compression == kAlphaBitFields ? 4 : 3;
            if (size < afterHeader + 4 * count) return (error = "BMP: file is truncated"), false;
            for (size_t i = 0; i < count; ++i) l.masks[i] = le32(data + afterHeader + 4 * i);
            // The masks lie between header and palette, so the palette starts 12 or 16 bytes
            // later.
            afterHeader += 4 * count;
        }
    }

    // The embedded file has its own depth and palette, so the checks below do not apply to it.
    if (l.embedded()) {
        if (l.dataOffset < afterHeader || l.dataOffset >= size)
            return (error = "BMP: pixel data offset is outside the file"), false;
        return true;
    }

    switch (l.bitCount) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
        default: return (error = "BMP: bad bit count"), false;
    }
    switch (l.compression) {
        case kRgb: break;
        case kRle8:
            if (l.bitCount != 8) return (error = "BMP: RLE8 compression needs 8 bits per pixel"), false;
            break;
        case kRle4:
            if (l.bitCount != 4) return (error = "BMP: RLE4 compression needs 4 bits per pixel"), false;
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (l.bitCount != 16 && l.bitCount != 32)
                return (error = "BMP: bit fields need 16 or 32 bits per pixel"), false;
            break;
        default: return (error = "BMP: unsupported compression"), false;
    }

    if (!bitFields) {
        // Without bit fields 16-bit pixels hold five bits per channel, and the top bit is ignored.
        if (l.bitCount == 16) {
            l.masks[0] = 0x7c00, l.masks[1] = 0x03e0, l.masks[2] = 0x001f, l.masks[3] = 0;
        } else if (l.bitCount == 32) {
            // The fourth byte counts as alpha unless it is 0 or 255 everywhere (see decodeRows).
            l.masks[0] = 0xff0000, l.masks[1] = 0xff00, l.masks[2] = 0xff, l.masks[3] = 0xff000000u;
        }
    }
    // Bits above 15 can't occur in a 16-bit pixel; left in, they would make MaskChannel measure a
    // field too wide and scale it wrongly.
    if (l.bitCount == 16)
        for (uint32_t& m : l.masks) m &= 0xffff;
    // One or two empty colour masks are accepted and decode as 0; with all three empty there is no
    // picture to read.
    if ((l.bitCount == 16 || l.bitCount == 32) && (l.masks[0] | l.masks[1] | l.masks[2]) == 0)
        return (error = "BMP: bad bit masks"), false;

    l.paletteOffset = afterHeader;
    if (l.dataOffset < afterHeader || l.dataOffset >= size)
        return (error = "BMP: pixel data offset is outside the file"), false;
    if (l.bitCount <= 8) {
        // A short palette leaves the other entries black; one longer than the depth allows is
        // clamped. The pixel data offset bounds it, which is also how OS/2 1.x files give its length.
        const uint32_t full = 1u << l.bitCount;
        // A count of 0 means the full palette, 256 entries for 8 bits, as does a count above it.
        const uint32_t declared = (l.headerSize >= 40 && clrUsed != 0 && clrUsed < full) ? clrUsed : full;
        // A core-header file with pixels at offset 74 has 74 - 26 = 48 bytes of palette, which is
        // 16 entries of 3 bytes.
        const size_t room = (l.dataOffset - afterHeader) / l.paletteEntrySize;
        l.paletteCount = uint32_t(std::min<size_t>(declared, room));
    }
    return true;
}

// An inch is 0.0254 metres: 3780 per metre gives 96.01, rounded to 96, and 96 dpi gives 3779.5,
// rounded back to 3780. A dpi of 0 or less is written as 0.
int32_t dpiFromPelsPerMeter(int32_t ppm) { return int32_t(std::lround(ppm * 0.0254)); }
int32_t pelsPerMeterFromDpi(int32_t dpi) { return dpi > 0 ? int32_t(std::lround(dpi / 0.0254)) : 0; }

// One colour channel of a bit-field pixel, scaled to 0..255.
class MaskChannel {
public:
    // Does the scaling once per mask, so that a pixel costs a mask, a shift and a table lookup. An
    // empty mask leaves the table zero, and the channel then reads as 0 for any pixel.
    explicit MaskChannel(uint32_t mask) {
        if (!mask) return;
        shift_ = __builtin_ctz(mask);
        const int bits = 32 - __builtin_clz(mask) - shift_;  // span of the mask, holes included
        mask_ = mask;
        // Wide fields lose their low bits. For 0x3ff00000 the shift goes from 20 to 22 and the
        // mask becomes 0x3fc00000, so the table index stays below 256.
        if (bits > 8) {
            shift_ += bits - 8;
            mask_ &= 0xffu << shift_;  // the top 8 bits of the field
            for (int v = 0; v < 256; ++v) table_[v] = uint8_t(v);
        } else {
            const int top = (1 << bits) - 1;
            // Rounded scaling that maps the largest value to 255: with five bits, 16 gives (4080 +
            // 15) / 31 = 132 and 31 gives 255.
            for (int v = 0; v <= top; ++v) table_[v] = uint8_t((v * 255 + top / 2) / top);
        }
    }
    bool present() const { return mask_ != 0; }
    uint8_t operator()(uint32_t pixel) const { return table_[(pixel & mask_) >> shift_]; }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    uint8_t table_[256] = {};
};

constexpr FormatDeclaration kBmpDeclaration = {
    .type = kTypeBmp,
    .rowOrder = 1,
    .rowName = "BMP files",
    .patterns = "*.bmp",
    .suffixes = "bmp",
    .supportedOrder = 1,
    .supportedPatterns = "*.bmp",
    .opens = true,
    .saves = true,
};

// Holds no data of its own; what is learned from a file lives in a local BmpLayout, so one shared
// instance serves all calls.
class BmpCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeBmp; }
    const FormatDeclaration& declaration() const override { return kBmpDeclaration; }
    const char* name() const override { return "BMP"; }

    // Looks at the magic alone, so a damaged BMP is still claimed here and gets its precise error
    // from decode.
    bool detect(const uint8_t* data, size_t size) const override {
        return size >= 2 && data[0] == 'B' && data[1] == 'M';
    }

    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        BmpLayout l;
        const char* error = nullptr;
        // The reason is dropped, as this method has no image to record it in.
        if (!parseLayout(data, size, l, error)) return false;
        if (l.embedded()) {
            // An embedded file describes itself, so its own header supplies the values, not the
            // BMP fields around it.
            const Codec* inner = embeddedCodec(l);
            return inner && inner->readHeader(data + l.dataOffset, size - l.dataOffset, out);
        }
        out.width = l.width;
        out.height = l.height;
        out.bpp = l.imageBpp();
        out.frames = 1;
        return true;
    }

    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        BmpLayout l;
        const char* error = nullptr;
        if (!parseLayout(data, size, l, error)) return image.fail(error);
        // Comes before the frame check and create, because the inner codec takes over the whole
        // loading of the image.
        if (l.embedded()) return decodeEmbedded(data, size, l, image);
        if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
        if (!image.create(l.width, l.height, l.imageBpp(), kTypeBmp)) return false;

        if (l.bitCount <= 8) {
            Rgb* palette = image.palette();
            // Black first, because the file may supply fewer entries than the depth has.
            std::fill(palette, palette + image.numColors(), Rgb{});
            const uint8_t* p = data + l.paletteOffset;
            // Entries are stored blue, green, red, the order encode writes them in. The step is 3
            // or 4 bytes, and a fourth byte is ignored.
            for (uint32_t i = 0; i < l.paletteCount; ++i, p += l.paletteEntrySize) palette[i] = Rgb{p[0], p[1], p[2], 0};
            // The entries were changed through the pointer, so a remembered colour lookup must not
            // be reused.
            image.info().lastLookupValid = false;
        }
        // A resolution of 0 or less says nothing, and the image keeps the one it has.
        if (l.xPelsPerMeter > 0) image.setXDpi(dpiFromPelsPerMeter(l.xPelsPerMeter));
        if (l.yPelsPerMeter > 0) image.setYDpi(dpiFromPelsPerMeter(l.yPelsPerMeter));

        const uint8_t* pixels = data + l.dataOffset;
        const size_t available = size - l.dataOffset;
        const bool ok = (l.compression == kRle8 || l.compression == kRle4) ? decodeRle(pixels, available, l, image)
                                                                           : decodeRows(pixels, available, l, image);
        if (!ok) return false;
        // An earlier warning is kept, not overwritten.
        if (l.fieldsSize != l.headerSize && image.loadWarning().empty())
            image.setLoadWarning("BMP: unusual header size, read as a known header");
        return finishSingleFrame(image);
    }

    bool encode(Image& image, ByteSink& out) const override;

private:
    static const Codec* embeddedCodec(const BmpLayout& l) { return findCodec(l.compression == kJpeg ? kTypeJpg : kTypePng); }

    // Printer bitmaps carry a whole JPEG or PNG file as their pixel data.
    static bool decodeEmbedded(const uint8_t* data, size_t size, const BmpLayout& l, Image& image) {
        const Codec* inner = embeddedCodec(l);
        if (!inner) return image.fail("BMP: embedded JPEG or PNG data is not supported");
        // Cleared so that an empty message after a failure shows that the inner codec gave no
        // reason, and the general one is set.
        image.clearLastError();
        if (inner->decode(data + l.dataOffset, size - l.dataOffset, image) && image.isValid()) return true;
        if (!image.lastError()[0]) image.setLastError("BMP: embedded image could not be read");
        return false;
    }

    static bool decodeRows(const uint8_t* src, size_t available, const BmpLayout& l, Image& image);
    static bool decodeRle(const uint8_t* src, size_t available, const BmpLayout& l, Image& image);
};

bool BmpCodec::decodeRows(const uint8_t* src, size_t available, const BmpLayout& l, Image& image) {
    const uint32_t width = l.width;
    const uint32_t height = l.height;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16. The sum is done
    // in 64 bits so that a large width can't overflow it.
    const uint64_t stride = (uint64_t(width) * l.bitCount + 31) / 32 * 4;
    const uint64_t needed = (uint64_t(width) * l.bitCount + 7) / 8;  // a last row may lack its padding
    auto imageRow = [&](uint32_t fileRow) { return l.topDown ? height - 1 - fileRow : fileRow; };
    const MaskChannel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]), alpha(l.masks[3]);
    // The usual 32-bit layout is blue, green, red, alpha bytes: copied without the masks.
    const bool byteAligned = l.masks[0] == 0xff0000 && l.masks[1] == 0xff00 && l.masks[2] == 0xff;

    uint32_t rows = 0;
    for (; rows < height; ++rows) {
        const uint64_t start = rows * stride;
        // A file cut short keeps the complete rows before the cut; it is refused further down if
        // there is not even one.
        if (start + needed > available) break;
        if (stopped(image, rows, height)) return image.fail("BMP: loading stopped");
        const uint8_t* s = src + start;
        uint8_t* d = image.row(imageRow(rows));
        switch (l.bitCount) {
            case 1:
            case 4:
            case 8:
            // Depth and packing agree with the kit's rows, so they are copied whole; copying just
            // the needed bytes avoids reading past a last row without padding.
            case 24: std::memcpy(d, s, size_t(needed)); break;
            case 2:
                // Pixel 5 comes from bits 5 and 4 of the second source byte and goes to the low
                // nibble of the third target byte. The nibbles are ORed in, so the row must be
                // zero beforehand.
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t index = (s[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                    d[x >> 1] |= uint8_t(index << ((x & 1) ? 0 : 4));
                }
                break;
            case 16:
                for (uint32_t x = 0; x < width; ++x, s += 2, d += 3) {
                    const uint32_t v = le16(s);
                    d[0] = blue(v), d[1] = green(v), d[2] = red(v);
                }
                break;
            case 32:
                if (byteAligned) {
                    for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
                    break;
                }
                for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
                    const uint32_t v = le32(s);
                    d[0] = blue(v), d[1] = green(v), d[2] = red(v);
                }
                break;
        }
    }
    if (rows == 0) return image.fail("BMP: file is truncated");
    if (l.bitCount <= 8 || !alpha.present()) return true;

    // The alpha channel counts only when it is used: an alpha that is zero everywhere was never
    // filled in, and one that is 255 everywhere changes nothing. Both load as opaque.
    const bool wide = l.bitCount == 32;
    // Fetches a raw pixel at either width, so both alpha passes below work for 16 and 32 bits.
    auto pixel = [wide](const uint8_t* s, uint32_t x) { return wide ? le32(s + 4 * size_t(x)) : le16(s + 2 * size_t(x)); };
    bool anyVisible = false;
    bool anyTranslucent = false;
    // Looks through the rows until both a value other than 0 and one other than 255 have been
    // seen. A mix of just 0 and 255 passes both tests and is kept.
    for (uint32_t r = 0; r < rows && !(anyVisible && anyTranslucent); ++r) {
        const uint8_t* s = src + r * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t a = alpha(pixel(s, x));
            anyVisible |= a != 0;
            anyTranslucent |= a != 255;
        }
    }
    if (!anyVisible || !anyTranslucent) return true;
    if (!image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src + r * stride;
        // The alpha plane has one byte per pixel and no padding, so its row step is the width; it
        // needs the same row flip as the colours.
        uint8_t* a = image.alphaPlane() + size_t(imageRow(r)) * width;
        for (uint32_t x = 0; x < width; ++x) a[x] = alpha(pixel(s, x));
    }
    return true;
}

// Follows the byte pairs with a position (x, y) that moves forward within a row and from row to
// row. Pixels the data skips keep what create put there. Data that ends early is no error: what
// has been decoded stays and the result is true.
bool BmpCodec::decodeRle(const uint8_t* src, size_t available, const BmpLayout& l, Image& image) {
    const bool rle4 = l.compression == kRle4;
    const uint64_t width = l.width;
    const uint64_t height = l.height;
    const uint8_t* p = src;
    const uint8_t* const end = src + available;
    // May run past the right edge; the writes are clipped, not the position.
    uint64_t x = 0;
    uint64_t y = 0;  // row in file order
    auto rowOf = [&](uint64_t fileRow) { return image.row(uint32_t(l.topDown ? height - 1 - fileRow : fileRow)); };
    // Has to be renewed whenever y changes, and after y is checked against the height.
    uint8_t* row = rowOf(0);
    // Writes pixel x of the current row; callers clip to the image first.
    auto put = [&](uint64_t at, uint8_t index) {
        // ORing a nibble needs it to be zero still. That holds because the position does not go
        // back, so no pixel is written twice.
        if (rle4)
            row[at >> 1] |= uint8_t((index & 0x0f) << ((at & 1) ? 0 : 4));
        else
            row[at] = index;
    };

    while (end - p >= 2) {
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            // Encoded run, clipped at the right edge.
            const uint64_t n = x < width ? std::min<uint64_t>(count, width - x) : 0;
            if (n == 0) {
            } else if (!rle4) {
                std::memset(row + x, value, size_t(n));
            } else {
                // The two nibbles alternate, starting with the high one: count 5 and value 0x3A
                // give 3, A, 3, A, 3.
                for (uint64_t i = 0; i < n; ++i) put(x + i, (i & 1) ? value & 0x0f : value >> 4);
            }
            // Advances by the full count even if clipped, so that later runs on this row also stay
            // outside until the line ends.
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            if (++y >= height) break;
            row = rowOf(y);
            if (stopped(image, uint32_t(y), uint32_t(height))) return image.fail("BMP: loading stopped");
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (end - p < 2) break;
            // Moves right and on by whole rows, without returning x to 0 as an end of line does.
            x += p[0];
            y += p[1];
            p += 2;
            if (y >= height) break;
            row = rowOf(y);
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes, and 4 with the padding. If the data ends sooner, just
            // the pixels present are copied.
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            const size_t present = std::min<size_t>(bytes, size_t(end - p));
            const uint64_t pixels = rle4 ? std::min<uint64_t>(value, present * 2) : present;
            const uint64_t n = x < width ? std::min<uint64_t>(pixels, width - x) : 0;
            if (n == 0) {
            } else if (!rle4) {
                std::memcpy(row + x, p, size_t(n));
            } else {
                for (uint64_t i = 0; i < n; ++i) put(x + i, (i & 1) ? p[i >> 1] & 0x0f : p[i >> 1] >> 4);
            }
            x += value;
            // Skips the padding byte too, but stops at the end of the data, so that end - p does
            // not become negative.
            p += std::min<size_t>((bytes + 1) & ~size_t(1), size_t(end - p));
        }
    }
    return true;
}

// Writes header, palette and rows in one pass from front to back, so all sizes must be known
// before the first byte goes out.
bool BmpCodec::encode(Image& image, ByteSink& out) const {
    if (!image.isValid()) return image.fail("BMP: no image to write");
    const uint32_t width = image.width();
    const uint32_t height = image.height();
    const uint32_t bpp = image.bpp();
    const bool withAlpha = image.hasAlpha();
    // Alpha needs the fourth byte of a 32-bit pixel, so a palette image with alpha is written in
    // direct colour and without its palette.
    const uint32_t fileBpp = withAlpha ? 32 : bpp;
    const uint32_t colours = fileBpp <= 8 ? image.numColors() : 0;
    const uint64_t stride = (uint64_t(width) * fileBpp + 31) / 32 * 4;
    const uint64_t dataSize = stride * height;
    const uint64_t offset = kFileHeaderSize + 40 + 4ull * colours;
    // File size and pixel offset are 32-bit fields in the header.
    if (offset + dataSize > 0xffffffffu) return image.fail("BMP: image is too large for a BMP file");

    // Bytes not set below stay zero, among them the count of important colours.
    uint8_t header[kFileHeaderSize + 40] = {'B', 'M'};
    auto put16 = [&header](size_t at, uint16_t v) { header[at] = uint8_t(v), header[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, uint32_t(offset + dataSize));
    put32(10, uint32_t(offset));
    // Size of the info header, which starts at 14; the offsets here count from the start of the
    // file, 14 more than those in parseLayout.
    put32(14, 40);
    put32(18, width);
    put32(22, height);  // positive: rows bottom-up, as the kit keeps them
    put16(26, 1);
    put16(28, uint16_t(fileBpp));
    put32(30, kRgb);
    put32(34, uint32_t(dataSize));
    put32(38, uint32_t(pelsPerMeterFromDpi(image.xDpi())));
    put32(42, uint32_t(pelsPerMeterFromDpi(image.yDpi())));
    put32(46, colours);
    bool ok = out.write(header, sizeof header);
    for (uint32_t i = 0; i < colours && ok; ++i) {
        const Rgb c = image.paletteColor(i);
        const uint8_t entry[4] = {c.blue, c.green, c.red, 0};
        ok = out.write(entry, 4);
    }

    // Needed just for alpha rows. At 32 bits the stride is exactly 4 * width, so there is no
    // padding to fill.
    std::vector<uint8_t> buffer(withAlpha ? size_t(stride) : 0);
    const Rgb* palette = image.palette();
    for (uint32_t y = 0; y < height && ok; ++y) {
        // Progress and the user's stop are looked at every 64 rows, to keep their cost low.
        if ((y & 63) == 0) {
            image.progress() = int32_t(uint64_t(y) * 100 / height);
            if (image.escaped()) return image.fail("BMP: saving stopped");
        }
        if (!withAlpha) {
            ok = out.write(image.row(y), size_t(stride));  // same layout as the kit's rows
            continue;
        }
        const uint8_t* s = image.row(y);
        const uint8_t* a = image.alphaPlane() + size_t(y) * width;
        uint8_t* d = buffer.data();
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            if (bpp == 24) {
                d[0] = s[3 * x], d[1] = s[3 * x + 1], d[2] = s[3 * x + 2];
            } else {
                // Palette pixels are resolved to their colours here, as the file gets no palette
                // in this case.
                const Rgb c = palette[indexAt(s, bpp, x)];
                d[0] = c.blue, d[1] = c.green, d[2] = c.red;
            }
            // On loading, decodeRows drops an alpha that is 0 everywhere or 255 everywhere, so
            // such a channel does not survive a round trip.
            d[3] = a[x];
        }
        ok = out.write(buffer.data(), buffer.size());
    }
    // Collects a failed write from the header, palette or rows: each loop ends once ok is false.
    if (!ok) return image.fail("BMP: write error");
    image.progress() = 100;
    return true;
}

}  // namespace

const Codec& bmpCodec() {
    // Built on the first call and kept until the program ends, so the reference may be stored.
    static const BmpCodec codec;
    return codec;
}

}  // namespace kit
