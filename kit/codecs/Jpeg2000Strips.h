// Big JPEG 2000 pictures are encoded a strip of tile rows at a time, one strip per core, each
// strip as a picture of its own placed at its height on the whole picture's tile grid: its
// tiles then code exactly as they would in the whole picture. These join the strips' code
// streams into one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit::jpeg2000 {

// Joins `strips` (top to bottom, the first a JP2 file or a code stream, the others code streams,
// each one row of `tilesAcross` tiles) into the stream of a picture `height` pixels high, in
// the first strip's form. Returns an error text, empty on success.
std::string joinTileStrips(const std::vector<std::vector<uint8_t>>& strips, uint32_t height, uint32_t tilesAcross,
                           std::vector<uint8_t>& out);

}  // namespace kit::jpeg2000
