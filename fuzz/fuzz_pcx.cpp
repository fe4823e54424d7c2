// Fuzz target of the PCX reader and writer. Lines of more than 32768 pixels may not fit the
// header's 16-bit line size when written with 8 bits a pixel, so only narrower pictures must write.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::HeaderInfo header;
    const bool narrow = kit::pcxCodec().readHeader(data, size, header) && header.width <= 32768;
    return fuzzCodec(kit::pcxCodec(), data, size, narrow);
}
