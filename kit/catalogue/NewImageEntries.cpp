// Catalogue entries of the compression round trip and the drop shadow.
#include <cstdio>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/Colour.h"
#include "kit/ops/mix/Shadow.h"

namespace kit {
namespace {

using namespace entries;

// What a quality does to the image: encoded into memory and decoded back.
bool runCompression(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("Encode: no image");
    // Grey images keep their depth; others are brought to 24 bits, so that colours are encoded
    // directly and not as palette indexes.
    if (!image.isGrey() && image.bpp() != 24 && !increaseBpp(image, 24)) return false;
    // -1 is no palette index, so no colour stays marked as transparent for the round trip.
    image.setTransIndex(-1);
    image.setJpegQuality(float(a[0]));
    const uint32_t type = a.code(1);
    // The encoded file exists in this buffer alone; its length is the size given in the report.
    std::vector<uint8_t> bytes;
    if (!image.encode(bytes, type)) return false;
    // Decoding goes into a second image, so a failure here does not replace the pixels. The error
    // is then recorded in that second image and has to be copied over for the caller to see it.
    Image decoded;
    if (!decoded.decode(bytes.data(), bytes.size(), type)) return image.fail(decoded.lastError());
    image.replacePixels(std::move(decoded));
    char text[96];
    std::snprintf(text, sizeof text, "q = %.3f, size = %zu", a[0], bytes.size());
    io.report = text;
    return true;
}

// Indexes follow the parameter order of the shadow entry. A Y displacement of 5, meaning down,
// becomes dy = -5.
bool runShadow(OpIo& io, const OpArgs& a) {
    ShadowOptions options;
    options.dx = a.integer(0);
    options.dy = -a.integer(1);  // the argument counts downwards, the kit upwards
    options.radius = float(a[2]);
    options.intensity = a.integer(3);
    options.relative = a.flag(4);
    options.colour = a.colour(5);
    options.background = a.colour(6);
    return addShadow(io.image, options);
}

}  // namespace

void addNewImageOperations(std::vector<Operation>& catalogue) {
    // Quality is a[0] and format is a.code(1) in runCompression; the choice values are the kit's
    // type codes and go to encode and decode unchanged.
    catalogue.push_back({"jpeg-compress",
                         "what a compression quality does: the image encoded into memory and decoded back",
                         {number("quality", "Level [0 ... 255]", "the compression quality", 50, 0, 100),
                          choice("format", "Format", "the compression", 0,
                                 {{"Jpeg standard (JPG)", kTypeJpg}, {"Jpeg 2000 (JPC, JP2)", kTypeJpc}})},
                         0,
                         runCompression,
                         "q = %.3f, size = %d"});
    // Reordering these parameters means renumbering the indexes in runShadow, as nothing else ties
    // them together.
    catalogue.push_back({"shadow",
                         "a drop shadow behind the object on a plain background",
                         {integer("dx", "X displacement", "how far the shadow falls to the right", 5, -kBig, kBig),
                          integer("dy", "Y displacement", "how far the shadow falls down", 5, -kBig, kBig),
                          number("radius", "Smoothing radius", "Gaussian softening", 5, 0, 20),
                          integer("intensity", "Shadow intensity", "range: 0 to 255", 128, 0, 255),
                          flag("relative", "Relative to lightness", "1: light parts cast a lighter shadow", false),
                          colour("colour", "Shadow Color", "the shadow's colour", 0x000000),
                          colour("background", "Background Color", "the plain background", 0xFFFFFF)},
                         0,
                         runShadow});
}

}  // namespace kit
