/*
 * Exercises the operation catalogue by turning text such as "rotate=-30.5,0" into an Operation
 * pointer and an OpArgs, then running that pair on the image wrapped in an OpIo. Parse failures
 * come back as an error string, while failures during a run are read from the image's lastError.
 * The tests share no state and build their own images, so they can run in any order. Operation
 * text counts rows from the top, whereas pixelColor, setPixelColor and selectionMask count from
 * the bottom, so a view row y is checked at height - 1 - y.
 */
#include "kit/catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/TestUtil.h"

using namespace kit;

namespace {

bool parse(const std::string& text, const Operation*& op, OpArgs& values, std::string& error) {
    return parseOperation(text, op, values, error);
}

// Returns the parser's message for text that must be rejected. If the text parses after all, the
// EXPECT records a failure and the caller still gets whatever the error string holds.
std::string parseError(const std::string& text) {
    const Operation* op = nullptr;
    OpArgs values;
    std::string error;
    EXPECT_FALSE(parse(text, op, values, error)) << text;
    return error;
}

// Parses and runs one operation on the image in place. A false result from the run itself is left
// for the caller to judge, but text that does not parse also records a test failure. A test that
// expects false must therefore pass text that parses and is refused only when it runs.
bool runText(kit::Image& image, const std::string& text, std::string* printed = nullptr) {
    const Operation* op = nullptr;
    OpArgs values;
    std::string error;
    if (!parse(text, op, values, error)) {
        ADD_FAILURE() << text << ": " << error;
        return false;
    }
    OpIo io{image};
    const bool ok = runOperation(*op, io, values);
    // The report is copied whether or not the run succeeded; after a parse error printed is left
    // untouched.
    if (printed) *printed = io.report;
    return ok;
}

}  // namespace

TEST(Catalogue, LeftOutArgumentsTakeTheStartValues) {
    const Operation* op = nullptr;
    OpArgs values;
    std::string error;
    // ASSERT rather than EXPECT, because op is dereferenced next and would still be null after a
    // failed parse.
    ASSERT_TRUE(parse("rotate", op, values, error)) << error;
    EXPECT_STREQ(op->name, "rotate");
    // given counts the arguments written in the text, not the slots filled: 0 for a bare "rotate",
    // 2 for "-30.5,0", while the later slots still hold start values.
    EXPECT_EQ(values.given, 0u);
    EXPECT_DOUBLE_EQ(values[0], 12.345);
    EXPECT_EQ(values[1], 1);  // bilinear
    EXPECT_EQ(values[2], 0);  // background, colour at (0, 0)
    EXPECT_EQ(values[3], 1);  // keep the size

    ASSERT_TRUE(parse("rotate=-30.5,0", op, values, error)) << error;
    EXPECT_EQ(values.given, 2u);
    EXPECT_DOUBLE_EQ(values[0], -30.5);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[3], 1);

    ASSERT_TRUE(parse("expand=1,2,3,4,#00ff80", op, values, error)) << error;
    // A colour travels as a double holding 0xRRGGBB, here 65408. A double represents any 24-bit
    // integer exactly, so the plain equality holds.
    EXPECT_EQ(values[4], double(0x00ff80));
    ASSERT_TRUE(parse("resample", op, values, error)) << error;
    // This start value is NaN rather than a number, and NaN compares unequal even to itself, so
    // only isnan can test it.
    EXPECT_TRUE(std::isnan(values[0]));
}

TEST(Catalogue, BadOperationsAreExplained) {
    EXPECT_NE(parseError("spin").find("unknown operation \"spin\""), std::string::npos);
    // A bare name is not enough when arguments are required: it counts as 0 given instead of
    // falling back to start values.
    EXPECT_NE(parseError("crop").find("expects 4 arguments, got 0"), std::string::npos);
    EXPECT_NE(parseError("crop=1,2,3").find("got 3"), std::string::npos);
    EXPECT_NE(parseError("mirror=1").find("expects 0 arguments"), std::string::npos);
    EXPECT_NE(parseError("threshold=300").find("between 0 and 255"), std::string::npos);
    EXPECT_NE(parseError("threshold=12x").find("whole number"), std::string::npos);
    EXPECT_NE(parseError("gamma=nan").find("must be a number"), std::string::npos);
    EXPECT_NE(parseError("expand=1,2,3,4,GG0000").find("colour RRGGBB"), std::string::npos);
    // An empty slot is an error, not a way to ask for the start value; arguments can only be left
    // out from the end.
    EXPECT_NE(parseError("rotate=,1").find("is empty"), std::string::npos);
}

