// Catalogue entries of the histogram family: stretches, equalisation, normalisation, the
// logarithmic and square-root mappings, and the colour count.
#include <cstdio>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/Histogram.h"
#include "kit/ops/OctreeQuantizer.h"

namespace kit {
namespace {

using namespace entries;

// Adapts the histogram operations and the colour count to the one handler signature the catalogue
// stores. Each handler works on io.image and passes on the operation's success flag. Arguments are
// read by position, so an index used in a handler must match the order of the parameters in
// addHistogramOperations.
bool runStretch(OpIo& io, const OpArgs& a) { return histogramStretch(io.image, a.code(0), a[1]); }
bool runEqualize(OpIo& io, const OpArgs&) { return histogramEqualize(io.image); }
bool runNormalize(OpIo& io, const OpArgs&) { return histogramNormalize(io.image); }
bool runLog(OpIo& io, const OpArgs&) { return histogramLog(io.image); }
bool runRoot(OpIo& io, const OpArgs&) { return histogramRoot(io.image); }

// Used both to format the report and as the text registered with the entry, so the two cannot
// drift apart. The %d needs an int, hence the cast in runCountColors.
constexpr const char* kColourCountMessage = "The number of colors in the active image is: %d";

bool runCountColors(OpIo& io, const OpArgs&) {
    // 16777216 is 256 * 256 * 256, the number of different 24-bit colours.
    OctreeQuantizer quantizer(16777216, 8);
    if (!quantizer.scan(io.image)) return io.image.fail("Count Colors: invalid image");
    char text[96];
    std::snprintf(text, sizeof text, kColourCountMessage, int(quantizer.colorCount()));
    io.report = text;
    return true;
}

}  // namespace

void addHistogramOperations(std::vector<Operation>& catalogue) {
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    // The order fixes the indexes in runStretch: method is a.code(0), threshold is a[1]. The limit
    // is 0.5 because half cut at each end already covers all pixels.
    push({"stretch",
          "histogram stretch, cutting a share of the pixels at each end",
          {choice("method", "Method", "which channels are stretched together", 0,
                  {{"luminance", 0}, {"linked", 1}, {"independent", 2}}),
           number("threshold", "Threshold", "share of pixels cut at each end (0.005 is 0.5%)", 0, 0, 0.5)},
          0,
          runStretch});
    push({"equalize", "histogram equalisation", {}, 0, runEqualize});
    push({"normalize", "histogram normalisation", {}, 0, runNormalize});
    push({"log", "logarithmic mapping", {}, 0, runLog});
    push({"root", "square-root mapping", {}, 0, runRoot});
    push({"count-colors", "print the number of distinct colours", {}, 0, runCountColors, kColourCountMessage});
}

}  // namespace kit
