// The histogram panel's plot arithmetic.
#include <gtest/gtest.h>

#include "view/core/HistogramPlot.h"

namespace ravlo {
namespace {

TEST(HistogramPlot, CountsMapToRows) {
    struct Case {
        uint32_t count, largest;
        int bottom;
        bool log;
        int y;
    };
    // Plot 200 high: base line 190, 150 rows available.
    const Case cases[] = {
        {0, 1000, 200, true, 190},     // nothing on the base line
        {1000, 1000, 200, true, 40},   // the largest reaches the top of the plot
        {1000, 1000, 200, false, 40},
        {500, 1000, 200, false, 115},  // half way on the linear scale
        {9, 99, 200, true, 115},       // lg 10 / lg 100: half way on the log scale
        {1, 3, 200, false, 140},       // 190 - 1 * 50.0
        {1, 7, 200, false, 168},       // 190 - 21.43 truncated toward zero
        {5, 0, 200, true, 190},        // not counted yet: the base line
    };
    for (const Case& c : cases)
        EXPECT_EQ(histogramY(c.count, c.largest, c.bottom, c.bottom, c.log), c.y) << c.count << " of " << c.largest;
}

TEST(HistogramPlot, GridRowsFollowThePanelHeight) {
    EXPECT_EQ(histogramGridRows(140), (std::vector<int>{131, 121, 111, 101, 91, 81, 71, 61, 51, 41}));
    EXPECT_EQ(histogramGridRows(145).size(), 11u);  // d = 10, s = 0 ... 100 < 105
    EXPECT_TRUE(histogramGridRows(49).empty());     // d = 0: no lines
}

}  // namespace
}  // namespace ravlo
