// Wireless bitmap (WBMP type 0), read and written by our own code: a few variable-length
// numbers, then rows of one bit per pixel from the top, 1 for white. Writing makes any picture
// black and white by its grey levels.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// A variable-length number: seven bits a byte, the high bit set on all but the last.
bool readNumber(ByteReader& in, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b;
        if (!in.u8(b)) return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;  // longer than any 32-bit number
}

struct WbmpHeader {
    uint32_t width = 0, height = 0;
    size_t pixels = 0;  // where the rows start
};

bool parseHeader(const uint8_t* data, size_t size, WbmpHeader& h) {
    ByteReader in(data, size);
    uint32_t type = 0;
    uint8_t fixed = 0;
    // Type 0 has no extension headers, so the fixed byte is 0.
    if (!readNumber(in, type) || type != 0 || !in.u8(fixed) || fixed != 0) return false;
    if (!readNumber(in, h.width) || !readNumber(in, h.height) || !h.width || !h.height) return false;
    if (h.width > 65535 || h.height > 65535) return false;
    h.pixels = in.pos();
    return true;
}

bool decodeWbmp(const uint8_t* data, size_t size, Image& image) {
    WbmpHeader h;
    if (!parseHeader(data, size, h)) return image.fail("WBMP: not a WBMP file");
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    if (!image.create(h.width, h.height, 1, kTypeWbmp)) return false;
    image.setPaletteColor(0, rgb(0, 0, 0));
    image.setPaletteColor(1, rgb(255, 255, 255));
    const size_t rowBytes = (size_t(h.width) + 7) / 8;
    const size_t available = size - h.pixels;
    for (uint32_t y = 0; y < h.height; ++y) {
        if (stopped(image, y, h.height)) return image.fail("WBMP: loading stopped");
        if ((size_t(y) + 1) * rowBytes > available)
            return keepDamaged(image, "WBMP: file is truncated") && finishSingleFrame(image);
        std::memcpy(image.row(h.height - 1 - y), data + h.pixels + size_t(y) * rowBytes, rowBytes);
    }
    return finishSingleFrame(image);
}

bool putNumber(ByteSink& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    bool ok = true;
    for (int i = n - 1; i >= 0; --i) ok = ok && out.put8(uint8_t(bytes[i] | (i ? 0x80 : 0)));
    return ok;
}

bool encodeWbmp(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("WBMP: no image");
    const uint32_t width = image.width(), height = image.height();
    if (width > 65535 || height > 65535) return image.fail("WBMP: image too large for the format");
    bool ok = out.put8(0) && out.put8(0) && putNumber(out, width) && putNumber(out, height);
    const auto greyOfIndex = detail::paletteGreyLevels(image);
    std::vector<uint8_t> grey(width), row((size_t(width) + 7) / 8);
    for (uint32_t y = 0; y < height && ok; ++y) {
        if (stopped(image, y, height)) return image.fail("WBMP: saving stopped");
        detail::readGreyRow(image, height - 1 - y, greyOfIndex, grey.data());
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < width; ++x) setIndexAt(row.data(), 1, x, grey[x] >= 128);
        ok = out.write(row.data(), row.size());
    }
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kWbmpDeclaration = {
    .type = kTypeWbmp,
    .rowOrder = 10,
    .rowName = "WBMP files",
    .patterns = "*.wbmp",
    .suffixes = "wbm",
    .supportedOrder = 9,
    .supportedPatterns = "*.wbmp",
    .opens = true,
    .saves = true,
};

class WbmpCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeWbmp; }
    const FormatDeclaration& declaration() const override { return kWbmpDeclaration; }
    const char* name() const override { return "WBMP"; }
    // The header has no signature: a plausible header and exactly the bytes its rows take.
    bool detect(const uint8_t* data, size_t size) const override {
        WbmpHeader h;
        return parseHeader(data, size, h) && size - h.pixels == (size_t(h.width) + 7) / 8 * h.height;
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        WbmpHeader h;
        if (!parseHeader(data, size, h)) return false;
        out = HeaderInfo{h.width, h.height, 1, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeWbmp(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeWbmp(image, out); }
};

}  // namespace

const Codec& wbmpCodec() {
    static const WbmpCodec codec;
    return codec;
}

}  // namespace kit
