// TIFF samples deeper than the kit keeps (9 to 15 or 32 bits of integers, 16, 32 or 64-bit
// floating point), gathered for one page and brought to 8 bits per channel: integers by their
// full range, floating point by 0..1 when the page stays inside it, else by the page's own range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

struct DeepLayout {
    uint16_t bits = 0;
    uint16_t sampleFormat = 1;  // the TIFF tag's values: 1 unsigned, 2 signed, 3 floating point
    uint16_t samplesPerPixel = 1;
    uint16_t channels = 1;  // 1 grey, 3 red-green-blue (the first three samples)
    uint32_t width = 0;
    uint32_t height = 0;
};

// True for the sample depths and formats this reads.
bool isDeepLayout(uint16_t bits, uint16_t sampleFormat);

class DeepPage {
public:
    explicit DeepPage(const DeepLayout& layout) : layout_(layout) {}
    bool allocate();
    // One stored row, samples interleaved as the file holds them (native byte order).
    void putRow(uint32_t row, const uint8_t* data, size_t bytes);
    // The 8-bit row in kit layout (grey bytes or blue-green-red) of stored row `row`; call
    // after every row is in.
    void finish();
    const uint8_t* row8(uint32_t row) const { return out_.data() + size_t(row) * rowBytes8(); }

private:
    size_t rowBytes8() const { return size_t(layout_.width) * layout_.channels; }
    double sampleAt(const uint8_t* data, size_t bytes, size_t index) const;

    DeepLayout layout_;
    std::vector<float> values_;
    std::vector<uint8_t> out_;
};

}  // namespace kit
