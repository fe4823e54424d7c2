// The fixed convolution kernels.
#include "kit/ops/filters/KernelPresets.h"

#include <cstring>

namespace kit {

// Keeps one constant table of convolution kernels and finds entries in it by exact, case-sensitive
// name, handing out views into the table rather than copies.
std::span<const KernelPreset> kernelPresets() {
    // Where the cells add up to the divisor, flat areas keep their level: Sharpen 3x3 gives 15 - 8
    // = 7. Edge and Emboss add up to 0, so a flat area comes out as the bias alone.
    static const KernelPreset presets[] = {
        {"Blur 5x5", 5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 25, 0},
        {"Blur 3x3", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
        {"Soften 5x5", 5, {1, 1, 1, 1, 1, 1, 8, 8, 8, 1, 1, 8, 64, 8, 1, 1, 8, 8, 8, 1, 1, 1, 1, 1, 1}, 144, 0},
        {"Soften 3x3", 3, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0},
        {"Gaussian 5x5", 5, {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}, 52, 0},
        {"Gaussian 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
        {"Sharpen 3x3", 3, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0},
        {"Edge 3x3", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255},
        {"Emboss 3x3", 3, {0, 0, -1, 0, 0, 0, 1, 0, 0}, -1, 127},
    };
    return presets;
}

const KernelPreset* findKernelPreset(const char* name) {
    for (const KernelPreset& preset : kernelPresets())
        if (std::strcmp(preset.name, name) == 0) return &preset;
    return nullptr;
}

}  // namespace kit
