// The red-blue swap of raw codec rows: every length, nothing written past the row.
#include <gtest/gtest.h>

#include <vector>

#include "kit/RowCopy.h"

TEST(RowCopy, SwapsEveryPixelOfEveryLengthAndStopsAtTheEnd) {
    for (size_t pixels = 0; pixels < 40; ++pixels) {
        // The 16 bytes of 0xAB are a guard behind the row. At zero pixels they are the whole
        // output, so an empty row is checked for stray writes too.
        std::vector<uint8_t> in(pixels * 3), out(pixels * 3 + 16, 0xAB);
        // Red and blue of a pixel lie 14 apart modulo 256, so an unswapped copy fails.
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7 + 1);
        kit::swapRedBlue(out.data(), in.data(), pixels);
        for (size_t p = 0; p < pixels; ++p) {
            EXPECT_EQ(out[p * 3], in[p * 3 + 2]) << pixels;
            EXPECT_EQ(out[p * 3 + 1], in[p * 3 + 1]) << pixels;
            EXPECT_EQ(out[p * 3 + 2], in[p * 3]) << pixels;
        }
        for (size_t i = pixels * 3; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB) << pixels;
    }
}
