// PLACEHOLDER: replaced by the real codec in this session.
#include "kit/codecs/Formats.h"

namespace kit {
namespace {
class TiffCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeTif; }
    const char* name() const override { return "TIF"; }
    bool detect(const uint8_t*, size_t) const override { return false; }
    bool readHeader(const uint8_t*, size_t, HeaderInfo&) const override { return false; }
    bool decode(const uint8_t*, size_t, Image& image) const override { return image.fail("TIF decoder not built yet"); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("TIF encoder not built yet"); }
};
}  // namespace
const Codec& tiffCodec() {
    static const TiffCodec codec;
    return codec;
}
}  // namespace kit
