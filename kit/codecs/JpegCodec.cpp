// PLACEHOLDER: replaced by the real codec in this session.
#include "kit/codecs/Formats.h"

namespace kit {
namespace {
class JpegCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeJpg; }
    const char* name() const override { return "JPG"; }
    bool detect(const uint8_t*, size_t) const override { return false; }
    bool readHeader(const uint8_t*, size_t, HeaderInfo&) const override { return false; }
    bool decode(const uint8_t*, size_t, Image& image) const override { return image.fail("JPG decoder not built yet"); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("JPG encoder not built yet"); }
};
}  // namespace
const Codec& jpegCodec() {
    static const JpegCodec codec;
    return codec;
}
}  // namespace kit
