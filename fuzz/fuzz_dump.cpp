// Reads arbitrary bytes as an image dump. What is accepted must write back, and what is written
// must read back to the very same dump.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/ImageDump.h"

namespace {

std::vector<uint8_t> dumpOf(const kit::Image& image) {
    std::vector<uint8_t> bytes(kit::imageDumpSize(image));
    if (bytes.empty() || kit::writeImageDump(image, bytes.data(), bytes.size()) != bytes.size()) std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::Image image;
    const size_t used = kit::readImageDump(data, size, image);
    if (used == 0) {
        if (image.lastError()[0] == 0) std::abort();  // a refusal always says why
        return 0;
    }
    if (used > size || !image.isValid()) std::abort();
    const std::vector<uint8_t> first = dumpOf(image);
    kit::Image again;
    if (kit::readImageDump(first.data(), first.size(), again) != first.size()) std::abort();
    if (dumpOf(again) != first) std::abort();
    return 0;
}
