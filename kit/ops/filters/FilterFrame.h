// The frame every neighbourhood filter runs in: the image is made readable as 24-bit
// blue-green-red or 8-bit grey rows, the filter writes a result of the same size beside it,
// and the result is handed back honouring the selection (selected pixels take the result,
// the others keep their values). Memory: the source, the result and a few rows of
// scratch per thread. Filters that keep their own window of source rows may instead write
// over the source (runFilterInPlace): no second image, whose fresh pages cost as much as a
// quick filter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/Image.h"

namespace kit::filters {

// Rows of the source and of the result as a filter sees them.
struct FilterRows {
    const Image& source;
    Image& result;
    int channels;  // 3: blue, green, red; 1: grey level
    uint32_t width;
    uint32_t height;
    // Filtering in place: where each source row is read (saved copies near the bands' edges).
    const std::vector<const uint8_t*>* sourceRows = nullptr;

    const uint8_t* in(int64_t y) const;  // clamped to the image (edges repeat)
    uint8_t* out(uint32_t y) const { return result.row(y); }
    uint32_t lineBytes() const { return width * uint32_t(channels); }
};

// Makes the image readable by a filter: grey indexed images become 8-bit grey (without a
// selection), other indexed images 24 bits. Returns the channel count, 0 on failure.
int prepareForFilter(Image& image, const char* op);

// A result image like the prepared image (same size and depth, grey palette for grey).
bool makeFilterResult(Image& image, Image& result, int channels);
// Hands a finished result to the image: selected pixels take it, the others keep their
// values; the alpha plane and selection stay.
void commitResult(Image& image, Image&& result, int channels);

// Runs body(rows, first, last) over bands of result rows on every core, then hands the result
// to the image. `rowCost` is the work of one row in byte operations (decides the threads).
bool runFilter(Image& image, const char* op, uint64_t rowCost,
               const std::function<void(const FilterRows& rows, uint32_t first, uint32_t last)>& body);

// runFilter with the result written over the source. `reach`: how many rows above and below a
// row the filter reads. The body must not read a row of its band after it has written it (it
// keeps copies of the rows it still needs); rows of neighbouring bands read from saved
// copies. With a selection, or a reach too long for the bands, it runs as runFilter.
bool runFilterInPlace(Image& image, const char* op, uint64_t rowCost, uint32_t reach,
                      const std::function<void(const FilterRows& rows, uint32_t first, uint32_t last)>& body);

// The source rows y - reach .. y + reach around the row being filtered, each padded with
// copies of its edge pixels: kept as copies when the filter writes over its source or wants
// padding, read straight from the source otherwise. Call advance(y) for y = first,
// first + 1, ... in turn.
class SourceWindow {
  public:
    SourceWindow(const FilterRows& rows, uint32_t reach, uint32_t padPixels);
    void advance(uint32_t y);
    // Row y + offset (-reach <= offset <= reach), padded: the row's first pixel at padPixels.
    const uint8_t* at(int offset) const {
        return ring_.empty() ? rows_.in(current_ + offset) : ring_.data() + offsetOf(current_ + offset);
    }

  private:
    size_t offsetOf(int64_t r) const;  // row r's place in the ring
    void load(int64_t r);
    const FilterRows& rows_;
    int64_t reach_, span_;
    uint32_t pad_;
    size_t padded_;
    std::vector<uint8_t> ring_;
    int64_t current_ = 0;
    bool started_ = false;
};

// Copies a row of `width` pixels into `out` with copies of the edge pixels before (`left`) and
// after (`right`) it.
void padRow(const uint8_t* row, uint32_t width, int channels, uint32_t left, uint32_t right, uint8_t* out);

// A hash of a place and a seed: the same noise on every run and with any number of threads.
inline uint32_t placeHash(uint32_t x, uint32_t y, uint32_t seed) {
    uint64_t z = (uint64_t(y) << 32 | x) + 0x9E3779B97F4A7C15ull * (seed + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(z ^ (z >> 31));
}

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace kit::filters
