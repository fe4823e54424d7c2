/*
 * Reads a palette from a byte buffer and writes one back as bytes. loadPalette picks a reader by
 * the first four bytes, and both readers take the declared count, refuse one above 256, lower it
 * to the palette's size through fitCount and overwrite entries from the front. The caller's vector
 * is never resized, so its size bounds what may be written.
 */
#include "kit/formats/PaletteFile.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace kit {
namespace {

constexpr size_t kMaxColours = 256;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The count a file declares, lowered to the palette's; the mismatch is reported.
PaletteLoad fitCount(size_t& count, size_t paletteSize) {
    if (count == paletteSize) return PaletteLoad::Loaded;
    // With 256 declared and 16 held, count becomes 16; with 16 declared and 256 held it stays 16.
    // Either way the readers' loops stay inside the palette.
    count = std::min(count, paletteSize);
    return PaletteLoad::CountMismatch;
}

PaletteLoad loadText(const uint8_t* data, size_t size, std::vector<Rgb>& palette) {
    // loadPalette has checked for at least 4 bytes, so size - 4 cannot wrap.
    std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (text.empty()) return PaletteLoad::Loaded;
    std::istringstream lines(text);
    std::string line;
    // The rest of the header line and the version line are skipped.
    for (int skip = 0; skip < 2; ++skip)
        if (!std::getline(lines, line)) return PaletteLoad::Loaded;
    if (!std::getline(lines, line)) return PaletteLoad::Loaded;
    long long declared = 0;
    std::istringstream countLine(line);
    if (!(countLine >> declared) || declared < 0) return PaletteLoad::Loaded;
    if (declared > long(kMaxColours)) return PaletteLoad::TooManyColours;
    size_t count = size_t(declared);
    const PaletteLoad result = fitCount(count, palette.size());
    for (size_t i = 0; i < count; ++i) {
        int red = 0, green = 0, blue = 0;
        // All three numbers are read before the entry is touched, so a file that breaks off leaves
        // no entry half changed.
        if (!(lines >> red >> green >> blue)) break;
        palette[i].red = uint8_t(red);
        palette[i].green = uint8_t(green);
        palette[i].blue = uint8_t(blue);
    }
    return result;
}

PaletteLoad loadRiff(const uint8_t* data, size_t size, std::vector<Rgb>& palette) {
    if (size < 24) return PaletteLoad::Loaded;  // no count: nothing to read
    size_t count = size_t(data[22]) | size_t(data[23]) << 8;
    if (count > kMaxColours) return PaletteLoad::TooManyColours;
    const PaletteLoad result = fitCount(count, palette.size());
    // A file cut short gives only whole entries: 30 bytes hold entry 0, which ends at 28, but not
    // entry 1, which would end at 32.
    for (size_t i = 0; i < count && 24 + 4 * i + 4 <= size; ++i) {
        const uint8_t* entry = data + 24 + 4 * i;
        palette[i] = Rgb{entry[2], entry[1], entry[0], entry[3]};
    }
    return result;
}

}  // namespace

PaletteLoad loadPalette(const uint8_t* data, size_t size, std::vector<Rgb>& palette) {
    if (size >= 4 && std::memcmp(data, "JASC", 4) == 0) return loadText(data, size, palette);
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return loadRiff(data, size, palette);
    return PaletteLoad::Unknown;
}

std::vector<uint8_t> encodeRiffPalette(const std::vector<Rgb>& palette) {
    const auto n = uint32_t(std::min(palette.size(), kMaxColours));
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The bytes after this field: 4n + 28 in all, less the 8 written up to here.
    put32(out, 4 * n + 20);
    out.insert(out.end(), {'P', 'A', 'L', ' ', 'd', 'a', 't', 'a'});
    // Version and count (4 bytes), the entries (4n) and the closing zero (4).
    put32(out, 4 * n + 8);
    put16(out, 0x0300);
    put16(out, uint16_t(n));
    for (uint32_t i = 0; i < n; ++i) out.insert(out.end(), {palette[i].red, palette[i].green, palette[i].blue, palette[i].reserved});
    put32(out, 0);
    return out;
}

}  // namespace kit
