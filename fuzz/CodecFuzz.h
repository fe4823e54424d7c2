// The body every codec's fuzz target shares: read the header, decode every frame, and when that
// works write the selected image again and read the result back, which must give a picture of
// the same size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Codec.h"

// `writesEverything`: the format holds every picture the reader gives, so writing must work.
inline int fuzzCodec(const kit::Codec& codec, const uint8_t* data, size_t size, bool writesEverything = false) {
    kit::HeaderInfo header;
    const bool headerOk = codec.readHeader(data, size, header);
    // Huge declared sizes are refused by Image::create (the tests cover that); allocating and
    // freeing them under the sanitizer only slows the fuzzer down.
    if (headerOk && uint64_t(header.width) * header.height > (1u << 20)) return 0;

    kit::Image image;
    image.setKeepAllFrames(true);
    if (!codec.decode(data, size, image) || !image.isValid()) return 0;
    if (!headerOk || header.frames != image.numFrames() || image.frames().size() != size_t(image.numFrames()))
        std::abort();
    if (uint64_t(image.width()) * image.height() > (1u << 20) || !codec.canEncode()) return 0;

    std::vector<uint8_t> encoded;
    kit::MemorySink sink(encoded);
    if (!codec.encode(image, sink)) {
        if (writesEverything) std::abort();
        return 0;
    }
    kit::Image again;
    if (!codec.decode(encoded.data(), encoded.size(), again)) std::abort();
    if (again.width() != image.width() || again.height() != image.height()) std::abort();
    return 0;
}
