/*
 * Checks how settings are converted to and from the whole numbers kept in the profile, and the
 * start values of the text tool.
 */
#include <gtest/gtest.h>

#include "app/core/ProfileValues.h"
#include "kit/TextInfo.h"

namespace ravlo {

TEST(ProfileValues, JpegQualityRoundTrip) {
    EXPECT_FLOAT_EQ(jpegQualityFromProfile(90, 500), 90.5f);
    // Thousandths are rounded without a carry: 75.9996 gives 75 and 1000, not 76 and 0.
    struct Case {
        float quality;
        int whole, thousandths;
    } cases[] = {{90.5f, 90, 500}, {75.9996f, 75, 1000}, {90.0f, 90, 0}, {0.001f, 0, 1}};
    for (const Case& c : cases) {
        SplitQuality q = jpegQualityToProfile(c.quality);
        EXPECT_EQ(q.whole, c.whole) << c.quality;
        EXPECT_EQ(q.thousandths, c.thousandths) << c.quality;
    }
}

TEST(ProfileValues, OpacityAndWindowEdge) {
    EXPECT_FLOAT_EQ(opacityFromProfile(50), 0.5f);
    EXPECT_EQ(opacityToProfile(0.5f), 50);
    // 0.29 has no exact float form, so cutting instead of rounding could turn 29 into 28.
    EXPECT_EQ(opacityToProfile(opacityFromProfile(29)), 29);
    // The edge is held at least 100 short of the screen: 1920 - 100 = 1820.
    EXPECT_EQ(clampWindowEdge(3000, 1920), 1820);
    EXPECT_EQ(clampWindowEdge(100, 1920), 100);
}

TEST(ProfileValues, TextToolStartValues) {
    kit::TextInfo t;
    kit::textInfoDefaults(t);
    EXPECT_EQ(t.font.height, -36);
    EXPECT_EQ(std::u16string(t.font.faceName), u"Arial");
    EXPECT_EQ(std::u16string(t.text), u"Sample Text 01234");
    EXPECT_EQ(t.roundRadius, 20);
}

}  // namespace ravlo
