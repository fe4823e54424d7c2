// Truevision TGA, read and written by our own code: colour-mapped, true-colour and grey images,
// uncompressed or run-length encoded, 8, 15, 16, 24 and 32 bits, either origin. Writing gives
// uncompressed files: 8-bit colour-mapped or grey for indexed images, 24 or 32 bits otherwise.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

enum TgaType : uint8_t { kMapped = 1, kTrue = 2, kGrey = 3, kMappedRle = 9, kTrueRle = 10, kGreyRle = 11 };
// The terminating zero belongs to the signature: encodeTga writes sizeof kFooter bytes, which is
// 17 characters plus the zero, 18 in all.
constexpr char kFooter[] = "TRUEVISION-XFILE.";

// Filled by parseHeader; the methods give meaningful answers only after that has returned true.
// Bit 3 of the image type marks run-length encoding, so type 10 gives baseType() 2 (kTrue) and
// rle() true.
struct TgaHeader {
    uint8_t idLength = 0, mapType = 0, imageType = 0;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0, height = 0;
    uint8_t depth = 0, descriptor = 0;

    uint8_t baseType() const { return imageType & 7; }
    bool rle() const { return imageType & 8; }
    bool topDown() const { return descriptor & 0x20; }
    bool rightToLeft() const { return descriptor & 0x10; }
    uint8_t alphaBits() const { return descriptor & 0x0f; }
    // Rounds up to whole bytes, so 15-bit pixels take two bytes just as 16-bit ones do: (15 + 7) /
    // 8 = 2.
    uint32_t pixelBytes() const { return (depth + 7) / 8u; }
    bool hasAlpha() const {
        // 32-bit pixels carry alpha even where the descriptor forgets to say so.
        return (baseType() == kTrue && (depth == 32 || (depth == 16 && alphaBits() == 1))) ||
               (baseType() == kGrey && depth == 16);
    }
    // True colour of any depth becomes 24 bits, with alpha kept in a plane of its own; indices and
    // grey stay at 8. TgaCodec::readHeader and decodeTga both ask here, so the announced depth
    // matches the decoded one.
    uint32_t kitBpp() const { return baseType() == kTrue ? 24 : 8; }
};

