// Fuzz target of the PNM reader and writer.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::pnmCodec(), data, size, true);
}
