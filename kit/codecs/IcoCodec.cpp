// Windows icons and cursors, read and written by our own code. Every image of the file is a
// frame; an entry is a bitmap (colours, then the 1-bit transparency mask) or a whole PNG file.
// A cursor's hot spot travels in the image's frame offset (xOffset, yOffset) with the cursor
// flag set, so that saving writes a cursor again.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

constexpr uint16_t kIcon = 1, kCursor = 2;
// Bounds the directory both when reading and when writing.
constexpr uint16_t kMaxEntries = 1024;
constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

struct IcoEntry {
    uint32_t width = 0, height = 0;  // as the directory gives them (0 there means 256)
    uint16_t hotX = 0, hotY = 0;  // planes and bit count in an icon
    uint32_t size = 0, offset = 0;
};

struct IcoDirectory {
    uint16_t kind = 0;
    std::vector<IcoEntry> entries;
};

// Reads the 6-byte header and then 16 bytes for each entry, without looking at the entries'
// contents. `error` is filled before the first check and stays set on success, so callers must go
// by the return value.
bool readDirectory(const uint8_t* data, size_t size, IcoDirectory& dir, const char*& error) {
    ByteReader in(data, size);
    uint16_t reserved = 1, count = 0;
    error = "ICO: not an icon or cursor file";
    if (!in.u16le(reserved) || !in.u16le(dir.kind) || !in.u16le(count)) return false;
    if (reserved != 0 || (dir.kind != kIcon && dir.kind != kCursor)) return false;
    if (count == 0 || count > kMaxEntries) return (error = "ICO: file holds no image"), false;
    for (uint16_t i = 0; i < count; ++i) {
        IcoEntry e;
        uint8_t w = 0, h = 0;
        if (!in.u8(w) || !in.u8(h) || !in.skip(2) || !in.u16le(e.hotX) || !in.u16le(e.hotY) || !in.u32le(e.size) || !in.u32le(e.offset))
            return (error = "ICO: file is truncated"), false;
        // The side is stored in one byte, which cannot hold 256; 0 stands for it.
        e.width = w ? w : 256;
        e.height = h ? h : 256;
        dir.entries.push_back(e);
    }
    return true;
}

