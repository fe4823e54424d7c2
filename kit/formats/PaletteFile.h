// Palette files (".pal"): read as text ("JASC" files: a header line, a version line, the
// number of colours, then red green blue per colour) or as RIFF palettes ("RIFF", "PAL data",
// version 0x0300, the count, then red, green, blue, flags per entry); written as RIFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/ImageInfo.h"

namespace kit {

enum class PaletteLoad {
    Loaded,          // entries changed (maybe none, for an empty text file)
    CountMismatch,   // loaded, but the file's count differed from the palette's
    TooManyColours,  // more than 256: nothing changed
    Unknown,         // neither JASC nor RIFF: nothing changed
};

// Loads a palette file over `palette` (its size is the image's number of colours and does
// not change). A file with fewer colours changes only the first entries; a file with more
// reads only as many as the palette holds. Text files keep each entry's alpha byte; RIFF
// files put their flags byte there.
PaletteLoad loadPalette(const uint8_t* data, size_t size, std::vector<Rgb>& palette);

// The RIFF palette file of `palette` (24 + 4n + 4 bytes).
std::vector<uint8_t> encodeRiffPalette(const std::vector<Rgb>& palette);

}  // namespace kit
