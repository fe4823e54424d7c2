// Filters: convolution and its presets, Gaussian blur, rank filters, effects, circle
// transforms and repair, checked against plain reference computations made here, with the
// selection, the escape flag and every bit depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/KernelPresets.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using kit::Image;
using kit::rgb;

namespace {

// Channel c (0 blue, 1 green, 2 red) of the pixel at (x, y), edges repeated, y counted on screen
// from the top.
int channelAt(const Image& image, int x, int y, int c) {
    x = std::clamp(x, 0, int(image.width()) - 1);
    y = std::clamp(y, 0, int(image.height()) - 1);
    // Image rows count from the bottom, so the screen row is turned over: in a picture 17 high, y
    // = 0 reads row 16.
    const kit::Rgb p = image.pixelColor(x, int(image.height()) - 1 - y, false);
    return c == 0 ? p.blue : c == 1 ? p.green : p.red;
}

// Builds an image of the same size whose channels come from fn(x, y, c) (screen rows).
Image referenceOf(const Image& source, const std::function<int(int, int, int)>& fn) {
    Image out(source.width(), source.height(), 24);
    for (int y = 0; y < int(source.height()); ++y)
        for (int x = 0; x < int(source.width()); ++x) {
            int v[3];
            // Clamping has to come before the cast to a byte; otherwise 300 would wrap to 44
            // instead of becoming 255.
            for (int c = 0; c < 3; ++c) v[c] = std::clamp(fn(x, y, c), 0, 255);
            // The array runs blue, green, red while rgb takes red first, hence the reversed
            // indices.
            out.setPixelColor(x, int(source.height()) - 1 - y, rgb(uint8_t(v[2]), uint8_t(v[1]), uint8_t(v[0])));
        }
    return out;
}

// A noisy picture with edges: every filter has something to do.
Image busyImage(uint32_t w = 23, uint32_t h = 17) {
    return colourtest::paint(w, h, [](uint32_t x, uint32_t y) {
        // Computed from the coordinates alone, so each run sees the same picture. Green steps from
        // 30 to 220 at column 11, which gives the filters a hard vertical edge in one channel.
        const uint32_t n = (x * 73 + y * 151 + x * y * 7) % 251;
        return rgb(uint8_t(n), uint8_t(x < 11 ? 30 : 220), uint8_t((y * 37 + n) % 256));
    });
}

// Collects the size x size neighbourhood of one channel, row by row. Division truncates towards
// zero, so an even window reaches further right and down: size 3 covers -1 to 1, size 4 covers -1
// to 2, and size 2 covers 0 to 1.
std::vector<int> window(const Image& image, int x, int y, int c, int size) {
    std::vector<int> v;
    const int lo = -(size - 1) / 2;
    for (int j = lo; j < lo + size; ++j)
        for (int i = lo; i < lo + size; ++i) v.push_back(channelAt(image, x + i, y + j, c));
    return v;
}

TEST(Convolve, KernelsMatchTheDirectSum) {
    struct Kernel {
        std::string name;
        // Row by row from the top left, size x size values.
        std::vector<int> cells;
        int size, divisor, bias;
    };
    std::vector<Kernel> kernels;
    for (const kit::KernelPreset& preset : kit::kernelPresets())
        kernels.push_back({preset.name, std::vector<int>(preset.cells.begin(), preset.cells.end()), preset.size,
                           preset.divisor, preset.bias});
    // Sums beyond 16 bits, negative and odd divisors (exact multiples must not round down), one
    // beyond the reciprocal's range, and a 5 x 5 with a bias.
    kernels.push_back({"wide sums", {300, -200, 100, 50, 900, 50, 100, -200, 300}, 3, 1400, 0});
    // The weights add up to 1, so a flat area of 30 gives 30 / -3 + 255 = 245.
    kernels.push_back({"negative divisor", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, -3, 255});
    // The weights add up to 16, so a flat 100 gives 1600 / 7 = 228, and brighter areas run into
    // the clamp.
    kernels.push_back({"divisor 7", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 7, 0});
    kernels.push_back({"divisor beyond 65536", {1000, 2000, 3000, 500, -7000, 800, 900, 1000, 1000}, 3, 100000, 3});
    // Short sums divided by a multiplier: powers of two, the extremes of 16 bits, biases that
    // only the clamp brings back.
    const std::vector<int> mixed = {-20, 30, -10, 40, 5, -40, 10, -30, 25};
    // The positive weights add up to 110 and the negative ones to -100, so sums stay between
    // -25500 and 28050 and fit 16 bits. With the two largest divisors each quotient is 0, and the
    // whole picture must become the bias, 77.
    for (int divisor : {2, 16, 9, -9, 127, 255, 32767, 40000})
        kernels.push_back({"short sums, divisor " + std::to_string(divisor), mixed, 3, divisor, 77});
    // Quotients lie between -8500 and 9350, so with this bias each channel must end at 255.
    kernels.push_back({"short sums, bias beyond the sums", mixed, 3, 3, 20000});
    // The largest sum, 28050, still leaves -1950 after the bias, so each channel must end at 0.
    kernels.push_back({"short sums, bias far below", mixed, 3, 1, -30000});
    std::vector<int> ramp(25);
    // Gives weights from -4 to 6 that add up to 20, without symmetry, so a kernel applied mirrored
    // or turned would show.
    for (int i = 0; i < 25; ++i) ramp[size_t(i)] = (i * 7) % 11 - 4;
    kernels.push_back({"5 x 5 with bias", ramp, 5, 6, -20});
    // Wider than one block of the row loops.
    const Image source = busyImage(301, 9);
    for (const Kernel& k : kernels) {
        // The convolution writes into its argument, so each kernel starts from a fresh copy and
        // the reference reads the untouched source.
        Image image = source;
        ASSERT_TRUE(kit::convolve(image, k.cells.data(), k.size, k.divisor, k.bias)) << k.name << ": " << image.lastError();
        const int half = k.size / 2;
        const Image expected = referenceOf(source, [&](int x, int y, int c) {
            int sum = 0;
            for (int j = 0; j < k.size; ++j)
                for (int i = 0; i < k.size; ++i)
                    sum += k.cells[size_t(j * k.size + i)] * channelAt(source, x + i - half, y + j - half, c);
            // Integer division drops the fraction towards zero, and the bias is added afterwards:
            // -7 / 3 gives -2, not -3. The clamp to 0..255 happens later, in referenceOf.
            return sum / k.divisor + k.bias;
        });
        // No tolerance: the result has to equal the integer sum exactly.
        EXPECT_EQ(testutil::maxChannelDifference(image, expected), 0) << k.name;
    }
}

TEST(Convolve, BadArgumentsAreRefusedAndDivisorZeroCountsAsOne) {
    Image image = busyImage();
    const int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(kit::convolve(image, identity, 4, 1, 0));
    EXPECT_STREQ(image.lastError(), "Convolve: kernel size must be 3 or 5");
    const Image before = image;
    // A divisor of 0 acts as 1, so the identity kernel must give the picture back instead of
    // dividing by zero.
    ASSERT_TRUE(kit::convolve(image, identity, 3, 0, 0));
    EXPECT_TRUE(testutil::samePixels(image, before));
}

TEST(Filters, KeepGreyImagesGreyAndRaiseColourPalettes) {
    const struct {
        Image image;
        // Depth expected after the blur. A mix of two palette colours need not be in the palette,
        // so palette images rise to 24 bits, while a grey image can hold its blends at 8.
        uint32_t bpp;
    } cases[] = {{testutil::makeGreyImage(20, 9), 8},
                 {testutil::makeIndexedImage(20, 9, 4), 24},
                 {testutil::makeIndexedImage(20, 9, 1), 24},
                 {testutil::makeColourImage(20, 9), 24}};
    for (const auto& c : cases) {
        Image image = c.image;
        ASSERT_TRUE(kit::gaussianBlur(image, 1.5f)) << image.lastError();
        EXPECT_EQ(image.bpp(), c.bpp) << c.image.bpp();
        if (c.bpp == 8) EXPECT_TRUE(image.isGrey());
    }
}

// The blurs and the convolution write over their source, in bands on both cores, except under a
// selection. A selection of everything must give the same pixels: the rows where bands meet
// are read from saved copies, not from a neighbour's result.
TEST(Filters, WritingOverTheSourceMatchesWritingBesideIt) {
    // The entries differ in how many neighbouring rows they need, and so in how much must be saved
    // where bands meet: one row on each side for the 3 x 3 kernel, two for the 5 x 5, and more for
    // the wide Gaussian.
    const std::vector<std::pair<const char*, std::function<bool(Image&)>>> filters = {
        {"convolve 3", [](Image& i) { return kit::convolve(i, kit::kernelPresets()[1].cells.data(), 3, 9, 0); }},
        {"convolve 5", [](Image& i) {
             std::vector<int> cells(25);
             for (int c = 0; c < 25; ++c) cells[size_t(c)] = (c * 5) % 7 - 2;
             return kit::convolve(i, cells.data(), 5, 3, 10);
         }},
        {"gaussian 1.3", [](Image& i) { return kit::gaussianBlur(i, 1.3f); }},
        {"gaussian 6", [](Image& i) { return kit::gaussianBlur(i, 6.0f); }},
        {"unsharp", [](Image& i) { return kit::unsharpMask(i, 2.0f, 0.8f, 3); }},
    };
    const Image source = busyImage(160, 1500);  // tall enough for many bands
    for (const auto& [name, run] : filters) {
        Image inPlace = source, beside = source;
        // Selecting the whole picture changes no expected pixel; it only makes the filter take the
        // path that does not write over its source.
        colourtest::selectRect(beside, 0, 0, beside.width(), beside.height());
        ASSERT_TRUE(run(inPlace)) << name << ": " << inPlace.lastError();
        ASSERT_TRUE(run(beside)) << name << ": " << beside.lastError();
        EXPECT_EQ(testutil::maxChannelDifference(inPlace, beside), 0) << name;
    }
}

// Every filter in one table: selection honoured, escape flag honoured, flat areas behave.
struct FilterCase {
    const char* name;
    // Calls the filter with fixed arguments and passes on its result, false meaning failure with
    // the reason in lastError().
    std::function<bool(Image&)> run;
    bool keepsFlat;  // a flat image comes out unchanged
};

// The list is built once and shared by the three tests that follow, so a filter added here is
// checked for selection, escape and flat or empty input together. The keepsFlat value needs
// thought: edge turns a flat area into 255, noise shifts its values, and red eye lowers the red of
// the test colour.
const std::vector<FilterCase>& allFilters() {
    static const std::vector<FilterCase> cases = {
        {"blur", [](Image& i) { return kit::convolve(i, kit::kernelPresets()[1].cells.data(), 3, 9, 0); }, true},
        {"gaussian", [](Image& i) { return kit::gaussianBlur(i, 2.0f); }, true},
        {"median 3", [](Image& i) { return kit::medianFilter(i, 3); }, true},
        {"median 4", [](Image& i) { return kit::medianFilter(i, 4); }, true},
        {"selective blur", [](Image& i) { return kit::selectiveBlur(i, 1.0f, 25); }, true},
        {"unsharp", [](Image& i) { return kit::unsharpMask(i, 5.0f, 0.5f, 0); }, true},
        {"erode", [](Image& i) { return kit::erode(i, 3); }, true},
        {"dilate", [](Image& i) { return kit::dilate(i, 3); }, true},
        {"contour", [](Image& i) { return kit::contour(i); }, false},
        {"edge", [](Image& i) { return kit::edgeNonLinear(i, 2); }, false},
        {"noise", [](Image& i) { return kit::addNoise(i, 25); }, false},
        {"jitter", [](Image& i) { return kit::jitter(i, 2); }, true},
        {"text blur", [](Image& i) { return kit::textBlur(i, 100, 2, 3, true, true); }, true},
        {"red eye", [](Image& i) { return kit::removeRedEye(i, 0.8f); }, false},
        {"twirl", [](Image& i) { return kit::circleTransform(i, kit::kCircleTwirl, 0, 100); }, true},
        {"pinch", [](Image& i) { return kit::circleTransform(i, kit::kCirclePinch, 0, 100); }, true},
        {"punch", [](Image& i) { return kit::circleTransform(i, kit::kCirclePunch, 0, 100); }, true},
        {"cylinder", [](Image& i) { return kit::circleTransform(i, kit::kCircleCylinder, 0, 100); }, true},
        {"bathroom", [](Image& i) { return kit::circleTransform(i, kit::kCircleBathroom, 0, 1); }, true},
        {"repair hsl", [](Image& i) { return kit::repair(i, 0.25f, 2, 1); }, true},
    };
    return cases;
}

TEST(Filters, OnlySelectedPixelsChange) {
    for (const FilterCase& f : allFilters()) {
        Image image = busyImage(40, 30);
        // Leaves an unselected margin on each side, so a filter that spills over the selection in
        // any direction is noticed.
        colourtest::selectRect(image, 5, 4, 30, 20);
        // Copied after selecting, so that both images carry the same selection when they are
        // compared.
        const Image original = image;
        ASSERT_TRUE(f.run(image)) << f.name << ": " << image.lastError();
        std::string why;
        EXPECT_TRUE(colourtest::unselectedUnchanged(original, image, &why)) << f.name << ": " << why;
        EXPECT_TRUE(image.hasSelection()) << f.name;
    }
}

TEST(Filters, EscapeFlagStopsAndLeavesThePixels) {
    for (const FilterCase& f : allFilters()) {
        Image image = busyImage(40, 30);
        const Image original = image;
        // Set before the call, so the filter has to notice the flag itself, report the stop as a
        // failure and leave no partly filtered rows behind.
        image.escape() = 1;
        EXPECT_FALSE(f.run(image)) << f.name;
        EXPECT_NE(std::string(image.lastError()).find(": stopped"), std::string::npos) << f.name;
        EXPECT_TRUE(testutil::samePixels(image, original)) << f.name;
    }
}

TEST(Filters, FlatImagesStayFlatAndEmptyImagesAreRefused) {
    for (const FilterCase& f : allFilters()) {
        // Three different channel values, so that swapped channels would also count as a change.
        Image image = colourtest::paint(25, 14, [](uint32_t, uint32_t) { return rgb(200, 120, 40); });
        const Image original = image;
        ASSERT_TRUE(f.run(image)) << f.name << ": " << image.lastError();
        // The other filters are only required to succeed here, as their result on a flat picture
        // is not the input.
        if (f.keepsFlat) EXPECT_TRUE(testutil::samePixels(image, original)) << f.name;
        // An image without pixels must be turned down with a message, before the filter touches
        // any data.
        Image empty;
        EXPECT_FALSE(f.run(empty)) << f.name;
        EXPECT_NE(std::string(empty.lastError()).find("invalid image"), std::string::npos) << f.name;
    }
}

TEST(Gaussian, MatchesTheSampledGaussianWithinOneLevel) {
    const Image source = busyImage(31, 21);
    for (float sigma : {0.7f, 1.0f, 2.5f, 6.0f, 45.0f}) {  // 8-bit, 16-bit, 32-bit weights
        Image image = source;
        ASSERT_TRUE(kit::gaussianBlur(image, sigma));
        // The weights are cut off at three sigma: 0.7 gives a radius of 3, and 45 gives 135, far
        // wider than the 31 x 21 picture, so most samples there are repeated edge pixels.
        const int radius = int(std::ceil(3 * sigma));
        std::vector<double> w;
        double total = 0;
        // emplace_back returns the new element, so this one line both stores the weights and adds
        // them up.
        for (int i = -radius; i <= radius; ++i) total += w.emplace_back(std::exp(-0.5 * i * i / (sigma * sigma)));
        const Image expected = referenceOf(source, [&](int x, int y, int c) {
            double sum = 0;
            for (int j = -radius; j <= radius; ++j)
                for (int i = -radius; i <= radius; ++i)
                    sum += w[size_t(i + radius)] * w[size_t(j + radius)] * channelAt(source, x + i, y + j, c);
            // Each sample is weighted once per axis, so the sum is normalised by the square of the
            // one-axis total.
            return int(std::lround(sum / (total * total)));
        });
        // One level of difference is allowed, since the reference works in doubles and rounds
        // once, at the end.
        EXPECT_LE(testutil::maxChannelDifference(image, expected), 1) << sigma;
    }
    Image unchanged = source;
    // A sigma of 0 is valid and means no blur; it must succeed and not divide by zero.
    ASSERT_TRUE(kit::gaussianBlur(unchanged, 0));
    EXPECT_TRUE(testutil::samePixels(unchanged, source));
}

TEST(RankFilters, MatchTheSortedWindow) {
    const Image source = busyImage();
    // Even sizes are included because their window is not centred on the pixel.
    for (int size : {2, 3, 4, 5}) {
        const struct {
            const char* name;
            bool (*run)(Image&, int);
            // May reorder the values it is given, as the median does; the window is collected anew
            // for each pixel and channel.
            std::function<int(std::vector<int>&)> pick;
        } cases[] = {
            {"median", kit::medianFilter,
             [](std::vector<int>& v) {
                 std::sort(v.begin(), v.end());
                 // With an even count this takes the upper of the two middle values: size 2 has
                 // four values and picks index 2, the third smallest.
                 return v[v.size() / 2];
             }},
            {"erode", kit::erode, [](std::vector<int>& v) { return *std::min_element(v.begin(), v.end()); }},
            {"dilate", kit::dilate, [](std::vector<int>& v) { return *std::max_element(v.begin(), v.end()); }},
            {"edge", kit::edgeNonLinear,
             [](std::vector<int>& v) {
                 // A flat window gives 255, and the result gets darker as the range within the
                 // window grows.
                 return 255 - (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()));
             }},
        };
        for (const auto& c : cases) {
            Image image = source;
            ASSERT_TRUE(c.run(image, size)) << c.name << " " << size << ": " << image.lastError();
            // Each channel is ranked on its own, so an output pixel can combine values from
            // different neighbours.
            const Image expected = referenceOf(source, [&](int x, int y, int ch) {
                std::vector<int> v = window(source, x, y, ch, size);
                return c.pick(v);
            });
            EXPECT_EQ(testutil::maxChannelDifference(image, expected), 0) << c.name << " " << size;
        }
    }
    Image image = source;
    // One above the largest size accepted, to pin down the upper limit.
    EXPECT_FALSE(kit::medianFilter(image, 16));
    EXPECT_STREQ(image.lastError(), "Median: kernel size must be 2 to 15");
}