// The entry's bitmap: colours bottom-up, then the AND mask (1 = transparent where no alpha).
bool decodeBitmap(const uint8_t* data, size_t size, const IcoEntry& entry, Image& image) {
    ByteReader in(data, size);
    uint32_t headerSize = 0, clrUsed = 0, compression = 0;
    int32_t width = 0, doubleHeight = 0;
    uint16_t planes = 0, bitCount = 0;
    if (!in.u32le(headerSize) || !in.i32le(width) || !in.i32le(doubleHeight) || !in.u16le(planes) ||
        !in.u16le(bitCount) || !in.u32le(compression) || !in.skip(12) || !in.u32le(clrUsed))
        return image.fail("ICO: entry is truncated");
    // The header's height counts the colour rows and the mask rows together: 64 for an icon 32
    // pixels high. A value of 1 halves to 0 and is treated below as out of range.
    int32_t height = doubleHeight / 2;
    if (headerSize < 40 || compression != 0) return image.fail("ICO: bad entry header");
    // A bitmap header whose size is out of range while the directory's is sane: the directory's
    // size is read, as other readers do, with a warning.
    const bool headerSizeLies = width <= 0 || height <= 0 || width > 4096 || height > 4096;
    if (headerSizeLies) {
        width = int32_t(entry.width);
        height = int32_t(entry.height);
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return image.fail("ICO: unsupported entry depth");
    // A colour count of 0, or one not below the depth's maximum, means a full palette. At 4 bits,
    // a count of 10 reads 10 colours, while 0 or 200 reads 16.
    const uint32_t colours = bitCount <= 8 ? (clrUsed && clrUsed < (1u << bitCount) ? clrUsed : 1u << bitCount) : 0;
    // The palette starts after the declared header length, not after the 36 bytes read so far, so
    // longer headers are stepped over as well.
    if (!in.seek(headerSize)) return image.fail("ICO: entry is truncated");
    std::vector<Rgb> palette(colours);
    for (Rgb& c : palette)
        if (!in.read(&c, 4)) return image.fail("ICO: entry is truncated");
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    if (!image.create(w, h, bitCount <= 8 ? bitCount : 24, kTypeIco)) return false;
    // The file stores blue first, and its bytes were read straight into Rgb, so red and blue are
    // exchanged here. Palette places the file does not fill get a default colour.
    for (uint32_t i = 0; i < image.numColors(); ++i) image.setPaletteColor(i, i < colours ? Rgb{palette[i].blue, palette[i].green, palette[i].red, 0} : Rgb{});
    if (!image.alphaCreate()) return image.fail("Image::Create can't allocate memory");

    // Rows are padded to whole 4-byte units. For 20 pixels at 4 bits, 80 bits round up to 12
    // bytes; the mask's 20 bits round up to 4.
    const size_t stride = (size_t(w) * bitCount + 31) / 32 * 4;
    const size_t maskStride = (size_t(w) + 31) / 32 * 4;
    const uint8_t* pixels = in.here();
    const size_t available = in.remaining();
    uint8_t* alpha = image.alphaPlane();
    bool anyAlpha = false;
    uint32_t rows = 0;
    // Only rows that are there in full are copied. `rows` then tells how many were found, and a
    // shortfall is reported at the end instead of failing the load.
    for (; rows < h && (rows + 1) * stride <= available; ++rows) {
        const uint8_t* s = pixels + rows * stride;
        uint8_t* d = image.row(rows);
        if (bitCount <= 8) {
            std::memcpy(d, s, std::min<size_t>(image.rowBytes(), stride));
            continue;
        }
        const uint32_t step = bitCount / 8;
        for (uint32_t x = 0; x < w; ++x, s += step) {
            std::memcpy(d + size_t(x) * 3, s, 3);
            // Some alpha above 0 must turn up before the fourth byte counts as alpha. If it is 0
            // in every pixel, the mask loop below overwrites the plane.
            if (step == 4) alpha[size_t(rows) * w + x] = s[3], anyAlpha |= s[3] != 0;
        }
    }
    // Without an alpha channel of its own the mask decides: a set bit is a transparent pixel.
    const uint8_t* mask = pixels + h * stride;
    // The mask is used whole or not at all; when it is cut short, pixels without alpha of their
    // own become opaque.
    const bool haveMask = available >= h * stride + h * maskStride;
    for (uint32_t y = 0; y < h && !anyAlpha; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
            const bool clear = haveMask && (mask[y * maskStride + x / 8] >> (7 - x % 8) & 1);
            alpha[size_t(y) * w + x] = clear ? 0 : 255;
        }
    if (std::all_of(alpha, alpha + size_t(w) * h, [](uint8_t a) { return a == 255; })) image.alphaDelete();
    // Missing rows take precedence over the wrong-size warning, so a file with both faults reports
    // the truncation.
    if (rows < h) keepDamaged(image, "ICO: entry is truncated");
    else if (headerSizeLies) image.setLoadWarning("ICO: the entry's bitmap header gives a wrong size");
    return true;
}

// Decodes one entry into `out` and adds the frame details. `index` must be below the number of
// entries; decodeIco checks the requested frame before calling.
bool decodeEntry(const uint8_t* data, size_t size, const IcoDirectory& dir, size_t index, Image& out) {
    const IcoEntry& e = dir.entries[index];
    // An offset equal to the size is refused too, so at least one byte is left to look at.
    if (e.offset >= size) return out.fail("ICO: entry lies outside the file");
    // Entries delimit themselves; some writers put a wrong size into the directory.
    const size_t length = size - e.offset;
    const uint8_t* at = data + e.offset;
    // The contents decide between PNG and bitmap, not the directory. The length test comes first
    // so that the comparison stays inside the data.
    if (length >= 8 && std::memcmp(at, kPngSignature, 8) == 0) {
        Image png;
        if (!findCodec(kTypePng)->decode(at, length, png)) return out.fail(png.lastError());
        out.replacePixels(std::move(png));
        out.setType(kTypeIco);
    } else if (!decodeBitmap(at, length, e, out)) {
        return false;
    }
    out.info().numFrames = int32_t(dir.entries.size());
    out.info().frame = int32_t(index);
    if (dir.kind == kCursor) {
        out.info().flags |= kImageIsCursor;
        out.info().xOffset = e.hotX;
        out.info().yOffset = e.hotY;
    }
    out.progress() = 100;
    return true;
}

// Decodes the requested frame into `image` and, when all frames are to be kept, the others into
// images of their own. One entry that fails then fails the whole load, even if the requested frame
// was good.
bool decodeIco(const uint8_t* data, size_t size, Image& image) {
    IcoDirectory dir;
    const char* error = nullptr;
    if (!readDirectory(data, size, dir, error)) return image.fail(error);
    const int32_t target = image.currentFrame();
    if (target < 0 || size_t(target) >= dir.entries.size()) return image.fail("Decode: frame index out of range");
    if (!decodeEntry(data, size, dir, size_t(target), image)) return false;
    if (!image.keepAllFrames()) return true;
    std::vector<std::unique_ptr<Image>> all;
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        auto frame = std::make_unique<Image>();
        // The requested frame is already decoded, so it is copied. The finished list goes into
        // `image` only after the loop, which keeps it out of this copy.
        if (int32_t(i) == target) *frame = image;
        else if (!decodeEntry(data, size, dir, i, *frame)) return image.fail(frame->lastError());
        all.push_back(std::move(frame));
    }
    image.frames() = std::move(all);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing: indexed images keep their depth, the others become 32-bit colour with alpha; sides
// above 256 go into PNG entries.

bool isClear(const Image& image, uint32_t x, uint32_t y) {
    // The mask has one bit a pixel, so alpha is cut at the middle: 127 is clear, 128 is not.
    // Without alpha, only an indexed image with a transparent index can have clear pixels.
    if (image.hasAlpha()) return image.alphaPlane()[size_t(y) * image.width() + x] < 128;
    return image.bpp() <= 8 && image.transIndex() >= 0 &&
           indexAt(image.row(y), image.bpp(), x) == uint32_t(image.transIndex());
}

// Builds the complete body of one entry in memory, because encodeIco needs its length for the
// directory before it writes anything.
bool entryBytes(Image& image, std::vector<uint8_t>& out) {
    const uint32_t w = image.width(), h = image.height();
    // A side of exactly 256 still makes a bitmap entry.
    if (w > 256 || h > 256) {
        MemorySink sink(out);
        return findCodec(kTypePng)->encode(image, sink);
    }
    const uint32_t bpp = image.bpp() <= 8 ? image.bpp() : 32;
    const uint32_t colours = bpp <= 8 ? image.numColors() : 0;
    const size_t stride = (size_t(w) * bpp + 31) / 32 * 4, maskStride = (size_t(w) + 31) / 32 * 4;
    MemorySink sink(out);
    // The height is doubled to count the mask rows, which decodeBitmap halves again.
    sink.put32le(40), sink.put32le(w), sink.put32le(h * 2), sink.put16le(1), sink.put16le(uint16_t(bpp));
    sink.put32le(0), sink.put32le(uint32_t((stride + maskStride) * h));
    // These four words bring the header to the 40 bytes it declares.
    for (int i = 0; i < 4; ++i) sink.put32le(0);  // resolution and colour counts: none given
    for (uint32_t i = 0; i < colours; ++i) {
        const Rgb c = image.paletteColor(i);
        const uint8_t entry[4] = {c.blue, c.green, c.red, 0};
        sink.write(entry, 4);
    }
    std::vector<uint8_t> row(stride);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = image.row(y);
        if (bpp <= 8) {
            std::memcpy(row.data(), s, std::min<size_t>(stride, image.rowBytes()));
        } else {
            for (uint32_t x = 0; x < w; ++x) {
                std::memcpy(&row[size_t(x) * 4], s + size_t(x) * 3, 3);
                // An image without alpha gets 255 throughout, so that a reader does not find a
                // channel of zeros.
                row[size_t(x) * 4 + 3] = image.hasAlpha() ? image.alphaPlane()[size_t(y) * w + x] : 255;
            }
        }
        sink.write(row.data(), stride);
    }
    // The mask is written for 32-bit entries too. It matters when every alpha value is 0:
    // decodeBitmap then ignores the channel and finds the clear pixels here.
    std::vector<uint8_t> mask(maskStride);
    for (uint32_t y = 0; y < h; ++y) {
        // Bits are only ever set in this reused buffer, so the previous row's must be cleared
        // first.
        std::fill(mask.begin(), mask.end(), 0);
        for (uint32_t x = 0; x < w; ++x)
            if (isClear(image, x, y)) mask[x / 8] |= uint8_t(0x80 >> (x % 8));
        sink.write(mask.data(), maskStride);
    }
    return true;
}

