// Shorthands for writing catalogue entries.
#pragma once

#include <initializer_list>

#include "kit/catalogue/Catalogue.h"

namespace kit::entries {

// Builds ParamSpec values from short calls, so that an entry reads as a table of its parameters.
// Each helper fixes the type and passes on or derives the start value and range: a flag runs from
// 0 to 1, a colour up to 0xFFFFFF.
inline constexpr double kBig = 1000000;

// The start is a double so that kFromImage, a NaN, can be given for a whole number too.
inline ParamSpec integer(const char* name, const char* label, const char* tip, double start, double minimum,
                         double maximum) {
    return {name, label, tip, ParamType::Int, start, minimum, maximum};
}
inline ParamSpec number(const char* name, const char* label, const char* tip, double start, double minimum,
                        double maximum) {
    return {name, label, tip, ParamType::Float, start, minimum, maximum};
}
inline ParamSpec flag(const char* name, const char* label, const char* tip, bool start) {
    return {name, label, tip, ParamType::Bool, start ? 1.0 : 0.0, 0, 1};
}
inline ParamSpec colour(const char* name, const char* label, const char* tip, uint32_t startRrggbb) {
    return {name, label, tip, ParamType::Colour, double(startRrggbb), 0, 0xFFFFFF};
}
inline ParamSpec choice(const char* name, const char* label, const char* tip, int startPosition,
                        std::initializer_list<ChoiceSpec> choices) {
    // Range and start are positions, not codes: three texts allow 0 to 2.
    return {name, label, tip, ParamType::Choice, double(startPosition), 0, double(choices.size()) - 1, choices};
}

}  // namespace kit::entries
