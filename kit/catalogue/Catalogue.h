// The catalogue of image operations. Each operation declares itself once: its name, a one-line
// summary, its parameters (name, label, tip, type, start value, range, the texts of a choice),
// the function that runs it and the message it may report. The command line, the desktop's
// commands, their parameter dialogs and the remembered dialog values all read it.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Image.h"

namespace kit {

// Text: a string, only as the last parameter; it takes the rest of the argument, commas
// included. Its value is a position in OpArgs::texts.
enum class ParamType { Int, Float, Bool, Colour, Choice, Text };

// A start value that depends on the image (e.g. twice its width); the operation computes it.
inline constexpr double kFromImage = std::numeric_limits<double>::quiet_NaN();

// One entry of a choice: the text a dialog's list shows and the code the operation gets.
struct ChoiceSpec {
    const char* text;
    int code;
};

struct ParamSpec {
    const char* name;   // key of the remembered value; typed in this order after "NAME="
    const char* label;  // the dialog's label
    const char* tip;    // one line for the tool tip and the listing
    ParamType type;
    double start;  // kFromImage: the operation computes it
    double minimum = 0;
    double maximum = 0;
    std::vector<ChoiceSpec> choices = {};  // Choice: the value is a position in this list
};

// The values of one run, one per parameter, start values filled in.
struct Operation;

class OpArgs {
public:
    const Operation* op = nullptr;
    std::vector<double> values;
    std::vector<std::string> texts;  // the strings of Text parameters
    size_t given = 0;  // how many were written by the caller (the rest are start values)

    double operator[](size_t i) const { return values[i]; }
    bool isGiven(size_t i) const { return i < given; }
    int integer(size_t i) const { return int(values[i]); }
    bool flag(size_t i) const { return values[i] != 0; }
    Rgb colour(size_t i) const;  // 0xRRGGBB
    int code(size_t i) const;    // a choice's code (the value is its position in the list)
    std::string text(size_t i) const;  // a Text parameter's string; empty when not given
};

// What an operation works on and hands back besides the image it changes in place.
struct OpIo {
    Image& image;
    std::vector<const Image*> inputs = {};                  // extra inputs (Operation::extraInputs of them)
    std::vector<std::unique_ptr<Image>> outputs = {};       // images an operation makes (makesImages)
    std::string report = {};                                // the operation's message, filled in
};

struct Operation {
    const char* name;
    const char* summary;
    std::vector<ParamSpec> params;
    size_t required;  // leading parameters that have no start value
    bool (*run)(OpIo& io, const OpArgs& args);
    const char* message = nullptr;  // what it reports on success, printf-style (count-colors)
    int extraInputs = 0;            // further images it reads (combine, mix)
    bool makesImages = false;       // results go to `outputs` (splits, FFT); the image stays

    // Position of a parameter by name, or -1.
    int paramIndex(std::string_view param) const;
};

const std::vector<Operation>& operations();
const Operation* findOperation(std::string_view name);

// Start values of an operation's parameters (kFromImage where the image decides).
OpArgs startArgs(const Operation& op);
// Checks a value against a parameter's type and range; the reason on failure.
bool checkValue(const ParamSpec& param, double value, std::string& error);
// Parses "NAME" or "NAME=ARG,ARG,...": checks the count, types and ranges, fills start values.
bool parseOperation(std::string_view text, const Operation*& operation, OpArgs& args, std::string& error);
// Runs an operation on io.image with the arguments; a failure leaves its reason in lastError().
bool runOperation(const Operation& op, OpIo& io, const OpArgs& args);

// The listing of `ravlo-cli ops`: every operation with its parameters and start values.
std::string describeOperations();

}  // namespace kit
