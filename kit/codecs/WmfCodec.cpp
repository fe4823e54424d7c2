// Windows metafile (WMF), rendered by libwmf into a true-colour picture at 96 dpi on white: a
// placeable file at the size its header gives, others at the extent their records draw. Read only.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/codecs/Formats.h"

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
}

namespace kit {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kOutputDpi = 96.0;
constexpr uint32_t kMaxSide = 16384;


// The standard header that follows the placeable one, if any: type 1 or 2, nine words, a known
// version.
bool isStandardHeader(const uint8_t* p, size_t size) {
    if (size < 18) return false;
    const uint16_t type = le16(p), words = le16(p + 2), version = le16(p + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x300 || version == 0x100);
}

bool looksLikeWmf(const uint8_t* data, size_t size) {
    if (size >= 22 && le32(data) == kPlaceableKey) return isStandardHeader(data + 22, size - 22);
    return isStandardHeader(data, size);
}

// libwmf hands its picture over and keeps no way to free it: one block of pixels behind the
// row table, the table, and the image record.
struct GdImageDeleter {
    void operator()(gdImagePtr image) const {
        if (image->tpixels) std::free(image->tpixels[0]);
        std::free(image->tpixels);
        std::free(image->polyInts);
        std::free(image->style);
        std::free(image);
    }
};

struct ApiDeleter {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using Api = std::unique_ptr<wmfAPI, ApiDeleter>;

// Opens the file in libwmf and scans its records for the picture's box and display size.
struct Scanned {
    Api api;
    wmfD_Rect box{};
    unsigned int width = 0, height = 0;
};

bool scan(const uint8_t* data, size_t size, Scanned& out) {
    if (!looksLikeWmf(data, size) || size > size_t(INT32_MAX)) return false;
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api) wmf_api_destroy(api);
        return false;
    }
    out.api.reset(api);
    // libwmf reads the buffer without changing it; its interface is not const.
    if (wmf_mem_open(api, const_cast<uint8_t*>(data), long(size)) != wmf_E_None) return false;
    if (wmf_scan(api, 0, &out.box) != wmf_E_None) return false;
    if (wmf_display_size(api, &out.width, &out.height, kOutputDpi, kOutputDpi) != wmf_E_None) return false;
    // libwmf's box is what the records draw, in points; a placeable file's picture is its
    // header's box, in its own units an inch.
    if (le32(data) == kPlaceableKey) {
        const auto word = [&](size_t at) { return double(int16_t(le16(data + at))); };
        const double inch = le16(data + 14);
        if (inch > 0) {
            out.box.TL.x = float(word(6) * 72 / inch);
            out.box.TL.y = float(word(8) * 72 / inch);
            out.box.BR.x = float(word(10) * 72 / inch);
            out.box.BR.y = float(word(12) * 72 / inch);
        }
    }
    return out.width >= 1 && out.height >= 1 && out.width <= kMaxSide && out.height <= kMaxSide;
}

bool decodeWmf(const uint8_t* data, size_t size, Image& image) {
    Scanned s;
    if (!scan(data, size, s)) return image.fail("WMF: not a readable Windows metafile");
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    if (!image.create(s.width, s.height, 24, kTypeWmf)) return false;
    wmf_gd_t* device = WMF_GD_GetData(s.api.get());
    device->type = wmf_gd_image;
    device->bbox = s.box;
    device->width = s.width;
    device->height = s.height;
    const wmf_error_t played = wmf_play(s.api.get(), 0, &s.box);
    const std::unique_ptr<gdImage, GdImageDeleter> picture(static_cast<gdImagePtr>(device->gd_image));
    const int* pixels = picture ? wmf_gd_image_pixels(picture.get()) : nullptr;
    if (!pixels) return image.fail("WMF: the metafile could not be drawn");
    // gd's true colour: 7 bits of transparency above red, green, blue; drawn over white.
    for (uint32_t y = 0; y < s.height; ++y) {
        uint8_t* row = image.row(s.height - 1 - y);
        const int* src = pixels + size_t(y) * s.width;
        for (uint32_t x = 0; x < s.width; ++x) {
            const uint32_t p = uint32_t(src[x]);
            const uint32_t clear = std::min<uint32_t>((p >> 24) & 0x7F, 127);
            auto over = [clear](uint32_t c) { return uint8_t((c * (127 - clear) + 255 * clear + 63) / 127); };
            row[3 * x] = over(p & 0xFF);
            row[3 * x + 1] = over((p >> 8) & 0xFF);
            row[3 * x + 2] = over((p >> 16) & 0xFF);
        }
    }
    image.setXDpi(int32_t(kOutputDpi));
    image.setYDpi(int32_t(kOutputDpi));
    if (played != wmf_E_None) return keepDamaged(image, "WMF: damaged record") && finishSingleFrame(image);
    return finishSingleFrame(image);
}

class WmfCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeWmf; }
    const FormatDeclaration& declaration() const override { return metafileDeclaration(); }
    const char* name() const override { return "WMF"; }
    bool detect(const uint8_t* data, size_t size) const override { return looksLikeWmf(data, size); }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        Scanned s;
        if (!scan(data, size, s)) return false;
        out = HeaderInfo{s.width, s.height, 24, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeWmf(data, size, image); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("Save WMF not supported"); }
};

}  // namespace

const Codec& wmfCodec() {
    static const WmfCodec codec;
    return codec;
}

}  // namespace kit