TEST(Effects, BehaveAsDescribed) {
    // Unsharp mask overshoots on both sides of a step and leaves flat parts alone.
    Image step = colourtest::paint(20, 5, [](uint32_t x, uint32_t) { return x < 10 ? rgb(100, 100, 100) : rgb(150, 150, 150); });
    ASSERT_TRUE(kit::unsharpMask(step, 1.0f, 1.0f, 0));
    // Columns 9 and 10 are the two sides of the step: the dark side must drop below 100 and the
    // bright side rise above 150.
    EXPECT_LT(step.pixelColor(9, 2, false).red, 100);
    EXPECT_GT(step.pixelColor(10, 2, false).red, 150);
    EXPECT_EQ(step.pixelColor(0, 2, false).red, 100);

    // Text blur: a white pixel beside ink goes half way, two steps away a quarter.
    Image text = colourtest::paintGrey(9, 1, [](uint32_t x, uint32_t) { return uint8_t(x == 4 ? 0 : 200); });
    ASSERT_TRUE(kit::textBlur(text, 100, 2, 3, true, false));
    EXPECT_EQ(text.pixelIndex(4, 0), 0);
    EXPECT_EQ(text.pixelIndex(3, 0), 100);
    EXPECT_EQ(text.pixelIndex(2, 0), 150);
    // Each step halves what is left to the paper value of 200: 100, 150, then 175. The effect ends
    // after three pixels, so column 0 keeps its 200.
    EXPECT_EQ(text.pixelIndex(1, 0), 175);
    EXPECT_EQ(text.pixelIndex(0, 0), 200);

    // Red eye: red falls towards the mean of green and blue by the strength.
    Image eye = colourtest::paint(2, 1, [](uint32_t x, uint32_t) { return x ? rgb(20, 90, 90) : rgb(200, 40, 60); });
    ASSERT_TRUE(kit::removeRedEye(eye, 0.5f));
    // The mean of 40 and 60 is 50, and half way from 200 to 50 is 125.
    EXPECT_EQ(eye.pixelColor(0, 0, false), rgb(125, 40, 60));
    // Red is already below the mean of 90 here, and the filter must not raise it.
    EXPECT_EQ(eye.pixelColor(1, 0, false), rgb(20, 90, 90));

    // Noise stays within its level, is the same on every run and moves all channels alike.
    const Image grey = colourtest::paint(30, 20, [](uint32_t, uint32_t) { return rgb(128, 128, 128); });
    Image a = grey, b = grey;
    ASSERT_TRUE(kit::addNoise(a, 10));
    ASSERT_TRUE(kit::addNoise(b, 10));
    EXPECT_TRUE(testutil::samePixels(a, b));
    EXPECT_LE(testutil::maxChannelDifference(a, grey), 10);
    // Guards against a filter that passes the other checks by doing nothing.
    EXPECT_GT(testutil::maxChannelDifference(a, grey), 0);
    const kit::Rgb p = a.pixelColor(3, 3, false);
    EXPECT_TRUE(p.red == p.green && p.green == p.blue);

    // Jitter only takes colours from within its radius.
    Image columns = colourtest::paint(30, 3, [](uint32_t x, uint32_t) { return rgb(uint8_t(x), 0, 0); });
    ASSERT_TRUE(kit::jitter(columns, 2));
    // Red holds the column number, so each output pixel tells which column its colour came from,
    // and the difference is the distance it moved.
    for (int x = 0; x < 30; ++x) EXPECT_LE(std::abs(columns.pixelColor(x, 1, false).red - x), 2) << x;
}

