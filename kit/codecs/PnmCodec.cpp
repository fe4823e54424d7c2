// Netpbm bitmaps, grey maps and pixmaps (plain P1-P3 and raw P4-P6) read and written by our own
// code, and arbitrary maps (P7) of grey or colour with or without alpha read. A file may hold
// several images one after another; they are its frames.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/RowCopy.h"
#include "kit/ops/Parallel.h"
#include "kit/codecs/Formats.h"
#include "kit/codecs/RowChunks.h"

namespace kit {
namespace {

inline bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// One image of the stream, as its header describes it.
struct PnmFrame {
    int kind = 0;  // the digit of the magic number
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxval = 1;
    uint32_t depth = 1;  // samples per pixel of a P7 map: grey, grey and alpha, colour, colour and alpha
    size_t dataStart = 0;

    bool plain() const { return kind <= 3; }
    bool bilevel() const { return kind == 1 || kind == 4; }
    uint32_t channels() const { return kind == 7 ? depth : kind == 3 || kind == 6 ? 3 : 1; }
    bool hasAlpha() const { return kind == 7 && (depth == 2 || depth == 4); }
    uint32_t imageBpp() const { return bilevel() ? 1 : channels() >= 3 ? 24 : 8; }
    uint32_t sampleBytes() const { return maxval > 255 ? 2 : 1; }
    // Bytes of a raw raster; saturates rather than overflow.
    uint64_t rawSize() const {
        if (kind == 4) return (uint64_t(width) + 7) / 8 * height;
        const uint64_t samples = uint64_t(width) * height;  // below 2^64 for 32-bit sizes
        const uint64_t perSample = uint64_t(channels()) * sampleBytes();
        return samples > UINT64_MAX / perSample ? UINT64_MAX : samples * perSample;
    }
};

// Reads the text parts of the format: white space, comments and decimal numbers.
class TextCursor {
public:
    TextCursor(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}
    size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ >= size_; }
    uint8_t peek() const { return data_[pos_]; }
    void advance() { ++pos_; }

    // Skips white space and comments ('#' to the end of the line). False when a comment runs to
    // the end of the file.
    bool skipSpace() {
        while (pos_ < size_) {
            const uint8_t c = data_[pos_];
            if (isSpace(c)) {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < size_ && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
                if (pos_ >= size_) return false;
            } else {
                break;
            }
        }
        return true;
    }

