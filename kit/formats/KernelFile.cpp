/*
 * Converts a Kernel to and from its file bytes and spreads filter presets over the 5 x 5 grid.
 * Writing and reading list the fields in the same order, so a change to one needs the same change
 * in the other.
 */
#include "kit/formats/KernelFile.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

constexpr char kHeader[] = "RavloCustomKernelV1";
// Leaves out the terminating zero, which is not stored.
constexpr size_t kHeaderSize = sizeof kHeader - 1;

void put(std::vector<uint8_t>& out, int32_t value) {
    const auto v = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

int32_t get(const uint8_t* at) {
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

}  // namespace

std::vector<uint8_t> encodeKernel(const Kernel& kernel) {
    std::vector<uint8_t> out(kHeader, kHeader + kHeaderSize);
    put(out, kernel.size);
    put(out, kernel.bias);
    put(out, kernel.divisor);
    for (int32_t cell : kernel.cells) put(out, cell);
    return out;
}

bool decodeKernel(const uint8_t* data, size_t size, Kernel& kernel) {
    if (size < kHeaderSize || std::memcmp(data, kHeader, kHeaderSize) != 0) return false;
    int32_t* fields[28] = {&kernel.size, &kernel.bias, &kernel.divisor};
    for (size_t i = 0; i < 25; ++i) fields[3 + i] = &kernel.cells[i];
    size_t at = kHeaderSize;
    for (int32_t* field : fields) {
        // A field cut off by the end is not read: 33 bytes yield size, bias and divisor, and the
        // last two bytes are ignored.
        if (at + 4 > size) break;
        *field = get(data + at);
        at += 4;
    }
    return true;
}

Kernel gridOf(const KernelPreset& preset) {
    Kernel k{preset.size == 5 ? 5 : 3, preset.bias, preset.divisor, {}};
    if (k.size == 5) {
        std::copy(preset.cells.begin(), preset.cells.end(), k.cells.begin());
    } else {
        // Preset cell 0 lands at grid index 6, the second row's second column.
        for (size_t i = 0; i < 9; ++i) k.cells[size_t(kKernelCentre[i])] = preset.cells[i];
    }
    return k;
}

}  // namespace kit