TEST(CircleTransforms, KeepTheCentreAndWhatLiesOutside) {
    // An odd side gives an exact centre pixel, (20, 20). The pixel at (2, 2) is about 25 away from
    // it, beyond a circle of radius 20 that fits the picture.
    const Image source = busyImage(41, 41);
    for (int type : {kit::kCirclePunch, kit::kCirclePinch, kit::kCircleTwirl}) {
        Image image = source;
        ASSERT_TRUE(kit::circleTransform(image, type, 10, 100));
        EXPECT_EQ(image.pixelColor(20, 20, false), source.pixelColor(20, 20, false)) << type;
        EXPECT_EQ(image.pixelColor(2, 2, false), source.pixelColor(2, 2, false)) << type;
        // The two pixels checked above would also match if nothing were done, so something else
        // has to have moved.
        EXPECT_GT(testutil::maxChannelDifference(image, source), 0) << type;
    }
    Image still = source;
    // With both amounts at 0 the twirl must return each pixel exactly, without any loss from
    // resampling.
    ASSERT_TRUE(kit::circleTransform(still, kit::kCircleTwirl, 0, 0));
    EXPECT_TRUE(testutil::samePixels(still, source));
    Image image = source;
    EXPECT_FALSE(kit::circleTransform(image, 7, 0, 100));
    EXPECT_STREQ(image.lastError(), "CircleTransform: unknown type");
}

