/*
 * Maps command numbers to image operations through one table, so that asking whether a command has
 * an operation and running it cannot disagree. Each entry is a small function that fixes the
 * amounts or modes for its command and calls the image library; commands that differ only in such
 * a number share one library function, as 32809 and 32810 do with 10 and -10. The image is changed
 * in place and the result comes back as a bool.
 */
#include "document/core/WorkerOperations.h"

#include <functional>
#include <unordered_map>

#include "kit/ops/Colour.h"
#include "kit/ops/Geometry.h"
#include "kit/ops/Histogram.h"

namespace ravlo {
namespace {

using Operation = std::function<bool(kit::Image&, const CommandParams&)>;

// The table is built on the first call and only read afterwards; the language makes that first
// initialisation happen once even if two threads arrive together. Keys must be unique, because the
// map keeps one entry per number and drops a repeated one without a message.
const std::unordered_map<int, Operation>& operations() {
    static const std::unordered_map<int, Operation> table = {
        {32774, [](kit::Image& i, const CommandParams&) { return kit::mirror(i); }},
        {32775, [](kit::Image& i, const CommandParams&) { return kit::flip(i); }},
        {32855, [](kit::Image& i, const CommandParams&) { return kit::rotateLeft(i); }},
        {32856, [](kit::Image& i, const CommandParams&) { return kit::rotateRight(i); }},
        {32777, [](kit::Image& i, const CommandParams&) { return kit::negative(i); }},
        {32778, [](kit::Image& i, const CommandParams&) { return kit::greyScale(i); }},
        {33026, [](kit::Image& i, const CommandParams&) { return kit::adaptiveThreshold(i, 0, 64, nullptr, 0, 0.5f); }},
        {32809, [](kit::Image& i, const CommandParams&) { return kit::light(i, 10, 0); }},
        {32810, [](kit::Image& i, const CommandParams&) { return kit::light(i, -10, 0); }},
        {32811, [](kit::Image& i, const CommandParams&) { return kit::light(i, 0, 10); }},
        {32900, [](kit::Image& i, const CommandParams&) { return kit::light(i, 0, -10); }},
        {32999, [](kit::Image& i, const CommandParams&) { return kit::saturate(i, 25, kit::kColourSpaceHsl); }},
        {33000, [](kit::Image& i, const CommandParams&) { return kit::saturate(i, 25, kit::kColourSpaceYuv); }},
        {33001, [](kit::Image& i, const CommandParams&) { return kit::saturate(i, -20, kit::kColourSpaceYuv); }},
        {32889, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 0, 0); }},
        {32911, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 1, 0); }},
        {32912, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 2, 0); }},
        {33020, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 0, 0.005); }},
        {33021, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 1, 0.005); }},
        {33022, [](kit::Image& i, const CommandParams&) { return kit::histogramStretch(i, 2, 0.005); }},
        {32890, [](kit::Image& i, const CommandParams&) { return kit::histogramEqualize(i); }},
        {32891, [](kit::Image& i, const CommandParams&) { return kit::histogramNormalize(i); }},
        {33009, [](kit::Image& i, const CommandParams&) { kit::fullSaturation(i); return true; }},
        {33010, [](kit::Image& i, const CommandParams&) { kit::halfSaturation(i); return true; }},
        {32894, [](kit::Image& i, const CommandParams&) { return kit::histogramLog(i); }},
        {32895, [](kit::Image& i, const CommandParams&) { return kit::histogramRoot(i); }},
    };
    return table;
}

}  // namespace

bool hasWorkerOperation(int id) { return operations().count(id) != 0; }

// A number without an entry returns true and leaves the image as it was, so a caller that needs to
// tell "done" from "nothing to do" has to ask hasWorkerOperation first.
bool runWorkerOperation(int id, kit::Image& image, const CommandParams& params) {
    auto it = operations().find(id);
    return it == operations().end() ? true : it->second(image, params);
}

}  // namespace ravlo
