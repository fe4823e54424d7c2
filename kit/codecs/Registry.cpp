#include "kit/codecs/Codec.h"
#include "kit/codecs/Formats.h"

namespace kit {

const std::vector<const Codec*>& allCodecs() {
    // Formats with a strong signature first, loose ones (PNM's two letters) last.
    static const std::vector<const Codec*> codecs = {
        &pngCodec(), &jpegCodec(), &gifCodec(), &bmpCodec(), &tiffCodec(), &pnmCodec(),
    };
    return codecs;
}

const Codec* findCodec(uint32_t type) {
    for (const Codec* codec : allCodecs())
        if (codec->type() == type) return codec;
    return nullptr;
}

}  // namespace kit