TEST(Catalogue, ListingNamesEveryOperationWithItsArguments) {
    const std::string listing = describeOperations();
    for (const char* name :
         {"mirror", "flip", "rotate-left", "rotate-right", "rotate[", "resample", "skew", "expand", "crop=X,Y,W,H",
          "ellipse", "negative", "grayscale", "dither", "threshold", "adaptive-threshold", "colorize", "solarize",
          "shift", "gamma", "light", "saturate", "increase-bpp", "decrease-bpp", "pseudo-colors", "full-saturation",
          "half-saturation", "stretch", "equalize", "normalize", "log", "root", "count-colors", "convolve",
          "gaussian", "noise", "median", "selective-blur", "unsharp", "erode", "dilate", "contour", "edge", "jitter",
          "text-blur", "red-eye", "pinch", "punch", "twirl", "cylinder", "bathroom", "repair", "split", "combine"})
        EXPECT_NE(listing.find(name), std::string::npos) << name;
    // Square brackets enclose arguments that may be left out, which is why crop is looked up above
    // without them. The "rotate[" entry also needs the bracket, since "rotate" alone would match
    // rotate-left.
    EXPECT_NE(listing.find("rotate[=ANGLE,INTERP,OVERFLOW,KEEP]"), std::string::npos);
    EXPECT_NE(listing.find("start 12.345"), std::string::npos);
}

TEST(Catalogue, EveryOperationRunsOnEveryKindOfImageOrSaysWhyNot) {
    const std::vector<std::pair<std::string, kit::Image>> images = testutil::imageKinds();

    // Start values, then every parameter at its minimum and at its maximum.
    auto runs = [](const Operation& op) {
        std::vector<OpArgs> out;
        OpArgs start = startArgs(op);
        // Required arguments get a small rectangle, so crop runs as 3,4,10,8; the modulo repeats
        // the pattern for operations that need more than four.
        if (op.required) {
            const double rect[] = {3, 4, 10, 8};
            for (size_t i = 0; i < op.required; ++i) start.values[i] = rect[i % 4];
            start.given = op.required;
        }
        out.push_back(start);
        for (size_t i = 0; i < op.params.size(); ++i) {
            std::string why;
            for (double extreme : {op.params[i].minimum, op.params[i].maximum}) {
                OpArgs args = start;
                // A choice is stored as a position in its list, so a nonzero extreme becomes the
                // last index: seven choices give 6.
                if (op.params[i].type == ParamType::Choice) extreme = extreme ? double(op.params[i].choices.size() - 1) : 0;
                if (op.params[i].type == ParamType::Bool) extreme = extreme ? 1 : 0;
                args.values[i] = extreme;
                // The changed slot must count as given. Changing slot 2 of a bare operation raises
                // given from 0 to 3, which also brings slots 0 and 1 in.
                args.given = std::max(args.given, i + 1);
                // Slots that now count as given may still hold a NaN start value, so they take
                // their parameter's minimum instead.
                for (size_t j = 0; j < args.given; ++j)
                    if (std::isnan(args.values[j])) args.values[j] = op.params[j].minimum;
                // Only the changed value is checked; an extreme that the parameter refuses is
                // dropped and its reason ignored.
                if (checkValue(op.params[i], extreme, why)) out.push_back(args);
            }
        }
        return out;
    };
    for (const Operation& op : operations()) {
        for (const OpArgs& args : runs(op)) {
            std::string text = op.name;
            // This text only labels failures. The run receives args directly, so the parser plays
            // no part here.
            for (size_t i = 0; i < args.given; ++i) text += (i ? "," : "=") + std::to_string(args.values[i]);
            for (const auto& [kind, source] : images) {
                // A fresh copy for each run keeps one operation's changes from reaching the next.
                kit::Image image(source);
                OpIo io{image};
                // Operations that read more images get grey and colour ones of other sizes.
                const kit::Image grey = testutil::makeGreyImage(30, 20), colour = testutil::makeColourImage(40, 25);
                // Inputs are raw pointers, so both images must outlive the run. Three extra inputs
                // would be grey, colour, grey.
                for (int i = 0; i < op.extraInputs; ++i) io.inputs.push_back(i % 2 ? &colour : &grey);
                const bool ok = runOperation(op, io, args);
                if (ok) {
                    EXPECT_TRUE(image.isValid()) << text << " on " << kind;
                    EXPECT_GT(image.width(), 0u);
                    if (op.makesImages) {
                        EXPECT_FALSE(io.outputs.empty()) << text << " on " << kind;
                    }
                    for (const auto& made : io.outputs) EXPECT_TRUE(made && made->isValid()) << text << " on " << kind;
                } else {
                    EXPECT_NE(image.lastError()[0], 0) << text << " on " << kind << " failed without a reason";
                }
            }
        }
        kit::Image empty;
        OpIo io{empty};
        const kit::Image grey = testutil::makeGreyImage(30, 20);
        for (int i = 0; i < op.extraInputs; ++i) io.inputs.push_back(&grey);
        // The front entry is the plain start set, pushed before the extremes, so it exists even
        // for an operation without parameters.
        EXPECT_FALSE(runOperation(op, io, runs(op).front())) << op.name << " on an empty image";
        EXPECT_NE(empty.lastError()[0], 0) << op.name;
    }
}

