// Catalogue entries of the channels family: splits into grey images and combines.
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/channels/Channels.h"

namespace kit {
namespace {

using namespace entries;

// Connects the channel splits and combines to the catalogue: small adapters unpack the arguments
// and images of an OpIo and call the kit's channel functions, and addChannelOperations describes
// each entry and names its adapter. A split puts its results in io.outputs, while the combines and
// the alpha entry read io.inputs and change io.image. The extraInputs number set on an entry must
// match what its adapter reads.
bool runSplit(OpIo& io, const OpArgs& a) { return splitChannels(io.image, a.code(0), io.outputs); }

// The image is the first channel; the extra inputs are the others, in order.
bool combineInto(OpIo& io, int space) {
    std::vector<const Image*> channels{&io.image};
    channels.insert(channels.end(), io.inputs.begin(), io.inputs.end());
    Image result;
    // The channels go into a separate image because io.image is itself the first source. On
    // failure the reason is carried over from the temporary result, so the caller finds it on
    // io.image.
    if (!combineChannels(result, channels.data(), int(channels.size()), space)) return io.image.fail(result.lastError());
    io.image.replacePixels(std::move(result));
    return true;
}
bool runCombine(OpIo& io, const OpArgs& a) { return combineInto(io, a.code(0)); }
bool runCombineCmyk(OpIo& io, const OpArgs&) { return combineInto(io, kSpaceCmyk); }
// Reads inputs[0] directly, so the caller must supply the one image that extraInputs asks for.
bool runSetAlpha(OpIo& io, const OpArgs&) { return setAlphaFromImage(io.image, *io.inputs[0]); }

}  // namespace

void addChannelOperations(std::vector<Operation>& catalogue) {
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    Operation split{"split",
                    "split into grey images, one per channel of a colour space",
                    {choice("space", "Color Space", "the colour space", 0,
                            {{"RGB", kSpaceRgb}, {"HSL", kSpaceHsl}, {"YUV", kSpaceYuv}, {"YIQ", kSpaceYiq},
                             {"XYZ", kSpaceXyz}, {"CMYK", kSpaceCmyk}})},
                    0,
                    runSplit};
    // Set by name after the braces, so that message and extraInputs, which come before it in
    // Operation, keep their defaults.
    split.makesImages = true;
    push(std::move(split));
    Operation combine{"combine",
                      "combine the image and two more grey images as the channels of a colour space",
                      {choice("space", "Color Space", "the colour space the three images are read in", 0,
                              {{"RGB", kSpaceRgb}, {"HSL", kSpaceHsl}, {"YUV", kSpaceYuv}, {"YIQ", kSpaceYiq},
                               {"XYZ", kSpaceXyz}})},
                      0,
                      runCombine};
    combine.extraInputs = 2;
    push(std::move(combine));
    Operation cmyk{"combine-cmyk", "combine the image and three more grey images as C, M, Y and K", {}, 0,
                   runCombineCmyk};
    // Three inputs plus the image itself give combineInto four channels.
    cmyk.extraInputs = 3;
    push(std::move(cmyk));
    Operation alpha{"alpha-set", "the lightness of another image becomes the alpha channel", {}, 0, runSetAlpha};
    alpha.extraInputs = 1;
    push(std::move(alpha));
}

}  // namespace kit
