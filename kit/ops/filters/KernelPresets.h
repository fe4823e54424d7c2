// The convolution kernels the Filters menu and the custom filter's presets offer.
#pragma once

#include <array>
#include <span>

namespace kit {

struct KernelPreset {
    const char* name;
    int size;                  // 3 or 5
    std::array<int, 25> cells; // size × size values row by row, top row first
    int divisor;
    int bias;
};

// In the order of the custom filter's preset list: "Blur 5x5", "Blur 3x3", "Soften 5x5",
// "Soften 3x3", "Gaussian 5x5", "Gaussian 3x3", "Sharpen 3x3", "Edge 3x3", "Emboss 3x3".
std::span<const KernelPreset> kernelPresets();
// The preset of that name, or null.
const KernelPreset* findKernelPreset(const char* name);

}  // namespace kit
