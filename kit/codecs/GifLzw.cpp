/*
 * Decodes the LZW data of one GIF image block into rows of indices. The constructor joins the
 * sub-blocks and sets up the code tables; readRow then takes values from a pending string and asks
 * nextString for another when it is empty. Strings may run across rows, so rows must be read in
 * order, from one reader per block. Once the codes end or break, no more strings are decoded.
 */
#include "kit/codecs/GifLzw.h"

namespace kit {

namespace {
constexpr uint32_t kMaxCodes = 4096;
}

GifLzwReader::GifLzwReader(const uint8_t* data, size_t size) {
    if (size < 1) {
        truncated_ = true;
        return;
    }
    minCodeSize_ = data[0];
    // An unsupported size leaves the reader invalid, with end() still 0.
    if (minCodeSize_ < 2 || minCodeSize_ > 11) return;
    size_t at = 1;
    while (true) {
        if (at >= size) {
            truncated_ = true;
            break;
        }
        const size_t n = data[at++];
        if (n == 0) break;
        // A sub-block cut short still gives the bytes it has, so the rows before the break can be
        // read.
        if (n > size - at) {
            bytes_.insert(bytes_.end(), data + at, data + size);
            at = size;
            truncated_ = true;
            break;
        }
        bytes_.insert(bytes_.end(), data + at, data + at + n);
        at += n;
    }
    end_ = at;
    valid_ = true;
    clear_ = 1u << minCodeSize_;
    codeSize_ = minCodeSize_ + 1;
    next_ = clear_ + 2;
    prefix_.assign(kMaxCodes, 0);
    suffix_.assign(kMaxCodes, 0);
    first_.assign(kMaxCodes, 0);
    for (uint32_t i = 0; i < clear_; ++i) suffix_[i] = first_[i] = uint16_t(i);
}

bool GifLzwReader::nextCode(uint32_t& code) {
    if (bitPos_ + codeSize_ > bytes_.size() * 8) return false;
    code = 0;
    for (uint32_t i = 0; i < codeSize_; ++i, ++bitPos_)
        code |= uint32_t((bytes_[bitPos_ >> 3] >> (bitPos_ & 7)) & 1) << i;
    return true;
}

bool GifLzwReader::nextString() {
    while (!finished_) {
        uint32_t code;
        if (!nextCode(code) || code == clear_ + 1) {
            finished_ = true;
            return false;
        }
        if (code == clear_) {
            codeSize_ = minCodeSize_ + 1;
            next_ = clear_ + 2;
            previous_ = -1;
            continue;
        }
        uint32_t string = code;
        uint16_t extra = 0;
        bool repeat = false;
        if (previous_ < 0) {
            if (code > clear_) break;  // the first code must be a literal
        } else if (code >= next_) {
            // Only the code about to be made may come before its entry exists.
            if (code != next_ || next_ >= kMaxCodes) break;
            // The code being made now stands for the previous string plus that string's first
            // value: after "5 7" it gives "5 7 5".
            string = uint32_t(previous_);
            extra = first_[uint32_t(previous_)];
            repeat = true;
        }
        pending_.clear();
        if (repeat) pending_.push_back(extra);
        // Following the prefixes yields the string from its end, so readRow takes values from the
        // back.
        for (uint32_t c = string; ; c = prefix_[c]) {
            pending_.push_back(suffix_[c]);
            if (c < clear_) break;
        }
        if (previous_ >= 0 && next_ < kMaxCodes) {
            prefix_[next_] = uint16_t(previous_);
            suffix_[next_] = pending_.back();  // the first value of this code's string
            first_[next_] = first_[uint32_t(previous_)];
            ++next_;
            // With minimum size 9, codes start at 10 bits and become 11 when next_ reaches 1024.
            // At 12 bits they stay.
            if (next_ == (1u << codeSize_) && codeSize_ < 12) ++codeSize_;
        }
        previous_ = int32_t(code);
        return true;
    }
    finished_ = true;
    return false;
}

bool GifLzwReader::readRow(uint8_t* out, size_t width) {
    if (!valid_) return false;
    for (size_t x = 0; x < width; ++x) {
        if (pending_.empty() && !nextString()) return false;
        const uint16_t value = pending_.back();
        pending_.pop_back();
        if (value > 255) badIndex_ = true;
        out[x] = value > 255 ? 0 : uint8_t(value);
    }
    return true;
}

}  // namespace kit
