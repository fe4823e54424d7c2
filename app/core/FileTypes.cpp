/*
 * Maps between file type codes, extensions, type names and the filters of the file dialogs. One
 * static table drives names and filters, while extensions are looked up in a separate prefix list,
 * so a new type needs an entry in both. dialogSetup numbers the rows usable in a mode from 1, and
 * typeOfFilter turns such a number back into a code; both must skip the same rows in the same
 * order.
 */
#include "app/core/FileTypes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ravlo {

// Row order matters: it is the order of the dialog filters, and a code is not a position. Code -1
// marks the row for all supported files.
const std::vector<FileTypeRow>& fileTypeTable() {
    static const std::vector<FileTypeRow> rows = {
        {-1, "Supported files",
         "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;"
         "*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras;*.mng;*.jng;*.ska;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;"
         "*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
         true, true},
        {1, "BMP files", "*.bmp", true, true},
        {2, "GIF files", "*.gif", true, true},
        {3, "JPG files", "*.jpg;*.jpeg", true, true},
        {4, "PNG files", "*.png", true, true},
        {17, "MNG files", "*.mng;*.jng;*.png", true, true},
        {5, "ICO CUR files", "*.ico;*.cur", true, true},
        {6, "TIF files", "*.tif;*.tiff", true, true},
        {7, "TGA files", "*.tga", true, true},
        {8, "PCX files", "*.pcx", true, true},
        {9, "WBMP files", "*.wbmp", true, true},
        {10, "WMF EMF files", "*.wmf;*.emf", true, false},
        {11, "JP2 files", "*.j2k;*.jp2", true, true},
        {12, "JPC files", "*.j2c;*.jpc", true, true},
        {13, "PGX files", "*.pgx", true, true},
        {15, "RAS files", "*.ras", true, true},
        {14, "PNM files", "*.pnm;*.pgm;*.ppm", true, true},
        {18, "SKA files", "*.ska", true, true},
        {19, "RAW files", "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
         true, false},
    };
    return rows;
}

int fileTypeOfExtension(std::string_view extension) {
    // First three characters, lower case; the first matching entry wins.
    char key[4] = {};
    // Longer extensions are cut, so "jpeg" matches "jpe" and "wbmp" matches "wbm". The zero-filled
    // fourth byte ends the string, and the cast keeps tolower from getting a negative value.
    for (size_t i = 0; i < 3 && i < extension.size(); ++i)
        key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));
    static const struct {
        const char* prefix;
        int code;
    } lookup[] = {
        {"bmp", 1}, {"jpg", 3}, {"jpe", 3}, {"jfi", 3}, {"gif", 2}, {"png", 4}, {"ico", 5}, {"cur", 5},
        {"tif", 6}, {"tga", 7}, {"pcx", 8}, {"wbm", 9}, {"wmf", 10}, {"emf", 10}, {"jp2", 11}, {"j2k", 11},
        {"jpc", 12}, {"j2c", 12}, {"pgx", 13}, {"ras", 15}, {"pnm", 14}, {"pgm", 14}, {"ppm", 14},
        {"mng", 17}, {"jng", 17}, {"ska", 18}, {"nef", 19}, {"crw", 19}, {"cr2", 19}, {"dng", 19},
        {"arw", 19}, {"erf", 19}, {"3fr", 19}, {"dcr", 19}, {"raw", 19}, {"x3f", 19}, {"mef", 19},
        {"raf", 19}, {"mrw", 19}, {"pef", 19}, {"sr2", 19}, {"orf", 19},
    };
    for (const auto& entry : lookup)
        if (std::strcmp(entry.prefix, key) == 0) return entry.code;
    return 0;
}

bool extensionOfPath(std::string_view path, std::string& extension) {
    const size_t dot = path.rfind('.');
    // The caller's extension keeps its old content when there is no dot.
    if (dot == std::string_view::npos) return false;
    extension.clear();
    for (char c : path.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

int fileTypeOfPath(std::string_view path) {
    std::string extension;
    return extensionOfPath(path, extension) ? fileTypeOfExtension(extension) : 0;
}

std::string fileTypeName(int code) {
    for (const auto& row : fileTypeTable())
        if (row.code == code) return row.name;
    return {};
}

// "TIF files" becomes "TIF"; an unknown code gives an empty text.
std::string statusBarTypeName(int code) { return fileTypeName(code).substr(0, 3); }

namespace {

bool usable(const FileTypeRow& row, DialogMode mode) { return mode == DialogMode::Open ? row.canOpen : row.canSave; }

}  // namespace

DialogSetup dialogSetup(DialogMode mode, int startType) {
    if (startType == 0) startType = 1;
    DialogSetup setup;
    // Filter numbers start at 1, so 0 means not found yet.
    setup.startFilter = 0;
    for (const auto& row : fileTypeTable()) {
        if (!usable(row, mode)) continue;
        setup.filters.emplace_back(row.name, row.patterns);
        // The position counts usable rows only: type 11 is filter 13 for opening but 12 for
        // saving, where the row of type 10 is left out.
        if (row.code == startType && setup.startFilter == 0) setup.startFilter = int(setup.filters.size());
    }
    // Needed for an unknown type or one this mode leaves out, such as 10 when saving; the first
    // filter is used then.
    if (setup.startFilter == 0) setup.startFilter = 1;
    // The extension comes from the first row with the code, usable in this mode or not.
    for (const auto& row : fileTypeTable()) {
        if (row.code != startType) continue;
        // Skips "*." and takes three characters: "*.jpg;*.jpeg" gives "jpg".
        setup.defaultExtension = std::string(row.patterns).substr(2, 3);
        break;
    }
    return setup;
}

int typeOfFilter(DialogMode mode, int filterIndex, int fallback) {
    int position = 0;
    for (const auto& row : fileTypeTable()) {
        if (!usable(row, mode)) continue;
        if (++position == filterIndex) return row.code;
    }
    // An index of 0 or one past the last usable row ends here.
    return fallback;
}

std::string fileSizeText(uint64_t n) {
    char text[64];
    // 1023 is still shown in bytes and 1024 becomes "1.00 KB"; 1536 gives "1.50 KB". With n at
    // most 1023 the cast to int loses nothing.
    if (n <= 1023) std::snprintf(text, sizeof text, "Size : %d B", int(n));
    else if (n <= 1048575) std::snprintf(text, sizeof text, "Size : %0.2lf KB", double(n) / 1024);
    else if (n <= 1073741823) std::snprintf(text, sizeof text, "Size : %0.2lf MB", double(n) / 1048576);
    else std::snprintf(text, sizeof text, "Size : %0.2lf GB", double(n) / 1073741824);
    return text;
}

}  // namespace ravlo
