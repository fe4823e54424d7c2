// Parsing and listing of catalogue operations.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "document/core/OperationCatalogue.h"

namespace ravlo {

// Walks the catalogue from the front and compares names exactly, case included; a name that is not
// listed gives null. The returned pointer refers to an element of the catalogue's own vector, so
// the caller must not free it.
const Operation* findOperation(std::string_view name) {
    for (const Operation& op : operationCatalogue())
        if (name == op.name) return &op;
    return nullptr;
}

namespace {

// Converts one argument with the strto* family and then checks the range, except for colours,
// which return from their own case. On failure `error` starts with the argument's name, and
// parseOperation puts the operation's name in front. `value` may already have been written when
// this returns false, so it counts only after true.
bool parseValue(const std::string& text, const OpArgument& arg, double& value, std::string& error) {
    const std::string what = std::string("argument ") + arg.name;
    if (text.empty()) {
        error = what + " is empty";
        return false;
    }
    char* end = nullptr;
    switch (arg.type) {
        case ArgType::Colour: {
            // The leading # is optional: "#FF8000" and "FF8000" both give 0xFF8000, which is
            // stored as the double 16744448.
            std::string hex = text[0] == '#' ? text.substr(1) : text;
            const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
            // The length is checked after the # has been cut off, so short forms such as "F80" are
            // refused. `*end` is not the terminator when the conversion stopped early, as it does
            // at the G in "12G456".
            if (hex.size() != 6 || *end) {
                error = what + " must be a colour RRGGBB, not \"" + text + "\"";
                return false;
            }
            value = double(v);
            return true;
        }
        case ArgType::Bool:
        case ArgType::Int: {
            const long long v = std::strtoll(text.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use, so "12x" and "1.5" leave `end`
            // before the terminator and are refused instead of being cut to 12 and 1.
            if (*end) {
                error = what + " must be a whole number, not \"" + text + "\"";
                return false;
            }
            value = double(v);
            break;
        }
        case ArgType::Float: {
            value = std::strtod(text.c_str(), &end);
            // strtod also accepts "inf" and "nan" and returns infinity for "1e999". NaN has to be
            // kept out because it is the mark for a start value taken from the image, and it would
            // pass the range test below, where comparisons with NaN are false.
            if (*end || !std::isfinite(value)) {
                error = what + " must be a number, not \"" + text + "\"";
                return false;
            }
            break;
        }
    }
    // Both bounds are allowed values. Bool is parsed like Int, so it is the minimum and maximum of
    // its catalogue entry that hold it to 0 or 1.
    if (value < arg.minimum || value > arg.maximum) {
        char range[128];
        std::snprintf(range, sizeof range, " must be between %g and %g", arg.minimum, arg.maximum);
        error = what + range;
        return false;
    }
    return true;
}

// NaN compares unequal even to itself, so kFromImage has to be recognised with isnan. Colours are
// padded to six digits, 255 becoming 0000FF, which is a form parseValue reads back.
std::string formatStart(const OpArgument& arg) {
    if (std::isnan(arg.start)) return "from the image";
    char text[64];
    if (arg.type == ArgType::Colour) std::snprintf(text, sizeof text, "%06X", unsigned(arg.start));
    else std::snprintf(text, sizeof text, "%g", arg.start);
    return text;
}

}  // namespace

bool parseOperation(std::string_view text, const Operation*& operation, OpValues& values, std::string& error) {
    const size_t eq = text.find('=');
    // Without an equals sign `eq` is npos, and substr then takes the whole text as the name.
    const std::string name(text.substr(0, eq));
    operation = findOperation(name);
    if (!operation) {
        error = "unknown operation \"" + name + "\" (ravlo-cli ops lists them)";
        return false;
    }
    std::vector<std::string> parts;
    // "NAME" gives no parts, but "NAME=" gives one empty part, and "NAME=1,,3" gives three with an
    // empty one in the middle. Empty parts are kept so that the later arguments stay in their
    // positions; parseValue then reports them as empty.
    if (eq != std::string_view::npos) {
        std::string_view rest = text.substr(eq + 1);
        for (;;) {
            const size_t comma = rest.find(',');
            parts.emplace_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    }
    const auto& args = operation->arguments;
    // After this check parts.size() is at most args.size(), so every written part has an argument
    // to be matched with in the loop below.
    if (parts.size() < operation->required || parts.size() > args.size()) {
        error = name + ": expects ";
        error += operation->required == args.size() ? std::to_string(args.size())
                                                    : std::to_string(operation->required) + " to " + std::to_string(args.size());
        error += " arguments, got " + std::to_string(parts.size());
        return false;
    }
    values.values.assign(args.size(), 0);
    values.given = parts.size();
    // Arguments are matched by position, so only trailing ones can be left out. A start value is
    // copied without a range check and may be kFromImage, so a run function has to expect NaN
    // there.
    for (size_t i = 0; i < args.size(); ++i) {
        if (i < parts.size()) {
            if (!parseValue(parts[i], args[i], values.values[i], error)) {
                error = name + ": " + error;
                return false;
            }
        } else {
            values.values[i] = args[i].start;
        }
    }
    return true;
}

// Builds the usage line from the argument names and then adds one line per argument. With required
// a and b and optional c it reads NAME=a,b[,c]; with optional c and d alone it reads NAME[=c,d];
// without arguments it is the bare name.
std::string describeOperations() {
    std::string out;
    for (const Operation& op : operationCatalogue()) {
        std::string required, optional;
        for (size_t i = 0; i < op.arguments.size(); ++i) {
            std::string& part = i < op.required ? required : optional;
            part += (part.empty() ? "" : ",") + std::string(op.arguments[i].name);
        }
        std::string usage = op.name;
        if (!required.empty()) usage += "=" + required + (optional.empty() ? "" : "[," + optional + "]");
        else if (!optional.empty()) usage += "[=" + optional + "]";
        out += usage + "\n    " + op.summary + "\n";
        for (const OpArgument& arg : op.arguments) {
            // snprintf cuts a longer line at 255 characters instead of writing past the buffer.
            char line[256];
            switch (arg.type) {
                case ArgType::Colour:
                    std::snprintf(line, sizeof line, "    %-12s colour RRGGBB, start %s\n", arg.name, formatStart(arg).c_str());
                    break;
                case ArgType::Bool:
                    std::snprintf(line, sizeof line, "    %-12s 0 or 1, start %s\n", arg.name, formatStart(arg).c_str());
                    break;
                case ArgType::Int:
                    std::snprintf(line, sizeof line, "    %-12s whole number %.0f to %.0f, start %s\n", arg.name,
                                  arg.minimum, arg.maximum, formatStart(arg).c_str());
                    break;
                case ArgType::Float:
                    std::snprintf(line, sizeof line, "    %-12s number %.10g to %.10g, start %s\n", arg.name, arg.minimum,
                                  arg.maximum, formatStart(arg).c_str());
                    break;
            }
            out += line;
        }
    }
    return out;
}

}  // namespace ravlo
