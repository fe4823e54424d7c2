/*
 * Keeps one number per pair of operation and parameter in a single map, whose key joins the two
 * names with a slash, and turns those numbers into the arguments of a run. The constructor and
 * reset fill the map from the catalogue, setValue changes catalogue parameters after a check, and
 * args reads them back. Dialog values share the map but skip the check, so a dialog value named
 * like a parameter of the same operation is that parameter's entry.
 */
#include "document/core/ParameterStore.h"

#include <cmath>

namespace ravlo {

std::string ParameterStore::key(std::string_view operation, std::string_view param) {
    std::string k(operation);
    k += '/';
    k += param;
    return k;
}

void ParameterStore::reset() {
    values_.clear();
    for (const kit::Operation& op : kit::operations())
        for (const kit::ParamSpec& p : op.params) values_[key(op.name, p.name)] = p.start;
}

double ParameterStore::value(std::string_view operation, std::string_view param) const {
    const auto it = values_.find(key(operation, param));
    return it == values_.end() ? kit::kFromImage : it->second;
}

bool ParameterStore::setValue(std::string_view operation, std::string_view param, double value) {
    const kit::Operation* op = kit::findOperation(operation);
    const int index = op ? op->paramIndex(param) : -1;
    std::string why;
    if (index < 0 || !kit::checkValue(op->params[size_t(index)], value, why)) return false;
    values_[key(operation, param)] = value;
    return true;
}

double ParameterStore::dialogValue(std::string_view operation, std::string_view name, double start) {
    // try_emplace leaves an existing entry alone, so `start` matters only on the first call.
    return values_.try_emplace(key(operation, name), start).first->second;
}

void ParameterStore::setDialogValue(std::string_view operation, std::string_view name, double value) {
    values_[key(operation, name)] = value;
}

kit::OpArgs ParameterStore::args(const kit::Operation& op) const {
    kit::OpArgs args = kit::startArgs(op);
    // `given` counts the unbroken run of known values from the front. With 5, NaN, 3 it ends as 1,
    // although the 3 is still copied into its place.
    bool leading = true;
    for (size_t i = 0; i < op.params.size(); ++i) {
        const double v = value(op.name, op.params[i].name);
        if (std::isnan(v)) {
            leading = false;
            continue;
        }
        args.values[i] = v;
        if (leading) args.given = i + 1;
    }
    return args;
}

}  // namespace ravlo
