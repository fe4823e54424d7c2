// Writing raw rasters: rows are converted into one chunk on a helper thread while the chunk
// before it goes to the sink, so the conversion and the write overlap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <future>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Codec.h"

namespace kit {

// Writes `rows` rows of `rowSize` bytes; fill(y, out) puts file row y into out. False when the
// sink failed or the escape flag was set (the caller reports which).
template <class FillRow>
bool writeRowChunks(Image& image, ByteSink& out, uint32_t rows, size_t rowSize, FillRow fill) {
    if (rows == 0) return true;
    constexpr size_t kChunkBytes = size_t{2} << 20;
    const uint32_t chunkRows = uint32_t(std::clamp<size_t>(kChunkBytes / std::max<size_t>(rowSize, 1), 1, rows));
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(rowSize * chunkRows),
                                       std::vector<uint8_t>(rowSize * chunkRows)};
    const auto fillChunk = [&](uint32_t first, uint8_t* to) {
        const uint32_t last = std::min(rows, first + chunkRows);
        for (uint32_t y = first; y < last; ++y, to += rowSize) fill(y, to);
        return last - first;
    };
    // Small rasters are not worth a thread.
    const bool overlap = uint64_t(rows) * rowSize > kChunkBytes;
    std::future<uint32_t> next;
    uint32_t filled = fillChunk(0, buffers[0].data());
    for (uint32_t first = 0, which = 0; first < rows; first += chunkRows, which ^= 1) {
        const uint32_t following = first + chunkRows;
        if (following < rows)
            next = std::async(overlap ? std::launch::async : std::launch::deferred, fillChunk, following,
                              buffers[which ^ 1].data());
        image.progress() = int32_t(uint64_t(first) * 100 / rows);
        const bool ok = !image.escaped() && out.write(buffers[which].data(), filled * rowSize);
        if (following < rows) filled = next.get();  // the helper must be done with its buffer either way
        if (!ok) return false;
    }
    return true;
}

}  // namespace kit
