// JBIG (bi-level, and grey in several bit planes) through JBIG-KIT. The format has no row in
// the file-type table: files are found by their contents. Writing gives one bit plane, black
// where the grey level is below half.
#include <cstddef>

extern "C" {  // the header declares no C linkage of its own
#include <jbig.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// The checks below read up to byte 19, so shorter data is refused first.
constexpr size_t kHeaderSize = 20;
// Limits the width in the header check, and both sides in the decoder.
constexpr unsigned long kLargest = 65535;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The fixed header: first and last layer, bit planes, size, stripe height, options. It has no
// signature, so every field must be plausible.
bool plausibleHeader(const uint8_t* data, size_t size, HeaderInfo& out) {
    if (size < kHeaderSize) return false;
    const uint8_t firstLayer = data[0], lastLayer = data[1], planes = data[2];
    const uint32_t width = be32(data + 4), height = be32(data + 8), stripe = be32(data + 12);
    if (firstLayer != 0 || lastLayer > 31 || planes < 1 || planes > 8 || data[3] != 0) return false;
    // The height has no upper limit here; decodeJbig sets one in the decoder.
    if (!width || !height || !stripe || width > kLargest || data[16] > 127 || (data[18] & 0xF0) ||
        (data[19] & 0x80))
        return false;
    out = HeaderInfo{width, height, planes == 1 ? 1u : 8u, 1};
    return true;
}

// Called by the library with successive pieces of the merged picture, which are appended in order.
void collect(unsigned char* start, size_t length, void* target) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(target);
    bytes->insert(bytes->end(), start, start + length);
}

// Ties the library state to a scope, so that each early return in decodeJbig frees it. It must not
// be copied, or the state would be freed twice.
struct Decoder {
    jbg_dec_state state;
    Decoder() { jbg_dec_init(&state); }
    ~Decoder() { jbg_dec_free(&state); }
};

bool decodeJbig(const uint8_t* data, size_t size, Image& image) {
    HeaderInfo header;
    if (!plausibleHeader(data, size, header)) return image.fail("JBIG: not a JBIG file");
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    Decoder decoder;
    jbg_dec_maxsize(&decoder.state, kLargest, kLargest);
    size_t used = 0;
    const int result = jbg_dec_in(&decoder.state, const_cast<unsigned char*>(data), size, &used);
    // The library asks for more input, but it was given the whole file, so the end is missing.
    if (result == JBG_EAGAIN) return image.fail("JBIG: file is truncated");
    if (result != JBG_EOK && result != JBG_EOK_INTR) return image.fail("JBIG: image data is damaged");
    // The size comes from the decoder and not from the header, because decoding may stop at a
    // lower resolution layer when the size limit is reached.
    const uint32_t width = uint32_t(jbg_dec_getwidth(&decoder.state)),
                   height = uint32_t(jbg_dec_getheight(&decoder.state));
    const int planes = data[2];
    if (!image.create(width, height, planes == 1 ? 1 : 8, kTypeJbg)) return false;
    // The library packs rows to whole bytes only, 3 for 20 pixels. Image rows may be longer, so
    // they are copied one at a time.
    const size_t rowBytes = (size_t(width) + 7) / 8;
    if (planes == 1) {
        const unsigned char* bits = jbg_dec_getimage(&decoder.state, 0);
        if (!bits) return image.fail("JBIG: image data is damaged");
        image.setPaletteColor(0, rgb(255, 255, 255));  // a set bit is black
        image.setPaletteColor(1, rgb(0, 0, 0));
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(image.row(height - 1 - y), bits + y * rowBytes, rowBytes);
        return finishSingleFrame(image);
    }
    // Several planes merge into one grey level a pixel, 0 black.
    std::vector<uint8_t> grey;
    jbg_dec_merge_planes(&decoder.state, 1, collect, &grey);
    // Checked before the loop, which reads width times height bytes without further tests.
    if (grey.size() < size_t(width) * height) return image.fail("JBIG: image data is damaged");
    image.setGreyPalette();
    // The highest level for this many planes is stretched to 255, with half of it added for
    // rounding. With 4 planes it is 15, and level 7 gives (1785 + 7) / 15 = 119.
    const uint32_t top = (1u << planes) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = image.row(height - 1 - y);
        const uint8_t* in = grey.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            out[x] = uint8_t((std::min<uint32_t>(in[x], top) * 255 + top / 2) / top);
    }
    return finishSingleFrame(image);
}

// `started` keeps the destructor from freeing a state that jbg_enc_init has not yet filled.
struct Encoder {
    jbg_enc_state state;
    bool started = false;
    ~Encoder() {
        if (started) jbg_enc_free(&state);
    }
};

struct EncodeTarget {
    ByteSink* sink;
    bool ok = true;
};

// The library's callback returns nothing, so a failed write is remembered in the target. Later
// pieces are then skipped, and encodeJbig reports the error.
void writeOut(unsigned char* start, size_t length, void* target) {
    auto* t = static_cast<EncodeTarget*>(target);
    t->ok = t->ok && t->sink->write(start, length);
}

// Reduces each row to grey, packs it into one bit a pixel from the top row down, and hands the
// finished plane to the library.
bool encodeJbig(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("JBIG: no image");
    const uint32_t width = image.width(), height = image.height();
    const size_t rowBytes = (size_t(width) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * height, 0), grey(width);
    const auto greyOfIndex = detail::paletteGreyLevels(image);
    for (uint32_t y = 0; y < height; ++y) {
        detail::readGreyRow(image, height - 1 - y, greyOfIndex, grey.data());
        // Grey 127 sets the bit and becomes black; 128 leaves it 0 and becomes white.
        for (uint32_t x = 0; x < width; ++x) setIndexAt(bits.data() + y * rowBytes, 1, x, grey[x] < 128);
    }
    EncodeTarget target{&out};
    unsigned char* planes[1] = {bits.data()};
    // Declared after the plane and the target, so it is destroyed before them and the pointers it
    // was given stay valid for its whole life.
    Encoder encoder;
    jbg_enc_init(&encoder.state, width, height, 1, planes, writeOut, &target);
    encoder.started = true;
    jbg_enc_out(&encoder.state);
    // Output goes through the callback during jbg_enc_out, so the result is known only now.
    if (!target.ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kJbigDeclaration = {
    .type = kTypeJbg,
    .rowOrder = 0,
    .rowName = "",
    .patterns = "",
    .suffixes = "",
    .supportedOrder = 12,
    .supportedPatterns = "*.jbg",
    .opens = true,
    .saves = true,
};

class JbigCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeJbg; }
    const FormatDeclaration& declaration() const override { return kJbigDeclaration; }
    const char* name() const override { return "JBIG"; }
    // With no signature to look for, a match means only that the first 20 bytes could be a header;
    // other data may pass as well.
    bool detect(const uint8_t* data, size_t size) const override {
        HeaderInfo header;
        return plausibleHeader(data, size, header);
    }
    // The size and depth come from the header alone, so nothing is decoded and damage further on
    // goes unnoticed until decode.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        return plausibleHeader(data, size, out);
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeJbig(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeJbig(image, out); }
};

}  // namespace

const Codec& jbigCodec() {
    static const JbigCodec codec;
    return codec;
}

}  // namespace kit
