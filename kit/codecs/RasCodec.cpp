// Sun raster files, read and written by our own code: 1, 8, 24 and 32 bits per pixel, with or
// without a colour map, plain or run-length encoded (type 2), blue-green-red or, in type 3,
// red-green-blue. Rows run from the top and are padded to 16 bits. Writing gives plain files:
// 1 bit, 8 bits with the palette, 24 bits, or 32 bits when the image has an alpha channel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

// Converts between Sun raster bytes and an Image whose rows run bottom-up. Decoding starts with
// parseHeader, whose checks give the later steps their bounds; unpack then fills one flat buffer
// of padded rows, and decodeRas copies that into image rows and, for 32 bits, an alpha plane.
// Encoding fills the same header struct from the image, so both directions share one row size
// formula, and sends header, colour map and rows in that order. RasCodec keeps no state and
// forwards to these functions.
constexpr uint32_t kMagic = 0x59A66A95;
constexpr size_t kHeaderSize = 32;
// Types 0 and 1 are decoded alike; run-length changes how unpack reads the bytes, and kRgb changes
// the channel order.
enum : uint32_t { kOld = 0, kStandard = 1, kRunLength = 2, kRgb = 3 };

// Needs four readable bytes at p; callers check the size first.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct RasHeader {
    uint32_t width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0, mapLength = 0;
    // Rounds up to whole 16-bit units: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 = 5 units,
    // so 10 bytes with one of padding.
    size_t rowBytes() const { return ((size_t(width) * depth + 15) / 16) * 2; }
    // 32-bit files become 24-bit images, with the fourth byte kept in a separate alpha plane.
    uint32_t kitBpp() const { return depth >= 24 ? 24 : depth; }
};

// The message is set ahead of the check it belongs to, so it is non-null even after success;
// callers must go by the return value.
bool parseHeader(const uint8_t* data, size_t size, RasHeader& h, const char*& error) {
    error = "RAS: not a Sun raster file";
    // The size test comes first: it keeps the reads below inside the 32 header bytes and keeps
    // size - kHeaderSize from wrapping.
    if (size < kHeaderSize || be32(data) != kMagic) return false;
    h.width = be32(data + 4), h.height = be32(data + 8), h.depth = be32(data + 12);
    h.length = be32(data + 16), h.type = be32(data + 20), h.mapType = be32(data + 24),
    h.mapLength = be32(data + 28);
    error = "RAS: bad header";
    if (!h.width || !h.height || h.width > 65535 || h.height > 65535) return false;
    error = "RAS: unsupported depth or type";
    if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) return false;
    if (h.type > kRgb || h.mapType > 1) return false;
    error = "RAS: bad colour map";
    // A map of type 1 holds three equal planes of at most 256 entries, hence the multiple of 3 and
    // the limit of 768. With type 0 a non-zero length is accepted, and unpack skips those bytes.
    if (h.mapLength > size - kHeaderSize || (h.mapType == 1 && (h.mapLength % 3 || h.mapLength > 768)))
        return false;
    return true;
}

// The pixel bytes, run-length encoding undone (0x80 N V: N + 1 times V; 0x80 0: one 0x80).
// Returns how many bytes were had.
size_t unpack(const uint8_t* data, size_t size, const RasHeader& h, std::vector<uint8_t>& out) {
    // Cannot pass the end of the data, because parseHeader limited mapLength to what follows the
    // header.
    const size_t start = kHeaderSize + h.mapLength;
    if (h.type != kRunLength) {
        const size_t n = std::min(out.size(), size - start);
        std::memcpy(out.data(), data + start, n);
        return n;
    }
    size_t pos = start, done = 0;
    // Runs ignore row ends, as the output is one flat buffer. The bytes 41 80 02 07 80 00 give 41
    // 07 07 07 80. Input that ends inside a code stops the loop, and the count so far tells the
    // caller that data is short.
    while (done < out.size() && pos < size) {
        const uint8_t b = data[pos++];
        if (b != 0x80) {
            out[done++] = b;
            continue;
        }
        if (pos >= size) break;
        const uint8_t count = data[pos++];
        if (count == 0) {
            out[done++] = 0x80;
            continue;
        }
        if (pos >= size) break;
        // A run longer than the space left is cut to fit the buffer.
        const size_t n = std::min<size_t>(size_t(count) + 1, out.size() - done);
        std::memset(out.data() + done, data[pos++], n);
        done += n;
    }
    return done;
}

