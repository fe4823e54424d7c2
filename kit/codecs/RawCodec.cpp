// Camera raw files through LibRaw: the sensor data demosaiced with the interpolation of the
// RAW codec option (0 linear, 1 VNG, 2 PPG, 3 AHD), white balance as shot, the camera's
// orientation applied, 8 bits per channel. Raw files cannot be written.
#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "kit/codecs/Formats.h"
#include "kit/codecs/Interleaved.h"

namespace kit {

namespace {

struct RawFree {
    void operator()(libraw_data_t* p) const { libraw_close(p); }
};
using Raw = std::unique_ptr<libraw_data_t, RawFree>;
struct PictureFree {
    void operator()(libraw_processed_image_t* p) const { libraw_dcraw_clear_mem(p); }
};

// Many raw formats are TIFF files; those are raw only when their name says so, and the TIFF
// codec reads them otherwise.
bool isTiff(const uint8_t* data, size_t size) {
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
}

Raw open(const uint8_t* data, size_t size) {
    Raw raw(libraw_init(0));
    if (!raw || libraw_open_buffer(raw.get(), const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS)
        return nullptr;
    return raw;
}

bool decodeRaw(const uint8_t* data, size_t size, Image& image) {
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    const Raw raw = open(data, size);
    if (!raw) return image.fail("RAW: not a camera raw file");
    const uint32_t interpolation = image.codecOption(kTypeRaw);
    raw->params.user_qual = int(interpolation <= 3 ? interpolation : 3);
    raw->params.use_camera_wb = 1;
    raw->params.output_bps = 8;
    if (libraw_unpack(raw.get()) != LIBRAW_SUCCESS) return image.fail("RAW: sensor data is damaged");
    image.progress() = 30;
    if (libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS) return image.fail("RAW: sensor data is damaged");
    image.progress() = 80;
    int error = 0;
    const std::unique_ptr<libraw_processed_image_t, PictureFree> picture(
        libraw_dcraw_make_mem_image(raw.get(), &error));
    if (!picture || picture->type != LIBRAW_IMAGE_BITMAP || picture->colors != 3 || picture->bits != 8)
        return image.fail("RAW: sensor data is damaged");
    if (!imageFromInterleaved(picture->data, size_t(picture->width) * 3, picture->width, picture->height, 3,
                              kTypeRaw, image))
        return false;
    return finishSingleFrame(image);
}

constexpr FormatDeclaration kRawDeclaration = {
    .type = kTypeRaw,
    .rowOrder = 18,
    .rowName = "RAW files",
    .patterns =
        "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
    .suffixes = "nef;crw;cr2;dng;arw;erf;3fr;dcr;raw;x3f;mef;raf;mrw;pef;sr2;orf",
    .supportedOrder = 19,
    .supportedPatterns =
        "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
    .opens = true,
    .saves = false,
};

class RawCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeRaw; }
    const FormatDeclaration& declaration() const override { return kRawDeclaration; }
    const char* name() const override { return "RAW"; }
    bool detect(const uint8_t* data, size_t size) const override {
        return !isTiff(data, size) && open(data, size) != nullptr;
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        const Raw raw = open(data, size);
        if (!raw) return false;
        // The size after demosaicing and turning, as the decoded picture has it.
        libraw_adjust_sizes_info_only(raw.get());
        out = HeaderInfo{uint32_t(raw->sizes.iwidth), uint32_t(raw->sizes.iheight), 24, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeRaw(data, size, image);
    }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("Save RAW not supported"); }
};

}  // namespace

const Codec& rawCodec() {
    static const RawCodec codec;
    return codec;
}

}  // namespace kit
