// Fuzz target of the Sun raster reader and writer.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::rasCodec(), data, size, true);
}
