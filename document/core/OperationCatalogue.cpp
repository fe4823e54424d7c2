// The operations of the catalogue: arguments with the parameter set's start values, and the
// kit calls they make.
#include "document/core/OperationCatalogue.h"

#include <cmath>
#include <cstdio>

#include "document/core/OctreeQuantizer.h"

namespace ravlo {

namespace {

bool countColors(kit::Image& image, const OpValues&, std::string& printed) {
    OctreeQuantizer quantizer(16777216, 8);
    if (!quantizer.scan(image)) return image.fail("Count Colors: the image has no pixels");
    printed = "The number of colors in the active image is: " + std::to_string(quantizer.colorCount());
    return true;
}

}  // namespace

const std::vector<Operation>& operationCatalogue() {
    static const std::vector<Operation> catalogue = {
        {"count-colors", "print the number of distinct colours", {}, 0, countColors},
    };
    return catalogue;
}

}  // namespace ravlo
