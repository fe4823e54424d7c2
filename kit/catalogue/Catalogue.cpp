// Lookup, parsing and listing of the catalogue's operations.
#include "kit/catalogue/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/catalogue/Families.h"

namespace kit {

// Colours are kept as the number 0xRRGGBB in a double, which holds it exactly. 0xFF8000 gives red
// 255, green 128, blue 0.
Rgb OpArgs::colour(size_t i) const {
    const auto v = static_cast<uint32_t>(values[i]);
    return rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// A choice argument holds a position in the list, and this turns it into the code the operation
// works with. Positions outside the list are clamped to its first or last entry; without a list
// the plain integer is returned.
int OpArgs::code(size_t i) const {
    const auto& choices = op->params[i].choices;
    const size_t position = size_t(std::max(0, integer(i)));
    return choices.empty() ? integer(i) : choices[std::min(position, choices.size() - 1)].code;
}

// For a given text, values[i] is its position in texts, as parseOperation stores it. An omitted
// one still holds its start value, which is no such position, so isGiven must be asked first.
std::string OpArgs::text(size_t i) const {
    if (!isGiven(i)) return {};
    const auto position = size_t(values[i]);
    return position < texts.size() ? texts[position] : std::string();
}

// The match is exact and case-sensitive, so the upper-case names shown in the listing are not
// found. Returns -1 when there is no match.
int Operation::paramIndex(std::string_view param) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (param == params[i].name) return int(i);
    return -1;
}

// Built once, on the first call, and constant from then on. findOperation and OpArgs::op hand out
// pointers into this vector, so it must not grow or be rebuilt later. The order of the calls is
// the order of the listing, and of two equal names findOperation returns the earlier.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> catalogue = [] {
        std::vector<Operation> all;
        addGeometryOperations(all);
        addColourOperations(all);
        addHistogramOperations(all);
        addFilterOperations(all);
        addChannelOperations(all);
        addAlphaOperations(all);
        addMixOperations(all);
        addTextOperations(all);
        addNewImageOperations(all);
        return all;
    }();
    return catalogue;
}

const Operation* findOperation(std::string_view name) {
    for (const Operation& op : operations())
        if (name == op.name) return &op;
    return nullptr;
}

// Gives values one entry per parameter, which the indexed access elsewhere depends on. A NaN
// start, listed as "from the image", is passed through for the operation to resolve. args keeps a
// pointer to op, so op must outlive it.
OpArgs startArgs(const Operation& op) {
    OpArgs args;
    args.op = &op;
    for (const ParamSpec& p : op.params) args.values.push_back(p.start);
    return args;
}

