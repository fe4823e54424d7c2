// Fuzz target of the BMP reader: read the header, decode, and when that works write the image
// again and read the result back, which must give the same picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kit::Codec& codec = kit::bmpCodec();
    kit::HeaderInfo header;
    // Huge declared sizes are refused by Image::create (the tests cover that); allocating and
    // freeing them under the sanitizer only slows the fuzzer down.
    if (codec.readHeader(data, size, header) && uint64_t(header.width) * header.height > (1u << 20)) return 0;

    kit::Image image;
    if (!codec.decode(data, size, image) || !image.isValid()) return 0;
    if (uint64_t(image.width()) * image.height() > (1u << 20)) return 0;

    std::vector<uint8_t> encoded;
    kit::MemorySink sink(encoded);
    if (!codec.encode(image, sink)) std::abort();
    kit::Image again;
    if (!codec.decode(encoded.data(), encoded.size(), again)) std::abort();
    if (again.width() != image.width() || again.height() != image.height()) std::abort();
    // Our own pixel data (not an embedded JPEG or PNG) comes back byte for byte: BMP rows are
    // the kit's rows, and so are palette and alpha.
    if (image.type() != kit::kTypeBmp) return 0;
    if (again.bpp() != image.bpp() || std::memcmp(again.bits(), image.bits(), image.imageSize()) != 0) std::abort();
    for (uint32_t i = 0; i < image.numColors(); ++i)
        if (!(again.paletteColor(i) == image.paletteColor(i))) std::abort();
    if (again.hasAlpha() != image.hasAlpha()) std::abort();
    if (image.hasAlpha() && std::memcmp(again.alphaPlane(), image.alphaPlane(), size_t(image.width()) * image.height()))
        std::abort();
    return 0;
}
