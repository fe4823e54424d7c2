// Fuzz target of the EMF reader (read only: the body stops after the decode).
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::emfCodec(), data, size);
}
