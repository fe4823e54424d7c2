// The remembered values of the commands' parameters, keyed by operation and parameter name.
// Filled from the catalogue's start values; lives while the program runs and is never stored.
// A dialog may keep values of its own (a check box that only the dialog reads) beside them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "kit/catalogue/Catalogue.h"

namespace ravlo {

class ParameterStore {
public:
    ParameterStore() { reset(); }
    // Back to the catalogue's start values; a dialog's own values are forgotten.
    void reset();

    // NaN when the value is unknown or left to the image.
    double value(std::string_view operation, std::string_view param) const;
    // Checked against the parameter's type and range; false (and unchanged) when out of range.
    bool setValue(std::string_view operation, std::string_view param, double value);
    // A dialog's own value: made with its start value the first time, then kept.
    double dialogValue(std::string_view operation, std::string_view name, double start);
    void setDialogValue(std::string_view operation, std::string_view name, double value);

    // The arguments of a run: the remembered values, those left to the image not given.
    kit::OpArgs args(const kit::Operation& operation) const;

private:
    static std::string key(std::string_view operation, std::string_view param);
    std::map<std::string, double, std::less<>> values_;
};

}  // namespace ravlo
