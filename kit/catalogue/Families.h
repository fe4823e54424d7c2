// Each family of operations adds its catalogue entries, in the order `ravlo-cli ops` lists them.
#pragma once

#include <vector>

#include "kit/catalogue/Catalogue.h"

namespace kit {

void addGeometryOperations(std::vector<Operation>& catalogue);
void addColourOperations(std::vector<Operation>& catalogue);
void addHistogramOperations(std::vector<Operation>& catalogue);
void addFilterOperations(std::vector<Operation>& catalogue);
void addChannelOperations(std::vector<Operation>& catalogue);
void addAlphaOperations(std::vector<Operation>& catalogue);
void addMixOperations(std::vector<Operation>& catalogue);
void addTextOperations(std::vector<Operation>& catalogue);
void addNewImageOperations(std::vector<Operation>& catalogue);

}  // namespace kit