void setPalette(const uint8_t* data, const RasHeader& h, Image& image) {
    // Zero colours, from type 0 or an empty map, selects the default palettes below.
    const uint32_t colours = h.mapType == 1 ? h.mapLength / 3 : 0;
    if (colours) {
        const uint8_t* map = data + kHeaderSize;
        // The map is planar: with 2 colours it reads R0 R1 G0 G1 B0 B1, so entry 1 comes from
        // bytes 1, 3 and 5. Entries beyond the image's palette are dropped, but the plane offset
        // stays the file's own count.
        for (uint32_t i = 0; i < colours && i < image.numColors(); ++i)
            image.setPaletteColor(i, rgb(map[i], map[colours + i], map[2 * colours + i]));
    } else if (h.depth == 1) {  // without a map, 1 is black
        image.setPaletteColor(0, rgb(255, 255, 255));
        image.setPaletteColor(1, rgb(0, 0, 0));
    } else {
        image.setGreyPalette();
    }
}

bool decodeRas(const uint8_t* data, size_t size, Image& image) {
    RasHeader h;
    const char* error = nullptr;
    if (!parseHeader(data, size, h, error)) return image.fail(error);
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    if (!image.create(h.width, h.height, h.kitBpp(), kTypeRas)) return false;
    if (h.depth <= 8) setPalette(data, h, image);
    if (h.depth == 32 && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    std::vector<uint8_t> pixels;
    try {
        // Zero filling gives the part a truncated file lacks a defined value.
        pixels.assign(h.rowBytes() * h.height, 0);
    } catch (...) {
        image.destroy();
        return image.fail("Image::Create can't allocate memory");
    }
    const size_t had = unpack(data, size, h, pixels);
    // Red first in type 3; the 32-bit pixel's first byte is its alpha (or padding).
    const bool redFirst = h.type == kRgb;
    // 3 or 4 bytes per pixel; the 1-bit and 8-bit rows are copied whole and never use it.
    const uint32_t step = h.depth / 8;
    const bool hasAlpha = h.depth == 32;
    for (uint32_t y = 0; y < h.height; ++y) {
        if (stopped(image, y, h.height)) return image.fail("RAS: loading stopped");
        const uint8_t* line = pixels.data() + size_t(y) * h.rowBytes();
        // The file's top row goes to the image's highest row index.
        const uint32_t kitRow = h.height - 1 - y;
        uint8_t* out = image.row(kitRow);
        if (h.depth <= 8) {
            // The two row sizes may be padded differently, so the smaller one keeps the copy
            // inside both buffers.
            std::memcpy(out, line, std::min<size_t>(image.rowBytes(), h.rowBytes()));
            continue;
        }
        uint8_t* alpha = hasAlpha ? image.alphaPlane() + size_t(kitRow) * h.width : nullptr;
        for (uint32_t x = 0; x < h.width; ++x) {
            // For 32 bits p starts past the leading byte, so p[0] to p[2] are the colours at
            // either depth and p[-1] is the alpha.
            const uint8_t* p = line + size_t(x) * step + (hasAlpha ? 1 : 0);
            uint8_t* q = out + size_t(x) * 3;
            q[0] = redFirst ? p[2] : p[0], q[1] = p[1], q[2] = redFirst ? p[0] : p[2];
            if (alpha) alpha[x] = p[-1];
        }
    }
    // 32-bit files whose fourth byte is padding (all zero) are opaque.
    if (hasAlpha) {
        // Must wait until all rows are in: a single non-zero byte anywhere keeps the plane.
        const uint8_t* a = image.alphaPlane();
        if (std::all_of(a, a + size_t(h.width) * h.height, [](uint8_t v) { return v == 0; }))
            image.alphaDelete();
    }
    // Truncation is dealt with after the rows are converted, so the part that was read stays in
    // the image.
    if (had < pixels.size()) keepDamaged(image, "RAS: file is truncated");
    return finishSingleFrame(image);
}

bool put32be(ByteSink& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return out.write(b, 4);
}

bool encodeRas(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("RAS: no image");
    const uint32_t width = image.width(), height = image.height();
    const uint8_t* alpha = image.alphaPlane();
    // Images of 2 to 8 bits are widened to 8-bit indices. Alpha counts only above 8 bits, so a
    // palette image is written without it.
    const uint32_t depth = image.bpp() == 1 ? 1 : image.bpp() <= 8 ? 8 : alpha ? 32 : 24;
    RasHeader h{width, height, depth};
    // Never more entries than the depth can index: 2 for 1 bit, 256 for 8.
    const uint32_t colours = depth <= 8 ? std::min<uint32_t>(image.numColors(), 1u << depth) : 0;
    h.mapType = colours ? 1 : 0;
    h.mapLength = colours * 3;
    // Counts the row padding: 5 by 2 pixels at 24 bits take 16 bytes a row, 32 in all.
    h.length = uint32_t(h.rowBytes() * height);
    bool ok = put32be(out, kMagic) && put32be(out, width) && put32be(out, height) && put32be(out, depth) &&
              put32be(out, h.length) && put32be(out, kStandard) && put32be(out, h.mapType) &&
              put32be(out, h.mapLength);
    // Planar, matching what setPalette reads; empty for 24 and 32 bits.
    std::vector<uint8_t> map(h.mapLength);
    for (uint32_t i = 0; i < colours; ++i) {
        const Rgb c = image.paletteColor(i);
        map[i] = c.red, map[colours + i] = c.green, map[2 * colours + i] = c.blue;
    }
    ok = ok && out.write(map.data(), map.size());
    std::vector<uint8_t> line(h.rowBytes());
    for (uint32_t y = 0; y < height && ok; ++y) {
        if (stopped(image, y, height)) return image.fail("RAS: saving stopped");
        const uint32_t kitRow = height - 1 - y;
        const uint8_t* src = image.row(kitRow);
        // Row padding goes out as zeros.
        std::fill(line.begin(), line.end(), 0);
        if (depth == 1) {
            std::memcpy(line.data(), src, (size_t(width) + 7) / 8);
        } else if (depth == 8) {
            for (uint32_t x = 0; x < width; ++x) line[x] = indexAt(src, image.bpp(), x);
        } else if (depth == 24) {
            std::memcpy(line.data(), src, size_t(width) * 3);
        } else {
            const uint8_t* a = alpha + size_t(kitRow) * width;
            for (uint32_t x = 0; x < width; ++x) {
                // Alpha first, then the image's blue, green, red unchanged, which is the order
                // decodeRas expects for kStandard.
                line[size_t(x) * 4] = a[x];
                std::memcpy(&line[size_t(x) * 4 + 1], src + size_t(x) * 3, 3);
            }
        }
        ok = out.write(line.data(), line.size());
    }
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kRasDeclaration = {
    .type = kTypeRas,
    .rowOrder = 15,
    .rowName = "RAS files",
    .patterns = "*.ras",
    .suffixes = "ras",
    .supportedOrder = 16,
    .supportedPatterns = "*.ras",
    .opens = true,
    .saves = true,
};

class RasCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeRas; }
    const FormatDeclaration& declaration() const override { return kRasDeclaration; }
    const char* name() const override { return "RAS"; }
    // Looks at the magic number alone, so a file accepted here can still be refused by
    // parseHeader.
    bool detect(const uint8_t* data, size_t size) const override { return size >= 4 && be32(data) == kMagic; }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        RasHeader h;
        const char* error = nullptr;
        if (!parseHeader(data, size, h, error)) return false;
        // Reports the bit depth the decoded image will have, so a 32-bit file shows 24. On failure
        // `out` is left untouched.
        out = HeaderInfo{h.width, h.height, h.kitBpp(), 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeRas(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeRas(image, out); }
};

}  // namespace

const Codec& rasCodec() {
    // Built on the first call and shared by all callers afterwards; the reference stays valid
    // until the program exits.
    static const RasCodec codec;
    return codec;
}

}  // namespace kit