TEST(Repair, RemovesASpeckInEverySpace) {
    // Runs the same repair through each accepted colour space number, 0 to 4; 9 is refused below.
    for (int space = 0; space <= 4; ++space) {
        Image image = colourtest::paint(15, 15, [](uint32_t x, uint32_t y) {
            return x == 7 && y == 7 ? rgb(250, 250, 250) : rgb(60, 90, 120);
        });
        ASSERT_TRUE(kit::repair(image, 1.0f, 1, space)) << image.lastError();
        const kit::Rgb c = image.pixelColor(7, 7, false);
        // The summed difference over three channels may be 9, which leaves room for rounding on
        // the way through another colour space. The speck itself starts 190 + 160 + 130 = 480
        // away.
        EXPECT_LE(std::abs(c.red - 60) + std::abs(c.green - 90) + std::abs(c.blue - 120), 9) << space;
    }
    Image image = busyImage();
    EXPECT_FALSE(kit::repair(image, 0.5f, 1, 9));
    EXPECT_STREQ(image.lastError(), "Repair: wrong colorspace");
}

TEST(BlurSelectionBorder, BlursOnlyAlongTheBorderAndKeepsTheSelection) {
    Image image = busyImage(40, 30);
    colourtest::selectRect(image, 10, 10, 30, 20);
    // Raises each selected byte of the mask to 255 and leaves the zeros, so the selection has a
    // hard edge from none to full.
    for (size_t i = 0; i < size_t(40 * 30); ++i)
        if (image.selectionMask()[i]) image.selectionMask()[i] = 255;
    const Image original = image;
    ASSERT_TRUE(kit::blurSelectionBorder(image)) << image.lastError();
    EXPECT_EQ(image.pixelColor(20, 15, false), original.pixelColor(20, 15, false));  // inside
    EXPECT_EQ(image.pixelColor(2, 2, false), original.pixelColor(2, 2, false));      // far outside
    EXPECT_GT(testutil::maxChannelDifference(image, original), 0);                   // the band
    // The mask holds one byte per pixel and must come back byte for byte, even though the blur is
    // confined to a band along its border.
    EXPECT_TRUE(std::equal(image.selectionMask(), image.selectionMask() + 40 * 30, original.selectionMask()));
    Image none = busyImage();
    // Without a selection there is no border to follow, so the call must report failure.
    EXPECT_FALSE(kit::blurSelectionBorder(none));
}

}  // namespace