namespace {

std::string upper(const char* name) {
    std::string out(name);
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Turns one argument into the double kept in OpArgs. The strto functions report where they
// stopped, and anything left over there makes the argument invalid.
bool parseValue(const std::string& text, const ParamSpec& param, double& value, std::string& error) {
    const std::string what = "argument " + upper(param.name);
    // Needed up front: an empty string leaves nothing over and would otherwise pass as 0.
    if (text.empty()) {
        error = what + " is empty";
        return false;
    }
    char* end = nullptr;
    switch (param.type) {
        case ParamType::Text:
            return true;  // stored by parseOperation
        case ParamType::Colour: {
            // The hash is optional, so "#FF8000" and "FF8000" give the same value. The short form
            // "F80" is refused by its length.
            const std::string hex = text[0] == '#' ? text.substr(1) : text;
            const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
            if (hex.size() != 6 || *end) {
                error = what + " must be a colour RRGGBB, not \"" + text + "\"";
                return false;
            }
            value = double(v);
            return true;
        }
        case ParamType::Bool:
        case ParamType::Choice:
        case ParamType::Int: {
            // Base 10 only: "12px" stops at the p and "0x10" at the x, and both are refused. Bool
            // and Choice come this way too and get their limits from checkValue.
            const long long v = std::strtoll(text.c_str(), &end, 10);
            if (*end) {
                error = what + " must be a whole number, not \"" + text + "\"";
                return false;
            }
            value = double(v);
            break;
        }
        case ParamType::Float:
            value = std::strtod(text.c_str(), &end);
            // strtod also accepts "nan" and "inf", and gives infinity for "1e999". NaN must not
            // get through, as it marks a start value taken from the image.
            if (*end || !std::isfinite(value)) {
                error = what + " must be a number, not \"" + text + "\"";
                return false;
            }
            break;
    }
    if (!checkValue(param, value, error)) {
        // checkValue supplies only the end of the sentence, starting with a space; the argument's
        // name goes in front.
        error = what + error;
        return false;
    }
    return true;
}

std::string formatStart(const ParamSpec& param) {
    // Has to come before the cast to unsigned below, which is undefined for NaN.
    if (std::isnan(param.start)) return "from the image";
    char text[64];
    if (param.type == ParamType::Text) return "the kit's sample text";
    if (param.type == ParamType::Colour) std::snprintf(text, sizeof text, "%06X", unsigned(param.start));
    else std::snprintf(text, sizeof text, "%g", param.start);
    return text;
}

}  // namespace

// Bool, Colour and Choice take their limits from the type and ignore the minimum and maximum of
// the record. Both ends are included, and NaN and infinity fail for these and the numeric types.
// On failure error gets only the end of a sentence, to which the caller adds the name.
bool checkValue(const ParamSpec& param, double value, std::string& error) {
    double minimum = param.minimum, maximum = param.maximum;
    if (param.type == ParamType::Bool) minimum = 0, maximum = 1;
    if (param.type == ParamType::Colour) minimum = 0, maximum = 0xFFFFFF;
    // The value is a position: three choices allow 0 to 2. Converting before subtracting gives -1
    // for an empty list instead of a wrapped size, so no value passes.
    if (param.type == ParamType::Choice) minimum = 0, maximum = double(param.choices.size()) - 1;
    if (param.type == ParamType::Text) return true;
    if (std::isfinite(value) && value >= minimum && value <= maximum) return true;
    char range[128];
    std::snprintf(range, sizeof range, " must be between %.10g and %.10g", minimum, maximum);
    error = range;
    return false;
}

// Reads NAME or NAME=A,B,... into an operation and its arguments. After a failure, operation may
// already be set and args partly filled, so callers must go by the result alone.
bool parseOperation(std::string_view text, const Operation*& operation, OpArgs& args, std::string& error) {
    // Only the first equals sign separates, so a text argument may contain more of them. Without
    // one, substr takes the whole string as the name.
    const size_t eq = text.find('=');
    const std::string name(text.substr(0, eq));
    operation = findOperation(name);
    if (!operation) {
        error = "unknown operation \"" + name + "\" (ravlo-cli ops lists them)";
        return false;
    }
    // Stays empty without an equals sign, while "opacity=" yields one empty part. So "opacity"
    // runs with its start value and "opacity=" is refused as an empty argument.
    std::vector<std::string> parts;
    if (eq != std::string_view::npos) {
        std::string_view rest = text.substr(eq + 1);
        for (;;) {
            const size_t comma = rest.find(',');
            parts.emplace_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    }
    const auto& params = operation->params;
    // A trailing text parameter takes the rest, commas included.
    if (!params.empty() && params.back().type == ParamType::Text && parts.size() > params.size()) {
        // Puts back the commas the split removed. With two parameters, the parts 255, 0, 0, 9
        // become 255 and "0,0,9".
        for (size_t i = params.size(); i < parts.size(); ++i) parts[params.size() - 1] += "," + parts[i];
        parts.resize(params.size());
    }
    if (parts.size() < operation->required || parts.size() > params.size()) {
        error = name + ": expects ";
        error += operation->required == params.size()
                     ? std::to_string(params.size())
                     : std::to_string(operation->required) + " to " + std::to_string(params.size());
        error += " arguments, got " + std::to_string(parts.size());
        return false;
    }
    // Start values go in first, so parameters after the last given one keep them. This follows the
    // count check, which keeps the loop below within values.
    args = startArgs(*operation);
    args.given = parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (params[i].type == ParamType::Text) {
            // The value is the text's position in args.texts, read back by OpArgs::text.
            args.values[i] = double(args.texts.size());
            args.texts.push_back(parts[i]);
            continue;
        }
        if (!parseValue(parts[i], params[i], args.values[i], error)) {
            error = name + ": " + error;
            return false;
        }
    }
    return true;
}

// The report and error text are cleared first, so what is found afterwards belongs to this run.
// Too few extra images stop it before op.run; surplus ones are let through. A failure without a
// text of its own gets a general one, so callers find a reason in lastError().
bool runOperation(const Operation& op, OpIo& io, const OpArgs& args) {
    io.report.clear();
    io.image.clearLastError();
    if (io.inputs.size() < size_t(op.extraInputs))
        return io.image.fail((std::string(op.name) + ": needs " + std::to_string(op.extraInputs) + " more images").c_str());
    const bool ok = op.run(io, args);
    if (!ok && !io.image.lastError()[0]) io.image.fail((std::string(op.name) + ": operation failed").c_str());
    return ok;
}

std::string describeOperations() {
    std::string out;
    for (const Operation& op : operations()) {
        std::string required, optional;
        for (size_t i = 0; i < op.params.size(); ++i) {
            // Arguments are positional, so the required ones are simply the first op.required
            // parameters.
            std::string& part = i < op.required ? required : optional;
            part += (part.empty() ? "" : ",") + upper(op.params[i].name);
        }
        std::string usage = op.name;
        // Brackets mark what may be left out, including the separator before it:
        // select-rect=X,Y,W,H[,LEVEL] when some are required, opacity[=LEVEL] when none are.
        if (!required.empty()) usage += "=" + required + (optional.empty() ? "" : "[," + optional + "]");
        else if (!optional.empty()) usage += "[=" + optional + "]";
        out += usage + "\n    " + op.summary + "\n";
        if (op.extraInputs)
            out += "    reads " + std::to_string(op.extraInputs) + " more image" + (op.extraInputs > 1 ? "s" : "") +
                   " (ravlo-cli run: --input FILE each)\n";
        if (op.makesImages) out += "    makes new images (ravlo-cli run saves them as OUT-1, OUT-2, ...)\n";
        for (const ParamSpec& p : op.params) {
            char line[512];
            const std::string start = formatStart(p), name = upper(p.name);
            switch (p.type) {
                case ParamType::Colour:
                    std::snprintf(line, sizeof line, "    %-12s colour RRGGBB, start %s: %s\n", name.c_str(), start.c_str(), p.tip);
                    break;
                case ParamType::Bool:
                    std::snprintf(line, sizeof line, "    %-12s 0 or 1, start %s: %s\n", name.c_str(), start.c_str(), p.tip);
                    break;
                case ParamType::Text:
                    std::snprintf(line, sizeof line, "    %-12s text to the end (commas too), start %s: %s\n", name.c_str(),
                                  start.c_str(), p.tip);
                    break;
                case ParamType::Int:
                    std::snprintf(line, sizeof line, "    %-12s whole number %.0f to %.0f, start %s: %s\n", name.c_str(),
                                  p.minimum, p.maximum, start.c_str(), p.tip);
                    break;
                case ParamType::Float:
                    std::snprintf(line, sizeof line, "    %-12s number %.10g to %.10g, start %s: %s\n", name.c_str(),
                                  p.minimum, p.maximum, start.c_str(), p.tip);
                    break;
                case ParamType::Choice: {
                    std::snprintf(line, sizeof line, "    %-12s choice, start %s: %s\n", name.c_str(), start.c_str(), p.tip);
                    out += line;
                    for (size_t c = 0; c < p.choices.size(); ++c) {
                        // The number printed is the position the user types, not the code that
                        // OpArgs::code makes of it.
                        std::snprintf(line, sizeof line, "                   %zu %s\n", c, p.choices[c].text);
                        out += line;
                    }
                    // Goes on to the next parameter. The heading and choices are already in out,
                    // and falling through would add the last line a second time.
                    continue;
                }
            }
            out += line;
        }
    }
    return out;
}

}  // namespace kit
