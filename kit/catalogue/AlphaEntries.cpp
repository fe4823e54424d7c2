// Catalogue entries of the alpha, transparency and selection family.
#include <algorithm>
#include <memory>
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
bool runMaximum(OpIo& io, const OpArgs& a) { return alphaSetMaximum(io.image, uint8_t(a.integer(0))); }
bool runPaletteToggle(OpIo& io, const OpArgs&) { return alphaPaletteToggle(io.image); }
bool runFromLightness(OpIo& io, const OpArgs&) { return alphaFromLightness(io.image); }

bool runStrip(OpIo& io, const OpArgs& a) {
    if (!io.image.isValid()) return io.image.fail("AlphaStrip: invalid image");
    io.image.setTransColor(a.colour(0));
    return alphaStrip(io.image);
}

// Runs a maker of one grey image into io.outputs.
template <bool (*Make)(Image&, Image&)>
bool runMaker(OpIo& io, const OpArgs&) {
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
    const int64_t x = int64_t(a[0]), y = int64_t(a[1]), w = int64_t(a[2]), rh = int64_t(a[3]);
    const Rect rect{clamp32(x), clamp32(h - y), clamp32(x + w), clamp32(h - y - rh)};
    return selectRectangle(image, rect, uint8_t(a.integer(4)));
}

Operation maker(const char* name, const char* summary, bool (*run)(OpIo&, const OpArgs&)) {
    Operation op{name, summary, {}, 0, run};
    op.makesImages = true;
    return op;
}

}  // namespace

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
    push({"select-rect",
          "select a rectangle",
          {integer("x", "X", "left column", 0, -kBig, kBig), integer("y", "Y", "top row", 0, -kBig, kBig),
           integer("w", "Width", "width in pixels", 0, 0, kBig), integer("h", "Height", "height in pixels", 0, 0, kBig),
           integer("level", "Level", "selection level given", 255, 0, 255)},
          4,
          runSelectRect});
    push(maker("selection-grey", "the selection as a grey image", runMaker<selectionToGrey>));
}

}  // namespace kit