// Encodes all bodies first, then writes header, directory and bodies in that order, since each
// directory entry holds the size and offset of its body.
bool encodeIco(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("ICO: no image");
    std::vector<Image*> images;
    if (image.frames().size() > 1)
        for (auto& frame : image.frames()) images.push_back(frame.get());
    else
        images.push_back(&image);
    if (images.size() > kMaxEntries) return image.fail("ICO: too many images for one file");
    // The main image's flag decides for the whole file, while each frame supplies its own hot
    // spot.
    const bool cursor = (image.info().flags & kImageIsCursor) != 0;
    std::vector<std::vector<uint8_t>> bodies(images.size());
    for (size_t i = 0; i < images.size(); ++i)
        if (!entryBytes(*images[i], bodies[i])) return image.fail("ICO: an image could not be written");
    bool ok = out.put16le(0) && out.put16le(cursor ? kCursor : kIcon) && out.put16le(uint16_t(images.size()));
    // Bodies start right after the 6-byte header and the 16-byte entries: with 3 images the first
    // is at 54.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size() && ok; ++i) {
        const Image& im = *images[i];
        // 4 bits give 16 colours; 8 bits give 0, as 256 does not fit the byte.
        const uint8_t colours = im.bpp() < 8 ? uint8_t(1u << im.bpp()) : 0;
        const uint8_t head[4] = {uint8_t(im.width() >= 256 ? 0 : im.width()), uint8_t(im.height() >= 256 ? 0 : im.height()),
                                 colours, 0};
        // These two fields hold the hot spot in a cursor, and planes and bit count in an icon.
        const uint16_t a = cursor ? uint16_t(im.info().xOffset) : 1;
        const uint16_t b = cursor ? uint16_t(im.info().yOffset) : uint16_t(im.bpp() <= 8 ? im.bpp() : 32);
        ok = out.write(head, 4) && out.put16le(a) && out.put16le(b) && out.put32le(uint32_t(bodies[i].size())) &&
             out.put32le(offset);
        offset += uint32_t(bodies[i].size());
    }
    // The bodies must follow in directory order without gaps, or the offsets already written would
    // be wrong.
    for (size_t i = 0; i < bodies.size() && ok; ++i) ok = out.write(bodies[i].data(), bodies[i].size());
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kIcoDeclaration = {
    .type = kTypeIco,
    .rowOrder = 6,
    .rowName = "ICO CUR files",
    .patterns = "*.ico;*.cur",
    .suffixes = "ico;cur",
    .supportedOrder = 5,
    .supportedPatterns = "*.ico",
    .opens = true,
    .saves = true,
};

class IcoCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeIco; }
    const FormatDeclaration& declaration() const override { return kIcoDeclaration; }
    const char* name() const override { return "ICO"; }
    bool detect(const uint8_t* data, size_t size) const override {
        IcoDirectory dir;
        const char* error = nullptr;
        return readDirectory(data, size, dir, error);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        // An entry is decoded in full, because its real size and depth stand in its own data and
        // may differ from the directory's.
        Image first;
        if (!decodeIco(data, size, first)) return false;
        out = HeaderInfo{first.width(), first.height(), first.bpp(), first.numFrames()};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeIco(data, size, image); }
    bool encode(Image& image, ByteSink& out) const override { return encodeIco(image, out); }
};

}  // namespace

const Codec& icoCodec() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const IcoCodec codec;
    return codec;
}

}  // namespace kit