TEST(Catalogue, ChoicesGiveTheirCodesAndSkewTakesPixels) {
    const Operation* rotate = findOperation("rotate");
    ASSERT_NE(rotate, nullptr);
    OpArgs args = startArgs(*rotate);
    const int interp = rotate->paramIndex("interp");
    ASSERT_GE(interp, 0);
    const struct {
        int position, code;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 3}, {5, 6}, {6, 8}};
    // values holds the position in the list and code() translates it. The two orders differ:
    // position 2 gives code 4, but position 4 gives code 3.
    for (const auto& c : cases) {
        args.values[size_t(interp)] = c.position;
        EXPECT_EQ(args.code(size_t(interp)), c.code) << c.position;
    }
    EXPECT_STREQ(rotate->params[size_t(interp)].choices[5].text, "Lanzcos (sharp)");

    // 5.5 pixels over 550 columns is a slope of 0.01: the far column moves 5 or 6 pixels.
    kit::Image image = testutil::makeColourImage(550, 40);
    kit::Image skewed(image);
    ASSERT_TRUE(runText(skewed, "skew=5.5,0,0,0,0")) << skewed.lastError();
    EXPECT_EQ(skewed.width(), image.width());
}

TEST(Catalogue, CropTakesTopDownCoordinates) {
    kit::Image image = testutil::makeColourImage(20, 10);
    const kit::Rgb topLeftOfRegion = image.pixelColor(4, 10 - 1 - 2, false);  // view (4, 2)
    ASSERT_TRUE(runText(image, "crop=4,2,5,3")) << image.lastError();
    EXPECT_EQ(image.width(), 5u);
    EXPECT_EQ(image.height(), 3u);
    // View row 2 was stored row 7 of 10; after the crop the region's top is stored row 2 of 3.
    EXPECT_EQ(image.pixelColor(0, 2, false), topLeftOfRegion);
}

TEST(Catalogue, QuarterTurnsAndDefaultsBehave) {
    kit::Image original = testutil::makeColourImage(9, 5);
    kit::Image image(original);
    // Four quarter turns must restore every pixel. The 9 x 5 shape would expose a turn that failed
    // to swap width and height.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(runText(image, "rotate-left"));
    EXPECT_TRUE(testutil::samePixels(original, image));
    ASSERT_TRUE(runText(image, "rotate"));  // 12.345 degrees, size kept
    EXPECT_EQ(image.width(), 9u);
    EXPECT_EQ(image.height(), 5u);
    kit::Image doubled(original);
    ASSERT_TRUE(runText(doubled, "resample"));
    EXPECT_EQ(doubled.width(), 18u);
    EXPECT_EQ(doubled.height(), 10u);
    kit::Image expanded(original);
    ASSERT_TRUE(runText(expanded, "expand"));
    // The start values add 40 columns and 20 rows in total, giving 49 x 25.
    EXPECT_EQ(expanded.width(), 9u + 40);
    EXPECT_EQ(expanded.height(), 5u + 20);
}

