// Fuzz target of the PGX reader and writer.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::pgxCodec(), data, size, true);
}
