// Catalogue entries of the alpha, transparency and selection family.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/alpha/Alpha.h"
#include "kit/ops/selection/Selection.h"

namespace kit {
namespace {

using namespace entries;

bool runCreate(OpIo& io, const OpArgs&) { return alphaCreate(io.image); }
bool runDelete(OpIo& io, const OpArgs&) { return alphaDelete(io.image); }
bool runInvert(OpIo& io, const OpArgs&) { return alphaInvert(io.image); }
// The declared range of 0 to 255 means a parsed level fits the cast unchanged.
bool runMaximum(OpIo& io, const OpArgs& a) { return alphaSetMaximum(io.image, uint8_t(a.integer(0))); }
bool runPaletteToggle(OpIo& io, const OpArgs&) { return alphaPaletteToggle(io.image); }
bool runFromLightness(OpIo& io, const OpArgs&) { return alphaFromLightness(io.image); }

// alphaStrip takes only the image, so the background colour travels in its transparent colour. The
// validity check comes first so that a failing call does not set it.
bool runStrip(OpIo& io, const OpArgs& a) {
    if (!io.image.isValid()) return io.image.fail("AlphaStrip: invalid image");
    io.image.setTransColor(a.colour(0));
    return alphaStrip(io.image);
}

// Runs a maker of one grey image into io.outputs.
template <bool (*Make)(Image&, Image&)>
bool runMaker(OpIo& io, const OpArgs&) {
    // The new image joins io.outputs only when Make succeeds, and io.outputs then owns it. On
    // failure it is freed here and the list stays as it was.
    auto out = std::make_unique<Image>();
    if (!Make(io.image, *out)) return false;
    io.outputs.push_back(std::move(out));
    return true;
}

bool runSelectColour(OpIo& io, const OpArgs& a) {
    return selectColour(io.image, a.colour(0), uint8_t(a.integer(1)));
}

// Top-down X, Y, W, H as crop takes them.
bool runSelectRect(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("SelectRectangle: invalid image");
    const int64_t h = image.height();
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Worked in 64 bits so that x + w and h - y - rh cannot wrap before clamp32 brings them into
    // the range of Rect.
    const int64_t x = int64_t(a[0]), y = int64_t(a[1]), w = int64_t(a[2]), rh = int64_t(a[3]);
    // Rows are flipped to count from the bottom, with top the larger value. For height 100 and X,
    // Y, W, H of 10, 20, 30, 40 the result is left 10, top 80, right 40, bottom 40, so right -
    // left is still W and top - bottom is still H.
    const Rect rect{clamp32(x), clamp32(h - y), clamp32(x + w), clamp32(h - y - rh)};
    return selectRectangle(image, rect, uint8_t(a.integer(4)));
}

// "X,Y,X,Y,..." in top-down pixel coordinates; at least three corners.
bool runSelectPolygon(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("SelectPolygon: invalid image");
    // An omitted text comes back empty; the loop then does nothing and an empty corner list is
    // passed on.
    const std::string text = a.text(1);
    std::vector<long> numbers;
    for (const char* p = text.c_str(); *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // end == p means no number was found, as in the gap of "1,,2". Other characters after a
        // number, such as the point in "10.5", are refused too.
        if (end == p || (*end && *end != ','))
            return image.fail("SelectPolygon: corners are X,Y,X,Y,... in whole pixels");
        // The limit lets long narrow to int32_t later and keeps h - 1 - y within range.
        numbers.push_back(std::clamp<long>(v, -1000000, 1000000));
        // Steps over the comma, or stays on the terminator to end the loop. A single trailing
        // comma is therefore accepted.
        p = *end ? end + 1 : end;
    }
    if (numbers.size() % 2) return image.fail("SelectPolygon: a corner lacks its Y");
    const int32_t h = int32_t(image.height());
    std::vector<Point> corners;
    // A corner names a pixel, not an edge, hence h - 1 - y where runSelectRect uses h - y: at
    // height 100, top row 0 becomes row 99.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        corners.push_back({int32_t(numbers[i]), h - 1 - int32_t(numbers[i + 1])});
    return selectPolygon(image, corners, uint8_t(a.integer(0)));
}

// Builds an entry without parameters whose results go to io.outputs. makesImages has to agree with
// what run does, as describeOperations tells users from it that new images are saved.
Operation maker(const char* name, const char* summary, bool (*run)(OpIo&, const OpArgs&)) {
    Operation op{name, summary, {}, 0, run};
    op.makesImages = true;
    return op;
}

}  // namespace

// The order here is the order of the listing. The number before each run function counts the
// leading parameters that must be given; later ones fall back to their start values. The run
// functions read arguments by position, so a parameter list and its function must change together.
void addAlphaOperations(std::vector<Operation>& catalogue) {
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    push({"alpha-create", "add an opaque alpha channel", {}, 0, runCreate});
    push({"alpha-delete", "remove the alpha channel", {}, 0, runDelete});
    push({"alpha-invert", "invert the alpha channel", {}, 0, runInvert});
    push({"opacity",
          "the opacity the alpha channel is shown at (adds one when missing)",
          {integer("level", "Opacity", "alpha maximum, 0 to 255", 255, 0, 255)},
          0,
          runMaximum});
    push({"alpha-palette", "switch the palette's alpha on or off", {}, 0, runPaletteToggle});
    push({"alpha-strip",
          "blend the image over a colour by its alpha and drop the alpha",
          {colour("colour", "Background", "the colour shown through transparent pixels", 0xFFFFFF)},
          0,
          runStrip});
    push({"alpha-from-lightness", "light areas become transparent", {}, 0, runFromLightness});
    push(maker("alpha-split", "the alpha channel as a grey image", runMaker<alphaSplit>));
    push(maker("transparency-mask", "what shows, as a grey image: alpha, 0 on the transparent colour",
               runMaker<transparencyMask>));
    push({"select-colour",
          "select every pixel of a colour",
          {colour("colour", "Color", "the colour to select", 0xFFFFFF),
           integer("level", "Level", "selection level given", 255, 0, 255)},
          1,
          runSelectColour});
    // Four of the five are required: select-rect=10,20,30,40 runs with level 255.
    push({"select-rect",
          "select a rectangle",
          {integer("x", "X", "left column", 0, -kBig, kBig), integer("y", "Y", "top row", 0, -kBig, kBig),
           integer("w", "Width", "width in pixels", 0, 0, kBig), integer("h", "Height", "height in pixels", 0, 0, kBig),
           integer("level", "Level", "selection level given", 255, 0, 255)},
          4,
          runSelectRect});
    // The corners come last because only a trailing text parameter may contain commas. In
    // select-polygon=255,0,0,9,0,9,9 the level is 255 and the corners are put back together as
    // "0,0,9,0,9,9".
    push(
        {"select-polygon",
         "select the inside of a polygon",
         {integer("level", "Level", "selection level given", 255, 0, 255),
          {"corners", "Corners", "X,Y,X,Y,... from the top left, three corners or more", ParamType::Text, 0}},
         0,
         runSelectPolygon});
    push(maker("selection-grey", "the selection as a grey image", runMaker<selectionToGrey>));
}

}  // namespace kit