    // A decimal number at the cursor; values above `limit` saturate to limit + 1.
    void number(uint64_t limit, uint64_t& value) {
        value = 0;
        while (pos_ < size_ && isDigit(data_[pos_])) {
            value = std::min<uint64_t>(value * 10 + (data_[pos_] - '0'), limit + 1);
            ++pos_;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

// The header of a P7 map after its magic number: "KEY value" lines up to ENDHDR. The tuple type
// is not needed: the depth tells grey, grey and alpha, colour, colour and alpha.
bool parseMapHeader(TextCursor& c, PnmFrame& f, const char*& error) {
    uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    for (;;) {
        if (!c.skipSpace() || c.atEnd()) return (error = "PNM: file is truncated"), false;
        std::string key;
        while (!c.atEnd() && !isSpace(c.peek()) && key.size() < 16) key += char(c.peek()), c.advance();
        if (key == "ENDHDR") break;
        // Other keys (TUPLTYPE) run to the end of their line.
        uint64_t* value = key == "WIDTH"    ? &width
                          : key == "HEIGHT" ? &height
                          : key == "DEPTH"  ? &depth
                          : key == "MAXVAL" ? &maxval
                                            : nullptr;
        while (!c.atEnd() && (c.peek() == ' ' || c.peek() == '\t')) c.advance();
        if (value) {
            if (c.atEnd() || !isDigit(c.peek())) return (error = "PNM: bad header"), false;
            c.number(0xffffffffu, *value);
        }
        while (!c.atEnd() && c.peek() != '\n') c.advance();
    }
    if (c.atEnd() || c.peek() != '\n') return (error = "PNM: file is truncated"), false;
    c.advance();
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return (error = "PNM: bad image size"), false;
    if (maxval == 0 || maxval > 65535) return (error = "PNM: bad maximum value"), false;
    if (depth == 0 || depth > 4) return (error = "PNM: unsupported depth"), false;
    f.width = uint32_t(width), f.height = uint32_t(height), f.maxval = uint32_t(maxval),
    f.depth = uint32_t(depth);
    f.dataStart = c.pos();
    return true;
}

// Parses the header of the image that starts at `pos`.
bool parseHeader(const uint8_t* data, size_t size, size_t pos, PnmFrame& f, const char*& error) {
    if (size < pos + 2 || data[pos] != 'P' || data[pos + 1] < '1' || data[pos + 1] > '7')
        return (error = "PNM: not a PNM file (bad magic)"), false;
    f.kind = data[pos + 1] - '0';
    TextCursor c(data, size, pos + 2);
    if (f.kind == 7) return parseMapHeader(c, f, error);
    if (!c.atEnd() && !isSpace(c.peek()) && c.peek() != '#') return (error = "PNM: bad header"), false;

    uint64_t fields[3] = {0, 0, 1};
    const int count = f.bilevel() ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        if (!c.skipSpace()) return (error = "PNM: header ends inside a comment"), false;
        if (c.atEnd()) return (error = "PNM: file is truncated"), false;
        if (!isDigit(c.peek())) return (error = "PNM: bad header"), false;
        c.number(0xffffffffu, fields[i]);
    }
    if (fields[0] == 0 || fields[1] == 0 || fields[0] > INT32_MAX || fields[1] > INT32_MAX)
        return (error = "PNM: bad image size"), false;
    if (fields[2] == 0 || fields[2] > 65535) return (error = "PNM: bad maximum value"), false;
    f.width = uint32_t(fields[0]);
    f.height = uint32_t(fields[1]);
    f.maxval = uint32_t(fields[2]);
    if (!f.plain()) {
        // Exactly one white-space character separates a raw header from its raster.
        if (c.atEnd()) return (error = "PNM: file is truncated"), false;
        if (!isSpace(c.peek())) return (error = "PNM: bad header"), false;
        c.advance();
    }
    f.dataStart = c.pos();
    return true;
}

// Scale from 0..maxval to 0..255; samples above maxval count as maxval.
std::vector<uint8_t> scaleTable(uint32_t maxval) {
    std::vector<uint8_t> table(maxval > 255 ? 65536 : 256, 255);
    for (uint32_t v = 0; v < maxval && v < table.size(); ++v) table[v] = uint8_t((v * 255u + maxval / 2) / maxval);
    return table;
}

// Reads (or, without an image, only walks) a plain raster; `end` is where it stops.
bool readPlainRaster(const uint8_t* data, size_t size, const PnmFrame& f, Image* image, size_t& end,
                     const char*& error) {
    TextCursor c(data, size, f.dataStart);
    const size_t samplesPerRow = size_t(f.width) * f.channels();
    // The image exists only after its size passed Image::create, so the row buffer is sane then.
    std::vector<uint8_t> table;
    std::vector<uint8_t> samples;
    if (image) {
        if (!f.bilevel()) table = scaleTable(f.maxval);
        samples.resize(samplesPerRow);
    }
    for (uint32_t y = 0; y < f.height; ++y) {
        if (image && stopped(*image, y, f.height)) return (error = "PNM: loading stopped"), false;
        for (size_t i = 0; i < samplesPerRow; ++i) {
            if (!c.skipSpace() || c.atEnd()) return (error = "PNM: file is truncated"), false;
            const uint8_t ch = c.peek();
            if (!isDigit(ch)) return (error = "PNM: bad pixel data"), false;
            uint64_t v;
            if (f.bilevel()) {
                // Plain bitmaps need no separators: every digit is one pixel.
                if (ch > '1') return (error = "PNM: bad pixel data"), false;
                v = ch - '0';
                c.advance();
            } else {
                c.number(65535, v);
                v = std::min<uint64_t>(v, f.maxval);  // the scale table ends at maxval
            }
            if (image) samples[i] = f.bilevel() ? uint8_t(v) : table[v];
        }
        if (!image) continue;
        uint8_t* d = image->row(f.height - 1 - y);
        if (f.kind == 1) {
            for (uint32_t x = 0; x < f.width; ++x) d[x >> 3] |= uint8_t(samples[x] << (7 - (x & 7)));
        } else if (f.kind == 2) {
            std::memcpy(d, samples.data(), f.width);
        } else {
            for (uint32_t x = 0; x < f.width; ++x, d += 3) {
                d[0] = samples[3 * size_t(x) + 2], d[1] = samples[3 * size_t(x) + 1], d[2] = samples[3 * size_t(x)];
            }
        }
    }
    end = c.pos();
    return true;
}

// Row y (from the top) of a P7 map: grey or colour samples, then alpha when it has one.
void readMapRow(const uint8_t* src, const PnmFrame& f, const uint8_t* t, Image& image, uint32_t y) {
    const uint32_t width = f.width, n = f.channels(), bytes = f.sampleBytes();
    const uint8_t* s = src + size_t(width) * n * bytes * y;
    uint8_t* d = image.row(f.height - 1 - y);
    uint8_t* alpha = f.hasAlpha() ? image.alphaPlane() + size_t(f.height - 1 - y) * width : nullptr;
    auto sample = [&](uint32_t i) { return bytes == 1 ? t[s[i]] : t[s[2 * i] << 8 | s[2 * i + 1]]; };
    for (uint32_t x = 0; x < width; ++x, s += size_t(n) * bytes) {
        if (n >= 3)
            d[3 * size_t(x)] = sample(2), d[3 * size_t(x) + 1] = sample(1), d[3 * size_t(x) + 2] = sample(0);
        else
            d[x] = sample(0);
        if (alpha) alpha[x] = sample(n - 1);
    }
}

// Row y (from the top) of a raw raster; `scale` maps samples to 0..255.
void readRawRow(const uint8_t* src, const PnmFrame& f, const uint8_t* scale, Image& image, uint32_t y) {
    if (f.kind == 7) return readMapRow(src, f, scale, image, y);
    const uint32_t width = f.width;
    uint8_t* d = image.row(f.height - 1 - y);
    if (f.kind == 4) {
        const size_t rowBytes = (size_t(width) + 7) / 8;
        std::memcpy(d, src + rowBytes * y, rowBytes);
        if (width & 7) d[rowBytes - 1] &= uint8_t(0xff00 >> (width & 7));  // clear the padding bits
        return;
    }
    const uint8_t* t = scale;
    const size_t rowBytes = size_t(width) * f.channels() * f.sampleBytes();
    const uint8_t* s = src + rowBytes * y;
    if (f.kind == 5) {
        if (f.sampleBytes() == 1)
            for (uint32_t x = 0; x < width; ++x) d[x] = t[s[x]];
        else
            for (uint32_t x = 0; x < width; ++x, s += 2) d[x] = t[s[0] << 8 | s[1]];
    } else if (f.sampleBytes() == 1 && f.maxval == 255) {
        swapRedBlue(d, s, width);
    } else if (f.sampleBytes() == 1) {
        for (uint32_t x = 0; x < width; ++x, s += 3, d += 3) d[0] = t[s[2]], d[1] = t[s[1]], d[2] = t[s[0]];
    } else {
        for (uint32_t x = 0; x < width; ++x, s += 6, d += 3)
            d[0] = t[s[4] << 8 | s[5]], d[1] = t[s[2] << 8 | s[3]], d[2] = t[s[0] << 8 | s[1]];
    }
}

// Where the raster of a frame ends, or false when the file ends first (or the raster is bad).
bool frameEnd(const uint8_t* data, size_t size, const PnmFrame& f, size_t& end) {
    if (f.plain()) {
        const char* ignored = nullptr;
        return readPlainRaster(data, size, f, nullptr, end, ignored);
    }
    if (f.rawSize() > size - f.dataStart) return false;
    end = f.dataStart + size_t(f.rawSize());
    return true;
}

// The frames of the stream: the first always (its errors show when it is decoded), later ones
// while they are complete; anything else after the last image is ignored.
bool scanFrames(const uint8_t* data, size_t size, std::vector<PnmFrame>& frames, const char*& error) {
    PnmFrame f;
    if (!parseHeader(data, size, 0, f, error)) return false;
    frames.push_back(f);
    size_t end;
    while (frameEnd(data, size, f, end)) {
        while (end < size && isSpace(data[end])) ++end;
        const char* ignored = nullptr;
        if (end >= size || !parseHeader(data, size, end, f, ignored)) break;
        size_t nextEnd;
        if (!frameEnd(data, size, f, nextEnd)) break;
        frames.push_back(f);
    }
    return true;
}

bool decodeFrame(const uint8_t* data, size_t size, const PnmFrame& f, Image& image) {
    if (!image.create(f.width, f.height, f.imageBpp(), kTypePnm)) return false;
    if (f.imageBpp() == 8) image.setGreyPalette();
    if (f.hasAlpha() && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    if (f.bilevel()) {
        image.setPaletteColor(0, rgb(255, 255, 255));  // a set bit is black
        image.setPaletteColor(1, rgb(0, 0, 0));
    }
    if (f.plain()) {
        size_t end;
        const char* error = nullptr;
        if (!readPlainRaster(data, size, f, &image, end, error)) return image.fail(error);
    } else {
        if (f.rawSize() > size - f.dataStart) return image.fail("PNM: file is truncated");
        const std::vector<uint8_t> scale = scaleTable(f.maxval);
        // Rows are independent: both cores convert bands of them.
        const uint64_t rowBytes = uint64_t(f.width) * 3;
        if (!forEachRowBand(image, f.height, rowBytes, [&](uint32_t first, uint32_t last) {
                for (uint32_t y = first; y < last; ++y) readRawRow(data + f.dataStart, f, scale.data(), image, y);
            }))
            return image.fail("PNM: loading stopped");
    }
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kPnmDeclaration = {
    .type = kTypePnm,
    .rowOrder = 16,
    .rowName = "PNM files",
    .patterns = "*.pnm;*.pgm;*.ppm",
    .suffixes = "pnm;pgm;ppm;pbm;pam",
    .supportedOrder = 15,
    .supportedPatterns = "*.pnm;*.pgm;*.ppm",
    .opens = true,
    .saves = true,
};

class PnmCodec final : public Codec {
public:
    uint32_t type() const override { return kTypePnm; }
    const FormatDeclaration& declaration() const override { return kPnmDeclaration; }
    const char* name() const override { return "PNM"; }

    bool detect(const uint8_t* data, size_t size) const override {
        return size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7' && isSpace(data[2]);
    }

    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        std::vector<PnmFrame> frames;
        const char* error = nullptr;
        if (!scanFrames(data, size, frames, error)) return false;
        out.width = frames[0].width;
        out.height = frames[0].height;
        out.bpp = frames[0].imageBpp();
        out.frames = int32_t(frames.size());
        return true;
    }

    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        std::vector<PnmFrame> frames;
        const char* error = nullptr;
        if (!scanFrames(data, size, frames, error)) return image.fail(error);
        const int32_t count = int32_t(std::min<size_t>(frames.size(), INT32_MAX));
        const int32_t selected = image.currentFrame();
        if (selected < 0 || selected >= count) return image.fail("Decode: frame index out of range");
        if (!decodeFrame(data, size, frames[size_t(selected)], image)) return false;
        image.info().numFrames = count;
        image.info().frame = selected;
        if (!image.keepAllFrames()) return true;

        std::vector<std::unique_ptr<Image>> all;
        for (int32_t i = 0; i < count; ++i) {
            if (i == selected) {
                all.push_back(std::make_unique<Image>(image));
                continue;
            }
            auto frame = std::make_unique<Image>();
            frame->info().escape.store(image.escape().load());
            if (!decodeFrame(data, size, frames[size_t(i)], *frame)) return image.fail(frame->lastError());
            frame->info().numFrames = count;
            frame->info().frame = i;
            all.push_back(std::move(frame));
        }
        image.frames() = std::move(all);
        return true;
    }

    bool encode(Image& image, ByteSink& out) const override;
};

// Bilevel images with a black and a white entry go to P4, grey palettes to P5, the rest to P6.
bool PnmCodec::encode(Image& image, ByteSink& out) const {
    if (!image.isValid()) return image.fail("PNM: no image to write");
    const uint32_t width = image.width();
    const uint32_t height = image.height();
    const uint32_t bpp = image.bpp();
    const Rgb* palette = image.palette();
    const Rgb black = rgb(0, 0, 0);
    const Rgb white = rgb(255, 255, 255);
    auto colour = [](Rgb c) { return rgb(c.red, c.green, c.blue); };  // without the reserved byte
    const bool bilevel = bpp == 1 && ((colour(palette[0]) == black && colour(palette[1]) == white) ||
                                      (colour(palette[0]) == white && colour(palette[1]) == black));
    const bool grey = !bilevel && bpp <= 8 && image.isGrey();
    const int kind = bilevel ? 4 : grey ? 5 : 6;

    char header[64];
    const int headerSize = kind == 4 ? std::snprintf(header, sizeof header, "P4\n%u %u\n", width, height)
                                     : std::snprintf(header, sizeof header, "P%d\n%u %u\n255\n", kind, width, height);
    bool ok = out.write(header, size_t(headerSize));

    const size_t rowSize = kind == 4 ? (size_t(width) + 7) / 8 : size_t(width) * (kind == 5 ? 1 : 3);
    const bool invertBits = bilevel && colour(palette[0]) == black;  // a PBM set bit is black
    const bool identityGrey = kind == 5 && bpp == 8 && image.numColors() == 256 && image.hasGreyRamp();
    std::array<uint8_t, 256> greyOfIndex{};
    for (uint32_t i = 0; i < image.numColors() && i < 256; ++i) greyOfIndex[i] = palette[i].red;
    ok = ok && writeRowChunks(image, out, height, rowSize, [&](uint32_t y, uint8_t* d) {
        const uint8_t* s = image.row(height - 1 - y);
        if (kind == 4) {
            for (size_t i = 0; i < rowSize; ++i) d[i] = invertBits ? uint8_t(~s[i]) : s[i];
            if (width & 7) d[rowSize - 1] &= uint8_t(0xff00 >> (width & 7));
        } else if (bpp == 24) {
            swapRedBlue(d, s, width);
        } else if (identityGrey) {
            std::memcpy(d, s, width);
        } else if (bpp == 8 && kind == 5) {
            const uint8_t* const level = greyOfIndex.data();  // a local: byte stores could change it
            for (uint32_t x = 0; x < width; ++x) d[x] = level[s[x]];
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const Rgb c = palette[indexAt(s, bpp, x)];
                if (kind == 5) {
                    *d++ = c.red;
                } else {
                    d[0] = c.red, d[1] = c.green, d[2] = c.blue;
                    d += 3;
                }
            }
        }
    });
    if (!ok && image.escaped()) return image.fail("PNM: saving stopped");
    if (!ok) return image.fail("PNM: write error");
    image.progress() = 100;
    return true;
}

}  // namespace

const Codec& pnmCodec() {
    static const PnmCodec codec;
    return codec;
}

}  // namespace kit
