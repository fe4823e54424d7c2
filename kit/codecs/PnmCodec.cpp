// PLACEHOLDER: replaced by the real codec in this session.
#include "kit/codecs/Formats.h"

namespace kit {
namespace {
class PnmCodec final : public Codec {
public:
    uint32_t type() const override { return kTypePnm; }
    const char* name() const override { return "PNM"; }
    bool detect(const uint8_t*, size_t) const override { return false; }
    bool readHeader(const uint8_t*, size_t, HeaderInfo&) const override { return false; }
    bool decode(const uint8_t*, size_t, Image& image) const override { return image.fail("PNM decoder not built yet"); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("PNM encoder not built yet"); }
};
}  // namespace
const Codec& pnmCodec() {
    static const PnmCodec codec;
    return codec;
}
}  // namespace kit
