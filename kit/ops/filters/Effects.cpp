// Pixel effects: noise, jitter, contour, selective blur and red-eye removal.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"

namespace kit {

using filters::clampByte;
using filters::FilterRows;

bool addNoise(Image& image, int level) {
    if (!image.isValid()) return image.fail("AddNoise: invalid image");
    // A negative level counts as 0, which makes span 1 and every shift 0; span is never 0 for the
    // remainder below.
    level = std::clamp(level, 0, 255);
    const uint32_t span = uint32_t(2 * level + 1);
    return filters::runFilter(image, "AddNoise", uint64_t(image.width()) * 8,
                              [&](const FilterRows& rows, uint32_t first, uint32_t last) {
                                  const int ch = rows.channels;
                                  for (uint32_t y = first; y < last; ++y) {
                                      const uint8_t* s = rows.in(y);
                                      uint8_t* out = rows.out(y);
                                      for (uint32_t x = 0; x < rows.width; ++x) {
                                          // Level 10 gives span 21, a remainder of 0..20 and a
                                          // shift of -10..10. The value depends only on the place,
                                          // so it does not matter which band handles the row. One
                                          // shift serves all channels of the pixel.
                                          const int shift = int(filters::placeHash(x, y, 1) % span) - level;
                                          for (int c = 0; c < ch; ++c)
                                              out[x * ch + c] = clampByte(s[x * ch + c] + shift);
                                      }
                                  }
                              });
}

bool jitter(Image& image, int radius) {
    if (!image.isValid()) return image.fail("Jitter: invalid image");
    // The upper limit keeps span at 2001 or less, well within the 16 bits of hash that each offset
    // is taken from.
    radius = std::clamp(radius, 0, 1000);
    const uint32_t span = uint32_t(2 * radius + 1);
    // Source rows up to `radius` away are read after other rows are done, so the result must not
    // overwrite the source.
    return filters::runFilter(image, "Jitter", uint64_t(image.width()) * 8,
                              [&](const FilterRows& rows, uint32_t first, uint32_t last) {
                                  const int ch = rows.channels;
                                  for (uint32_t y = first; y < last; ++y) {
                                      uint8_t* out = rows.out(y);
                                      for (uint32_t x = 0; x < rows.width; ++x) {
                                          const uint32_t h = filters::placeHash(x, y, 2);
                                          // One hash supplies both offsets, the low half for x and
                                          // the high half for y. With radius 2, span is 5, and a
                                          // low half of 13 gives 3 - 2 = 1.
                                          const int dx = int((h & 0xFFFF) % span) - radius;
                                          const int dy = int((h >> 16) % span) - radius;
                                          const int sx = std::clamp(int(x) + dx, 0, int(rows.width) - 1);
                                          // The column was clamped above, while in() clamps the
                                          // row, so places off the image take the nearest edge
                                          // pixel.
                                          const uint8_t* s = rows.in(int64_t(y) + dy) + size_t(sx) * ch;
                                          std::copy_n(s, ch, out + size_t(x) * ch);
                                      }
                                  }
                              });
}

bool contour(Image& image) {
    if (!image.isValid()) return image.fail("Contour: invalid image");
    return filters::runFilter(image, "Contour", uint64_t(image.width()) * 30,
                              [&](const FilterRows& rows, uint32_t first, uint32_t last) {
                                  const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes();
                                  // Three rows with one extra pixel at each end, allocated per
                                  // band so that threads share no scratch.
                                  std::vector<uint8_t> lines(size_t(n + 2 * ch) * 3);
                                  uint8_t* l[3];
                                  for (int j = 0; j < 3; ++j) l[j] = lines.data() + size_t(j) * (n + 2 * ch);
                                  for (uint32_t y = first; y < last; ++y) {
                                      // l[0] is row y + 1, l[1] row y and l[2] row y - 1. All
                                      // three are padded afresh for each y, and rows past the
                                      // image repeat the edge row.
                                      for (int j = 0; j < 3; ++j)
                                          filters::padRow(rows.in(int64_t(y) + 1 - j), rows.width, rows.channels, 1, 1, l[j]);
                                      uint8_t* out = rows.out(y);
                                      // x counts bytes, not pixels, so each channel gets its own
                                      // edge value; neighbours of the same channel are ch bytes
                                      // apart.
                                      for (uint32_t x = 0; x < n; ++x) {
                                          // The padding shifts the line by one pixel: index x is
                                          // the left neighbour, x + ch the pixel itself and x + 2
                                          // * ch the right neighbour.
                                          const int gx = (l[0][x + 2 * ch] + 2 * l[1][x + 2 * ch] + l[2][x + 2 * ch]) -
                                                         (l[0][x] + 2 * l[1][x] + l[2][x]);
                                          const int gy = (l[2][x] + 2 * l[2][x + ch] + l[2][x + 2 * ch]) -
                                                         (l[0][x] + 2 * l[0][x + ch] + l[0][x + 2 * ch]);
                                          // Flat areas give 255. A vertical edge from 0 to 100
                                          // gives gx = 400 and gy = 0, hence 255 - 200 = 55;
                                          // stronger edges are capped so that the result stops at
                                          // 0.
                                          out[x] = uint8_t(255 - std::min(255, (std::abs(gx) + std::abs(gy)) / 2));
                                      }
                                  }
                              });
}

bool selectiveBlur(Image& image, float radius, int threshold) {
    if (!image.isValid()) return image.fail("SelectiveBlur: invalid image");
    // Written as a negated comparison so that a NaN radius is refused too.
    if (!(radius >= 0) || radius > 20) return image.fail("SelectiveBlur: radius must be 0 to 20");
    // Radii that round to 0 still use a 3 × 3 window, so radius 0 is not a way to switch the
    // filter off; 2.5 rounds to 3.
    const int half = std::max(1, int(std::lround(radius)));
    // Cost grows with the square of the radius: radius 20 visits 41 × 41 = 1681 places for each
    // channel of each pixel.
    const uint64_t taps = uint64_t(2 * half + 1) * (2 * half + 1);
    return filters::runFilter(image, "SelectiveBlur", uint64_t(image.width()) * 3 * taps,
                              [&](const FilterRows& rows, uint32_t first, uint32_t last) {
                                  const int ch = rows.channels, w = int(rows.width);
                                  for (uint32_t y = first; y < last; ++y) {
                                      const uint8_t* centre = rows.in(y);
                                      uint8_t* out = rows.out(y);
                                      for (int x = 0; x < w; ++x)
                                          for (int c = 0; c < ch; ++c) {
                                              // Compared values come from the source, never from
                                              // pixels already blurred, so the order of the loops
                                              // does not affect the result.
                                              const int p = centre[x * ch + c];
                                              int sum = 0, count = 0;
                                              for (int j = -half; j <= half; ++j) {
                                                  const uint8_t* r = rows.in(int64_t(y) + j);
                                                  for (int i = -half; i <= half; ++i) {
                                                      // Past the edges the nearest pixel is read again and
                                                      // counts once for every place it stands in for.
                                                      const int q = r[std::clamp(x + i, 0, w - 1) * ch + c];
                                                      // Values too far from the centre are left out of
                                                      // both sum and count, which keeps strong edges
                                                      // sharp: with p = 100 and threshold 10, a neighbour
                                                      // of 108 counts and one of 115 does not.
                                                      if (std::abs(q - p) <= threshold) sum += q, ++count;
                                                  }
                                              }
                                              // Half the count is added to round to nearest: a sum
                                              // of 305 over 3 values gives 306 / 3 = 102.
                                              out[x * ch + c] = uint8_t((sum + count / 2) / count);
                                          }
                                  }
                              });
}

bool removeRedEye(Image& image, float strength) {
    if (!image.isValid()) return image.fail("RedEyeRemove: invalid image");
    // Strength in 256ths: 0.5 becomes 128, and 1 becomes 256, which moves red all the way to the
    // mean.
    const int gain = int(std::lround(std::clamp(strength, 0.0f, 1.0f) * 256));
    return filters::runFilter(image, "RedEyeRemove", uint64_t(image.width()) * 4,
                              [&](const FilterRows& rows, uint32_t first, uint32_t last) {
                                  for (uint32_t y = first; y < last; ++y) {
                                      const uint8_t* s = rows.in(y);
                                      uint8_t* out = rows.out(y);
                                      // The result is a separate image, so the whole row is copied
                                      // first; grey rows and pixels without excess red are then
                                      // already complete.
                                      std::copy_n(s, rows.lineBytes(), out);
                                      if (rows.channels != 3) continue;  // grey has no red to remove
                                      for (uint32_t x = 0; x < rows.width; ++x) {
                                          uint8_t* p = out + size_t(x) * 3;
                                          // Bytes are in blue, green, red order, so this is the
                                          // mean of blue and green.
                                          const int mean = (p[0] + p[1]) / 2;
                                          // Red 200 with mean 80 and gain 128 drops by 120 * 128
                                          // >> 8 = 60 to 140. Red never falls below the mean, as
                                          // the gain is at most 256.
                                          if (p[2] > mean) p[2] = uint8_t(p[2] - ((p[2] - mean) * gain >> 8));
                                      }
                                  }
                              });
}

}  // namespace kit
