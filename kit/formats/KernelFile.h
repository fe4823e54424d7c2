// The custom filter's kernel file (".dat", 131 bytes, little-endian): the 19 characters
// "RavloCustomKernelV1", then size, bias, divisor and the 25 cells of the 5 x 5 grid as
// signed 32-bit numbers. A 3 x 3 kernel is its centre; the outer cells are kept as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/ops/filters/KernelPresets.h"

namespace kit {

struct Kernel {
    int32_t size = 3;  // 5 means 5 x 5; anything else 3 x 3
    int32_t bias = 0;
    int32_t divisor = 9;
    std::array<int32_t, 25> cells{};  // row by row

    friend bool operator==(const Kernel&, const Kernel&) = default;
};

inline constexpr size_t kKernelFileSize = 131;

std::vector<uint8_t> encodeKernel(const Kernel& kernel);
// Reads the fields in file order into `kernel`; a short file leaves the fields it does not
// reach as they were. False (and `kernel` untouched) without the header.
bool decodeKernel(const uint8_t* data, size_t size, Kernel& kernel);

// The cells of a 3 x 3 kernel in the grid: the centre.
inline constexpr std::array<int, 9> kKernelCentre = {6, 7, 8, 11, 12, 13, 16, 17, 18};

// A preset of the filters (3 x 3 ones in the centre, the outer ring empty) as a grid.
Kernel gridOf(const KernelPreset& preset);

}  // namespace kit
