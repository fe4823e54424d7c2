// Fuzz target of the kernel and palette files: any bytes either load or are refused, and a
// loaded palette keeps its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/formats/KernelFile.h"
#include "kit/formats/PaletteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::Kernel kernel;
    if (kit::decodeKernel(data, size, kernel) && kit::encodeKernel(kernel).size() != kit::kKernelFileSize) std::abort();
    for (size_t count : {size_t(2), size_t(16), size_t(256)}) {
        std::vector<kit::Rgb> palette(count);
        kit::loadPalette(data, size, palette);
        if (palette.size() != count) std::abort();
    }
    return 0;
}
