// A GIF image block's LZW data decoded by our own code, for the blocks giflib refuses: a
// minimum code size above 8 (up to the format's 12-bit codes), which other readers accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class GifLzwReader {
public:
    // `data` starts at the block's code-size byte; the sub-blocks are read up to their
    // terminator or the end of the data.
    GifLzwReader(const uint8_t* data, size_t size);
    // The code size is one the decoder handles (2 to 11; its first codes then fit in 12 bits).
    bool valid() const { return valid_; }
    // Position just after the block's data.
    size_t end() const { return end_; }
    // The sub-blocks ran past the end of the data.
    bool truncated() const { return truncated_; }
    // Fills one row of pixel indices; false when the data ends or breaks before the row is full.
    // Codes beyond 255 give index 0 and count as damage.
    bool readRow(uint8_t* out, size_t width);
    bool sawBadIndex() const { return badIndex_; }

private:
    bool nextCode(uint32_t& code);
    bool nextString();  // decodes one code into pending_

    bool valid_ = false;
    bool truncated_ = false;
    bool finished_ = false;
    bool badIndex_ = false;
    size_t end_ = 0;
    std::vector<uint8_t> bytes_;  // the sub-blocks joined
    size_t bitPos_ = 0;
    uint32_t minCodeSize_ = 0, codeSize_ = 0, clear_ = 0, next_ = 0;
    int32_t previous_ = -1;
    std::vector<uint16_t> prefix_, suffix_;
    std::vector<uint16_t> first_;    // first value of each code's string
    std::vector<uint16_t> pending_;  // a decoded string, reversed
};

}  // namespace kit
