// One interface for every file format: detect from contents, read the header cheaply,
// decode, encode. Each format lives in its own file and registers itself in Registry.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/Image.h"

namespace kit {

// Where an encoder writes. A sink remembers the first failure.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, size_t size) = 0;
    bool put8(uint8_t v) { return write(&v, 1); }
    bool put16le(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return write(b, 2);
    }
    bool put32le(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return write(b, 4);
    }
};

class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
    bool write(const void* data, size_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
        return true;
    }

private:
    std::vector<uint8_t>& out_;
};

// A format's place in the program's file-type table, declared by its codec. The table, the
// extension lookup and the status-bar names are derived from these (kit/codecs/FileTypes.h).
struct FormatDeclaration {
    uint32_t type;                  // the kit's file-type code
    int rowOrder;                   // position of the format's row in the table; 0 for no row
    const char* rowName;            // "BMP files"
    const char* patterns;           // the row's dialog patterns, "*.jpg;*.jpeg"
    const char* suffixes;           // extension keys of the lookup (first three characters), "jpg;jpe;jfi"
    int supportedOrder;             // position of its patterns in "Supported files"; 0 for none
    const char* supportedPatterns;  // what it adds to "Supported files"
    bool opens;
    bool saves;
};

// What a cheap header read tells.
struct HeaderInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    int32_t frames = 1;
};

class Codec {
public:
    virtual ~Codec() = default;
    virtual uint32_t type() const = 0;
    // The format's row of the file-type table.
    virtual const FormatDeclaration& declaration() const = 0;
    // Short name used in messages, e.g. "PNG".
    virtual const char* name() const = 0;
    // True when the first bytes look like this format.
    virtual bool detect(const uint8_t* data, size_t size) const = 0;
    // Size, depth and frame count without decoding pixels.
    virtual bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const = 0;
    // Decodes frame image.currentFrame() (all frames too when image.keepAllFrames()). The image
    // arrives empty with its request fields set; on failure the reason is in image.lastError().
    virtual bool decode(const uint8_t* data, size_t size, Image& image) const = 0;
    virtual bool canEncode() const { return true; }
    // Writes the image with the options of its record; on failure the reason is in lastError().
    virtual bool encode(Image& image, ByteSink& out) const = 0;
};

// Ends the decode of a single-image file: one frame, the first, progress at 100, and the
// frames table holding a copy when every frame is to be kept.
inline bool finishSingleFrame(Image& image) {
    image.info().numFrames = 1;
    image.info().frame = 0;
    image.progress() = 100;
    if (!image.keepAllFrames()) return true;
    auto copy = std::make_unique<Image>(image);
    if (!copy->isValid()) return image.fail("Image::Create can't allocate memory");
    image.frames().clear();
    image.frames().push_back(std::move(copy));
    return true;
}

// Every 64 rows of a reading or writing loop: raises the progress and tells whether the caller
// asked to stop.
inline bool stopped(Image& image, uint32_t row, uint32_t height) {
    if ((row & 63) != 0) return false;
    image.progress() = int32_t(uint64_t(row) * 100 / height);
    return image.escaped();
}

// Ends the decode of a damaged file after its header: what was decoded stays, the rest of the
// picture keeps its fill, and the reason becomes the image's load warning.
inline bool keepDamaged(Image& image, const char* reason) {
    image.setLoadWarning(std::string(reason) + " (the rest of the image is missing)");
    image.clearLastError();
    image.progress() = 100;
    return true;
}

// The codec of a file type, or null.
const Codec* findCodec(uint32_t type);
// Every codec, in the order content detection tries them.
const std::vector<const Codec*>& allCodecs();
// The declarations of every format: the codecs' and those of formats still without a codec.
const std::vector<FormatDeclaration>& allDeclarations();

// Little helpers for readers of our own: bounds-checked little- and big-endian reads.
// Little-endian numbers at a place the caller has checked is inside the data.
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool seek(size_t pos) {
        if (pos > size_) return false;
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) { return n <= remaining() ? (pos_ += n, true) : false; }
    bool read(void* out, size_t n) {
        if (n > remaining()) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool u8(uint8_t& v) { return read(&v, 1); }
    bool u16le(uint16_t& v) {
        uint8_t b[2];
        if (!read(b, 2)) return false;
        v = uint16_t(b[0] | b[1] << 8);
        return true;
    }
    bool u32le(uint32_t& v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool i32le(int32_t& v) {
        uint32_t u;
        if (!u32le(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    const uint8_t* here() const { return data_ + pos_; }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace kit
