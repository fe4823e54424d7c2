/*
 * Translates stored save codes to button numbers and back. The position of a code in kTiffCodes is
 * its button number, so reordering the array changes what each button stands for.
 */
#include "app/core/SaveOptions.h"

#include <array>

#include "kit/ImageInfo.h"

namespace ravlo {
namespace {
constexpr std::array<uint32_t, 7> kTiffCodes{0, 1, 2, 4, 32773, 7, 5};
}

std::span<const uint32_t> tiffCodes() { return kTiffCodes; }

int tiffChoice(uint32_t code) {
    if (code == 3) code = 4;  // both fax codings share one button
    // Index 0 is also the answer for no match, so the search can start at 1.
    for (size_t i = 1; i < kTiffCodes.size(); ++i)
        if (kTiffCodes[i] == code) return int(i);
    return 0;
}

int plainChoice(uint32_t code, int count) { return code < uint32_t(count) ? int(code) : 0; }

JpegChoice jpegChoice(uint32_t options) {
    JpegChoice choice;
    choice.progressive = options & kit::kJpegProgressive;
    choice.optimize = options & kit::kJpegOptimize;
    // If both sub-sampling bits are set, 4:4:4 wins.
    choice.subsampling = options & kit::kJpegSubsample444 ? 2 : options & kit::kJpegSubsample422 ? 1 : 0;
    return choice;
}

// Progressive with sub-sampling 1 gives 0x10 | 0x1000 = 0x1010.
uint32_t jpegOptions(const JpegChoice& choice) {
    uint32_t options = choice.progressive ? kit::kJpegProgressive : 0;
    if (choice.optimize) options |= kit::kJpegOptimize;
    if (choice.subsampling == 2) options |= kit::kJpegSubsample444;
    if (choice.subsampling == 1) options |= kit::kJpegSubsample422;
    return options;
}

}  // namespace ravlo
