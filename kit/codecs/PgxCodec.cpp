// PGX, the one-component test format of JPEG 2000, read and written by our own code: a text
// line "PG ML +8 W H" (byte order ML big or LM little endian, sign, bit depth 1 to 32, size),
// then the samples row by row from the top in 1, 2 or 4 bytes. Deep and signed samples are
// reduced to 8-bit grey levels; writing gives 8-bit unsigned samples of the grey level.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// Filled by parseHeader and to be used only after it returns true, since a failed parse can leave
// some fields already changed.
struct PgxHeader {
    bool bigEndian = true, isSigned = false;
    uint32_t depth = 0, width = 0, height = 0;
    size_t pixels = 0;  // where the samples start
    // No depth takes three bytes: 12 bits use 2 and 24 bits use 4.
    uint32_t sampleBytes() const { return depth <= 8 ? 1 : depth <= 16 ? 2 : 4; }
};

// Detection, header reading and decoding all go through this one parser, so they accept the same
// headers. It does not check that any samples follow.
bool parseHeader(const uint8_t* data, size_t size, PgxHeader& h) {
    // The header is one short line.
    const size_t limit = std::min<size_t>(size, 64);
    size_t end = 0;
    while (end < limit && data[end] != '\n') ++end;
    // The newline must be among the first 64 bytes. The size test comes before memcmp so that very
    // short data is not read past its end.
    if (end == limit || size < 6 || std::memcmp(data, "PG", 2) != 0) return false;
    size_t pos = 2;
    auto skipBlanks = [&] {
        while (pos < end && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r')) ++pos;
    };
    // Reads a decimal number after optional blanks. The loop stops as soon as the value passes 32
    // bits, so v cannot wrap; 4294967296 is refused.
    auto number = [&](uint32_t& value) {
        skipBlanks();
        if (pos >= end || !std::isdigit(data[pos])) return false;
        uint64_t v = 0;
        while (pos < end && std::isdigit(data[pos]) && v <= 0xFFFFFFFFu)
            v = v * 10 + uint64_t(data[pos++] - '0');
        value = uint32_t(v);
        return v <= 0xFFFFFFFFu;
    };
    skipBlanks();
    if (pos + 2 > end) return false;
    if (std::memcmp(data + pos, "ML", 2) == 0)
        h.bigEndian = true;
    else if (std::memcmp(data + pos, "LM", 2) == 0)
        h.bigEndian = false;
    else
        return false;
    pos += 2;
    skipBlanks();
    // The sign is optional, and without one the samples count as unsigned.
    if (pos < end && (data[pos] == '+' || data[pos] == '-')) h.isSigned = data[pos++] == '-';
    if (!number(h.depth) || !number(h.width) || !number(h.height)) return false;
    skipBlanks();
    // Text left after the height is refused, though a carriage return before the newline has been
    // skipped as a blank. The depth bounds also protect reduce, where depth 0 would mean division
    // by zero.
    if (pos != end || h.depth < 1 || h.depth > 32 || !h.width || !h.height) return false;
    if (h.width > 65535 || h.height > 65535) return false;
    h.pixels = end + 1;
    return true;
}

// One sample reduced to 8 bits: signed samples are moved up by half the range first.
uint8_t reduce(const uint8_t* p, const PgxHeader& h) {
    uint32_t raw = 0;
    const uint32_t n = h.sampleBytes();
    // The most significant byte goes in first: 12 34 (hex) in big endian and 34 12 in little
    // endian both give 0x1234.
    for (uint32_t i = 0; i < n; ++i) raw |= uint32_t(p[h.bigEndian ? i : n - 1 - i]) << (8 * (n - 1 - i));
    const uint64_t range = (uint64_t(1) << h.depth) - 1;
    // Drops bits above the depth, such as sign extension: a 12-bit -1 stored as FFFF becomes FFF.
    uint64_t v = raw & range;
    // With 8 bits, -128 becomes 0, 0 becomes 128 and 127 becomes 255.
    if (h.isSigned) v = (v + (uint64_t(1) << (h.depth - 1))) & range;  // two's complement to offset
    // Scales with rounding to nearest: the 12-bit value 2048 gives 128 and 4095 gives 255.
    return uint8_t((v * 255 + range / 2) / range);
}

bool decodePgx(const uint8_t* data, size_t size, Image& image) {
    PgxHeader h;
    if (!parseHeader(data, size, h)) return image.fail("PGX: not a PGX file");
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    if (!image.create(h.width, h.height, 8, kTypePgx)) return false;
    image.setGreyPalette();
    const size_t rowBytes = size_t(h.width) * h.sampleBytes();
    for (uint32_t y = 0; y < h.height; ++y) {
        if (stopped(image, y, h.height)) return image.fail("PGX: loading stopped");
        // The whole row must be present before any of it is read, so a partial last row is not
        // decoded. The frame is finished only if keepDamaged returns true.
        if (h.pixels + (size_t(y) + 1) * rowBytes > size)
            return keepDamaged(image, "PGX: file is truncated") && finishSingleFrame(image);
        const uint8_t* p = data + h.pixels + size_t(y) * rowBytes;
        // The file's top row goes into the image's highest-numbered row, and encodePgx reverses
        // this.
        uint8_t* out = image.row(h.height - 1 - y);
        // For unsigned 8-bit samples reduce would return the same value, so the row is copied.
        if (h.depth == 8 && !h.isSigned)
            std::memcpy(out, p, h.width);
        else
            for (uint32_t x = 0; x < h.width; ++x) out[x] = reduce(p + size_t(x) * h.sampleBytes(), h);
    }
    return finishSingleFrame(image);
}

bool encodePgx(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("PGX: no image");
    const uint32_t width = image.width(), height = image.height();
    char header[64];
    const int n = std::snprintf(header, sizeof header, "PG ML +8 %u %u\n", width, height);
    bool ok = out.write(header, size_t(n));
    const auto greyOfIndex = detail::paletteGreyLevels(image);
    std::vector<uint8_t> row(width);
    // A failed write, of the header or a row, ends the loop and is reported after it.
    for (uint32_t y = 0; y < height && ok; ++y) {
        // Stopping here leaves the header and earlier rows already written to the sink.
        if (stopped(image, y, height)) return image.fail("PGX: saving stopped");
        detail::readGreyRow(image, height - 1 - y, greyOfIndex, row.data());
        ok = out.write(row.data(), row.size());
    }
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kPgxDeclaration = {
    .type = kTypePgx,
    .rowOrder = 14,
    .rowName = "PGX files",
    .patterns = "*.pgx",
    .suffixes = "pgx",
    .supportedOrder = 14,
    .supportedPatterns = "*.pgx",
    .opens = true,
    .saves = true,
};

class PgxCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypePgx; }
    const FormatDeclaration& declaration() const override { return kPgxDeclaration; }
    const char* name() const override { return "PGX"; }
    bool detect(const uint8_t* data, size_t size) const override {
        PgxHeader h;
        return parseHeader(data, size, h);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        PgxHeader h;
        if (!parseHeader(data, size, h)) return false;
        // Reports 8 bits whatever the file's depth, matching the image decodePgx creates.
        out = HeaderInfo{h.width, h.height, 8, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodePgx(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodePgx(image, out); }
};

}  // namespace

// The codec has no data of its own, so one shared instance, built on the first call, serves every
// caller.
const Codec& pgxCodec() {
    static const PgxCodec codec;
    return codec;
}

}  // namespace kit
