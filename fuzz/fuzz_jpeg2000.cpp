// Fuzz target of the JPEG 2000 reading and writing around OpenJPEG.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::jp2Codec(), data, size, true);
}