TEST(Catalogue, DecreaseBppFitsTheLimitAndKeepsTheTransparentColour) {
    kit::Image image = testutil::makeColourImage(64, 64);
    ASSERT_TRUE(runText(image, "decrease-bpp=4,1,0,200")) << image.lastError();
    EXPECT_EQ(image.bpp(), 4u);

    kit::Image indexed = testutil::makeIndexedImage(16, 16, 8);
    indexed.setTransIndex(7);
    const kit::Rgb transparent = indexed.paletteColor(7);
    ASSERT_TRUE(runText(indexed, "decrease-bpp=4,1")) << indexed.lastError();
    // A negative index would turn into a huge unsigned one in the palette lookup below, so the
    // test stops here.
    ASSERT_GE(indexed.transIndex(), 0);
    const kit::Rgb now = indexed.paletteColor(uint32_t(indexed.transIndex()));
    // The transparent entry may move when the palette shrinks, so its colour is compared instead
    // of its index. The three channel differences may sum to 90, for example 30 each.
    EXPECT_LE(std::abs(int(now.red) - transparent.red) + std::abs(int(now.green) - transparent.green) +
                  std::abs(int(now.blue) - transparent.blue),
              90);

    kit::Image low = testutil::makeIndexedImage(8, 8, 4);
    EXPECT_FALSE(runText(low, "decrease-bpp=8"));
    EXPECT_STREQ(low.lastError(), "DecreaseBpp: target BPP greater than source BPP");
}

TEST(Catalogue, CountColorsPrintsTheCount) {
    kit::Image image(6, 1, 24);
    image.setPixelColor(1, 0, kit::rgb(1, 2, 3));
    image.setPixelColor(2, 0, kit::rgb(1, 2, 4));
    std::string printed;
    ASSERT_TRUE(runText(image, "count-colors", &printed));
    // Four untouched pixels share one colour, and the two set pixels differ only by one in blue,
    // which makes three.
    EXPECT_EQ(printed, "The number of colors in the active image is: 3");
}

TEST(Catalogue, MixAndFloodFillTakeTopDownPlaces) {
    // A 3 x 2 red patch mixed at view (2, 1) of a 10 x 6 white image by copying.
    kit::Image image(10, 6, 24), patch(3, 2, 24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) image.setPixelColor(x, y, kit::rgb(255, 255, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) patch.setPixelColor(x, y, kit::rgb(255, 0, 0));
    patch.setPixelColor(0, 1, kit::rgb(0, 0, 255));  // the patch's top-left pixel
    const Operation* op = nullptr;
    OpArgs args;
    std::string error;
    // Parsed directly instead of through runText, because the patch has to be added to io.inputs
    // before the run.
    ASSERT_TRUE(parseOperation("mix=7,2,1", op, args, error)) << error;  // OpSrcCopy
    OpIo io{image};
    io.inputs.push_back(&patch);
    ASSERT_TRUE(runOperation(*op, io, args)) << image.lastError();
    EXPECT_EQ(image.pixelColor(2, 6 - 1 - 1, false), kit::rgb(0, 0, 255));
    // The patch covers columns 2 to 4 and view rows 1 to 2, so this is its bottom-right corner and
    // column 5 is the first one outside.
    EXPECT_EQ(image.pixelColor(4, 6 - 1 - 2, false), kit::rgb(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 6 - 1 - 2, false), kit::rgb(255, 255, 255));

    // Flood fill from view (0, 0) paints the white area, not the patch.
    ASSERT_TRUE(runText(image, "flood-fill=0,0,00FF00"));
    EXPECT_EQ(image.pixelColor(0, 5, false), kit::rgb(0, 255, 0));
    EXPECT_EQ(image.pixelColor(3, 4, false), kit::rgb(255, 0, 0));
}

TEST(Catalogue, PolygonSelectionTakesTopDownCorners) {
    // The triangle of the view's top-left half of a 10 x 10 image.
    kit::Image image(10, 10, 24);
    ASSERT_TRUE(runText(image, "select-polygon=200,0,0,9,0,0,9")) << image.lastError();
    // The first argument, 200, is the mask value, followed by x,y pairs. View (1, 1) lies at index
    // 81, inside the triangle since 1 + 1 is below 9; view (8, 8) lies at index 18, outside it.
    EXPECT_EQ(image.selectionMask()[(10 - 1 - 1) * 10 + 1], 200);  // view (1, 1)
    EXPECT_EQ(image.selectionMask()[(10 - 1 - 8) * 10 + 8], 0);    // view (8, 8)

    // An odd coordinate count, a coordinate that is not a number, and only two corners. All three
    // get through the parser and are refused by the run, which has to leave a message on the
    // image.
    for (const char* bad :
         {"select-polygon=255,1,2,3", "select-polygon=255,1,2,x,4,5,6", "select-polygon=255,1,2,3,4"}) {
        kit::Image other(10, 10, 24);
        EXPECT_FALSE(runText(other, bad)) << bad;
        EXPECT_NE(other.lastError()[0], 0) << bad;
    }
}