bool validEntryBits(uint8_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Reads the 18 header bytes and refuses combinations the decoder does not handle; detect leans on
// that strictness. `error` is set before the first read and stays set on success, so callers must
// go by the return value.
bool parseHeader(const uint8_t* data, size_t size, TgaHeader& h, const char*& error) {
    ByteReader in(data, size);
    error = "TGA: bad header";
    if (!in.u8(h.idLength) || !in.u8(h.mapType) || !in.u8(h.imageType) || !in.u16le(h.mapFirst) ||
        !in.u16le(h.mapLength) || !in.u8(h.mapEntryBits) || !in.skip(4) || !in.u16le(h.width) ||
        !in.u16le(h.height) || !in.u8(h.depth) || !in.u8(h.descriptor))
        return false;
    // Clearing bit 3 folds the run-length types onto the plain ones, 9 to 1 and 11 to 3, so one
    // range check covers both. Higher stray bits survive the mask and push the value out of range.
    if (h.mapType > 1 || (h.imageType & ~8) < kMapped || (h.imageType & ~8) > kGrey) return false;
    // A true-colour or grey image may carry a map too. It is checked all the same, because its
    // size decides where the pixels start.
    if (h.mapType == 1 && (!validEntryBits(h.mapEntryBits) || h.mapLength == 0)) return false;
    switch (h.baseType()) {
        case kMapped:
            if (h.mapType != 1 || h.depth != 8) return (error = "TGA: unsupported colour-mapped depth"), false;
            break;
        case kTrue:
            if (h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) return false;
            break;
        default:
            if (h.depth != 8 && h.depth != 16) return false;
            break;
    }
    if (h.width == 0 || h.height == 0) return (error = "TGA: image has no pixels"), false;
    return true;
}

// 15- and 16-bit pixels: five bits per channel, the top bit an attribute (alpha) bit.
Rgb colourOf16(uint16_t v) {
    // Repeats the top three bits at the low end so that full scale is reached: 31 gives 248 | 7 =
    // 255, and 16 gives 128 | 4 = 132.
    auto widen = [](unsigned c) { return uint8_t(c << 3 | c >> 2); };
    Rgb c = rgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
    c.reserved = (v & 0x8000) ? 255 : 0;
    return c;
}

// A pixel of `bytes` bytes as colour plus alpha in `reserved`.
Rgb colourOf(const uint8_t* p, uint32_t bytes) {
    // Serves pixels and colour-map entries alike. Multi-byte colours are stored blue first; the
    // default case is the four-byte one, since parseHeader admits no wider depth.
    switch (bytes) {
        case 1: return Rgb{p[0], p[0], p[0], 255};
        case 2: return colourOf16(uint16_t(p[0] | p[1] << 8));
        case 3: return Rgb{p[0], p[1], p[2], 255};
        default: return Rgb{p[0], p[1], p[2], p[3]};
    }
}

// The pixel stream, unpacked: width * height pixels of the file's size in stored order. Returns
// the number of pixels the data held; the rest stay zero.
size_t unpackPixels(ByteReader& in, const TgaHeader& h, std::vector<uint8_t>& out) {
    const uint32_t bytes = h.pixelBytes();
    // `out` must already hold this many pixels, zeroed, because neither branch resizes it.
    const size_t total = size_t(h.width) * h.height;
    if (!h.rle()) {
        // Only whole pixels count; a partial pixel at the end of the data is dropped.
        const size_t have = std::min(total, in.remaining() / bytes);
        in.read(out.data(), have * bytes);
        return have;
    }
    size_t done = 0;
    while (done < total) {
        uint8_t packet;
        if (!in.u8(packet)) break;
        // The low seven bits hold the count less one: 0x83 is a run of four pixels, 0x03 announces
        // four literal ones. Clipping to what is left keeps an overlong packet from writing past
        // `out`. Packets may cross row ends, since rows play no part here.
        const size_t count = std::min<size_t>((packet & 0x7f) + 1u, total - done);
        uint8_t* at = out.data() + done * bytes;
        if (packet & 0x80) {
            if (!in.read(at, bytes)) break;
            for (size_t i = 1; i < count; ++i) std::memcpy(at + i * bytes, at, bytes);
        } else {
            const size_t have = std::min(count, in.remaining() / bytes);
            in.read(at, have * bytes);
            // `done` has not been advanced for this packet yet, so the pixels that did arrive are
            // added here.
            if (have < count) return done + have;
        }
        done += count;
    }
    return done;
}

bool readColourMap(ByteReader& in, const TgaHeader& h, std::vector<Rgb>& map) {
    if (h.mapType != 1) return true;
    const uint32_t bytes = (h.mapEntryBits + 7) / 8u;
    // Pixel values index the map from zero, so the slots below mapFirst exist and stay zero: with
    // mapFirst 16 and mapLength 4 there are 20 slots, and the file fills 16 to 19.
    map.resize(size_t(h.mapFirst) + h.mapLength);
    for (size_t i = h.mapFirst; i < map.size(); ++i) {
        uint8_t entry[4] = {};
        if (!in.read(entry, bytes)) return false;
        map[i] = colourOf(entry, bytes);
    }
    return true;
}

bool decodeTga(const uint8_t* data, size_t size, Image& image) {
    TgaHeader h;
    const char* error = nullptr;
    if (!parseHeader(data, size, h, error)) return image.fail(error);
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    ByteReader in(data, size);
    std::vector<Rgb> map;
    // A file cut short after its header shows black where its map or pixels are missing.
    const bool wholeMap = in.seek(18) && in.skip(h.idLength) && readColourMap(in, h, map);
    if (!image.create(h.width, h.height, h.kitBpp(), kTypeTga)) return false;
    if (h.hasAlpha() && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    if (h.baseType() == kMapped) {
        // All 256 palette slots are set because any byte can occur as an index; slots the map does
        // not reach get the default colour.
        for (uint32_t i = 0; i < 256; ++i) image.setPaletteColor(i, i < map.size() ? rgb(map[i].red, map[i].green, map[i].blue) : Rgb{});
    } else if (h.baseType() == kGrey) {
        image.setGreyPalette();
    }

    std::vector<uint8_t> pixels;
    try {
        // The zero fill is what pixels missing from a short file end up showing.
        pixels.assign(size_t(h.width) * h.height * h.pixelBytes(), 0);
    } catch (...) {
        image.destroy();
        return image.fail("Image::Create can't allocate memory");
    }
    const size_t got = unpackPixels(in, h, pixels);
    const uint32_t bytes = h.pixelBytes();
    uint8_t* alpha = image.alphaPlane();
    for (uint32_t r = 0; r < h.height; ++r) {
        if (stopped(image, r, h.height)) return image.fail("TGA: loading stopped");
        // Kit rows count from the bottom, so in a top-down file of 100 rows stored row 0 goes to
        // kit row 99.
        const uint32_t kitRow = h.topDown() ? h.height - 1 - r : r;
        uint8_t* out = image.row(kitRow);
        uint8_t* alphaRow = alpha ? alpha + size_t(kitRow) * h.width : nullptr;
        const uint8_t* src = pixels.data() + size_t(r) * h.width * bytes;
        for (uint32_t i = 0; i < h.width; ++i, src += bytes) {
            const uint32_t x = h.rightToLeft() ? h.width - 1 - i : i;
            // Mapped and grey pixels need no colour conversion, the palette does that. An alpha
            // row exists here only for 16-bit grey, so src[1] is still inside the pixel.
            if (h.baseType() != kTrue) {
                out[x] = src[0];
                if (alphaRow) alphaRow[x] = src[1];
                continue;
            }
            const Rgb c = colourOf(src, bytes);
            out[size_t(x) * 3] = c.blue;
            out[size_t(x) * 3 + 1] = c.green;
            out[size_t(x) * 3 + 2] = c.red;
            if (alphaRow) alphaRow[x] = c.reserved;
        }
    }
    // Alpha that the descriptor does not announce and that would hide every pixel is not alpha.
    if (alpha && h.alphaBits() == 0 && std::all_of(alpha, alpha + size_t(h.width) * h.height, [](uint8_t a) { return a == 0; }))
        image.alphaDelete();
    // A short file still counts as loaded: the image is kept and marked, not refused.
    if (!wholeMap || got < size_t(h.width) * h.height) keepDamaged(image, "TGA: file is truncated");
    return finishSingleFrame(image);
}

bool encodeTga(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("TGA: no image");
    const uint32_t width = image.width(), height = image.height();
    if (width > 65535 || height > 65535) return image.fail("TGA: image too large for the format");
    const uint32_t bpp = image.bpp();
    // Grey without a map is written only for 8-bit images whose palette is a plain ramp; any other
    // indexed image keeps its palette as a colour map.
    const bool indexed = bpp <= 8, grey = indexed && image.isGrey() && image.hasGreyRamp() && bpp == 8;
    const bool alpha = !indexed && image.hasAlpha();
    const uint8_t depth = indexed ? 8 : alpha ? 32 : 24;
    const uint8_t type = grey ? kGrey : indexed ? kMapped : kTrue;
    const uint16_t mapLength = type == kMapped ? uint16_t(image.numColors()) : 0;
    // Multi-byte fields are little-endian: 256 colours give the bytes 0 and 1. The descriptor's
    // origin bits stay clear, which means bottom-up and left to right, the order in which the rows
    // are written below.
    uint8_t header[18] = {0, uint8_t(type == kMapped), type, 0, 0, uint8_t(mapLength), uint8_t(mapLength >> 8),
                          uint8_t(type == kMapped ? 24 : 0), 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                          uint8_t(height), uint8_t(height >> 8), depth, uint8_t(alpha ? 8 : 0)};
    bool ok = out.write(header, sizeof header);
    for (uint32_t i = 0; i < mapLength && ok; ++i) {
        const Rgb c = image.paletteColor(i);
        const uint8_t entry[3] = {c.blue, c.green, c.red};
        ok = out.write(entry, 3);
    }
    std::vector<uint8_t> row(size_t(width) * depth / 8);
    const uint8_t* plane = image.alphaPlane();
    // Rows bottom-up, as the kit keeps them.
    for (uint32_t y = 0; y < height && ok; ++y) {
        if (stopped(image, y, height)) return image.fail("TGA: saving stopped");
        const uint8_t* src = image.row(y);
        if (indexed) {
            for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(indexAt(src, bpp, x));
        } else if (!alpha) {
            // Kit pixels are already blue, green, red. row.size() is width * 3, so any padding at
            // the end of the kit row is left out of the file.
            std::memcpy(row.data(), src, row.size());
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(&row[size_t(x) * 4], src + size_t(x) * 3, 3);
                row[size_t(x) * 4 + 3] = plane[size_t(y) * width + x];
            }
        }
        ok = out.write(row.data(), row.size());
    }
    // The version 2 footer, without extension or developer areas.
    const uint8_t none[8] = {};
    // The eight zeros are the two four-byte offsets of the absent areas; with the signature the
    // footer comes to 26 bytes.
    ok = ok && out.write(none, 8) && out.write(kFooter, sizeof kFooter);
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kTgaDeclaration = {
    .type = kTypeTga,
    .rowOrder = 8,
    .rowName = "TGA files",
    .patterns = "*.tga",
    .suffixes = "tga",
    .supportedOrder = 7,
    .supportedPatterns = "*.tga",
    .opens = true,
    .saves = true,
};

class TgaCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeTga; }
    const FormatDeclaration& declaration() const override { return kTgaDeclaration; }
    const char* name() const override { return "TGA"; }
    // The format has no signature: a header that makes sense is all there is.
    bool detect(const uint8_t* data, size_t size) const override {
        TgaHeader h;
        const char* error = nullptr;
        return parseHeader(data, size, h, error);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        TgaHeader h;
        const char* error = nullptr;
        if (!parseHeader(data, size, h, error)) return false;
        out = HeaderInfo{h.width, h.height, h.kitBpp(), 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeTga(data, size, image); }
    bool encode(Image& image, ByteSink& out) const override { return encodeTga(image, out); }
};

}  // namespace

// The function-local static is built on the first call and lives until the program ends, so the
// registry can keep its address.
const Codec& tgaCodec() {
    static const TgaCodec codec;
    return codec;
}

}  // namespace kit
