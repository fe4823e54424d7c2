// PLACEHOLDER: replaced by the real codec in this session.
#include "kit/codecs/Formats.h"

namespace kit {
namespace {
class GifCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeGif; }
    const char* name() const override { return "GIF"; }
    bool detect(const uint8_t*, size_t) const override { return false; }
    bool readHeader(const uint8_t*, size_t, HeaderInfo&) const override { return false; }
    bool decode(const uint8_t*, size_t, Image& image) const override { return image.fail("GIF decoder not built yet"); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("GIF encoder not built yet"); }
};
}  // namespace
const Codec& gifCodec() {
    static const GifCodec codec;
    return codec;
}
}  // namespace kit
