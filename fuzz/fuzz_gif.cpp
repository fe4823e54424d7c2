// Fuzz target of the GIF reader: giflib's decoder, our own for wide code sizes, the frame
// composition, and the writer on what was read.
#include "fuzz/CodecFuzz.h"
#include "kit/codecs/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzCodec(kit::gifCodec(), data, size);
}
