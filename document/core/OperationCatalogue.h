// The catalogue of image operations that the command line runs by name: each operation
// declares its arguments once (name, type, start value, range) and the function that runs it.
// The start values are those of the program's parameter set.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Image.h"

namespace ravlo {

enum class ArgType { Int, Float, Bool, Colour };

// A start value that depends on the image (e.g. a slope of 5.5 pixels over the width).
inline constexpr double kFromImage = std::numeric_limits<double>::quiet_NaN();

struct OpArgument {
    const char* name;
    ArgType type;
    double start;  // kFromImage: the operation computes it
    double minimum;
    double maximum;
};

struct OpValues {
    std::vector<double> values;  // one per argument, start values filled in
    size_t given = 0;            // how many the user wrote
    double operator[](size_t i) const { return values[i]; }
    bool isGiven(size_t i) const { return i < given; }
};

struct Operation {
    const char* name;
    const char* summary;
    std::vector<OpArgument> arguments;
    size_t required;  // leading arguments without a start value
    // Runs on the image in place; `printed` receives what the operation reports (count-colors).
    bool (*run)(kit::Image& image, const OpValues& values, std::string& printed);
};

const std::vector<Operation>& operationCatalogue();
const Operation* findOperation(std::string_view name);

// Parses "NAME" or "NAME=ARG,ARG,...": checks the count, types and ranges, fills start values.
bool parseOperation(std::string_view text, const Operation*& operation, OpValues& values, std::string& error);

// The listing of `ravlo-cli ops`: every operation with its arguments and start values.
std::string describeOperations();

}  // namespace ravlo
