/*
 * Builds the table of file types for open and save dialogs from the format declarations, and maps
 * between type codes, extensions, names and filter positions. The table is made once, on first
 * use, with a combined row of code -1 ahead of the declared ones. Dialog setup and the reading of
 * the chosen filter walk it with the same usability test, so positions agree in both directions.
 * Extension lookup searches the declarations' suffix lists instead.
 */
#include "kit/codecs/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/codecs/Codec.h"

namespace kit {

namespace {

// Declarations ordered by a key, leaving out those where the key is 0.
std::vector<const FormatDeclaration*> ordered(int FormatDeclaration::*key) {
    // These pointers refer into the list from allDeclarations() and are kept in a static by
    // fileTypeOfExtension, so that list must stay alive and unmoved.
    std::vector<const FormatDeclaration*> out;
    for (const FormatDeclaration& d : allDeclarations())
        if (d.*key > 0) out.push_back(&d);
    // Stable, so declarations with equal keys keep their declared order.
    std::stable_sort(out.begin(), out.end(), [key](auto* a, auto* b) { return a->*key < b->*key; });
    return out;
}

}  // namespace

const std::vector<FileTypeRow>& fileTypeTable() {
    // Static because the first row is built from its c_str(); constructed before the rows, it is
    // also destroyed after them.
    static const std::string supported = [] {
        std::string patterns;
        for (const FormatDeclaration* d : ordered(&FormatDeclaration::supportedOrder)) {
            if (!patterns.empty()) patterns += ';';
            patterns += d->supportedPatterns;
        }
        return patterns;
    }();
    static const std::vector<FileTypeRow> rows = [] {
        std::vector<FileTypeRow> table = {{-1, "Supported files", supported.c_str(), true, true}};
        for (const FormatDeclaration* d : ordered(&FormatDeclaration::rowOrder))
            table.push_back({int(d->type), d->rowName, d->patterns, d->opens, d->saves});
        return table;
    }();
    return rows;
}

int fileTypeOfExtension(std::string_view extension) {
    // First three characters, lower case; the first row whose keys hold them wins.
    std::string key;
    // "JPEG" becomes "jpe", so a suffix entry longer than three characters can never match.
    for (size_t i = 0; i < 3 && i < extension.size(); ++i)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));
    if (key.empty()) return 0;
    static const std::vector<const FormatDeclaration*> rows = ordered(&FormatDeclaration::rowOrder);
    for (const FormatDeclaration* d : rows) {
        std::string_view suffixes = d->suffixes;
        while (!suffixes.empty()) {
            // Without a further ';' find gives npos, which min cuts to the remaining length. For
            // "jpg;jpe" end is 3 and four characters go; after the last entry the clamp keeps
            // remove_prefix within bounds.
            const size_t end = std::min(suffixes.find(';'), suffixes.size());
            if (suffixes.substr(0, end) == key) return int(d->type);
            suffixes.remove_prefix(std::min(end + 1, suffixes.size()));
        }
    }
    return 0;
}

// Without a dot the output is left untouched; a trailing dot gives true and an empty extension,
// which fileTypeOfExtension maps to 0.
bool extensionOfPath(std::string_view path, std::string& extension) {
    const size_t dot = path.rfind('.');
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

std::string statusBarTypeName(int code) { return fileTypeName(code).substr(0, 3); }

namespace {

bool usable(const FileTypeRow& row, DialogMode mode) { return mode == DialogMode::Open ? row.canOpen : row.canSave; }

}  // namespace

DialogSetup dialogSetup(DialogMode mode, int startType) {
    if (startType == 0) startType = 1;
    DialogSetup setup;
    setup.startFilter = 0;
    for (const auto& row : fileTypeTable()) {
        if (!usable(row, mode)) continue;
        setup.filters.emplace_back(row.name, row.patterns);
        // Filters count from 1, so the size just after adding is this row's position, and 0 means
        // not found yet.
        if (row.code == startType && setup.startFilter == 0) setup.startFilter = int(setup.filters.size());
    }
    if (setup.startFilter == 0) setup.startFilter = 1;
    // The extension comes from the first row with the code, usable in this mode or not.
    for (const auto& row : fileTypeTable()) {
        if (row.code != startType) continue;
        // Skips the leading "*." and takes three characters: "*.png;*.abc" gives "png". Patterns
        // shorter than two characters would make substr throw.
        setup.defaultExtension = std::string(row.patterns).substr(2, 3);
        break;
    }
    return setup;
}

// Inverse of the numbering in dialogSetup, so the mode must be the same. Filter 1 gives -1, the
// combined row; 0 or an index past the end gives the fallback.
int typeOfFilter(DialogMode mode, int filterIndex, int fallback) {
    int position = 0;
    for (const auto& row : fileTypeTable()) {
        if (!usable(row, mode)) continue;
        if (++position == filterIndex) return row.code;
    }
    return fallback;
}

std::string fileSizeText(uint64_t n) {
    char text[64];
    // Each limit is one below a power of 1024: 1023 stays in bytes, 1536 prints as "1.50 KB".
    if (n <= 1023) std::snprintf(text, sizeof text, "Size : %d B", int(n));
    else if (n <= 1048575) std::snprintf(text, sizeof text, "Size : %0.2lf KB", double(n) / 1024);
    else if (n <= 1073741823) std::snprintf(text, sizeof text, "Size : %0.2lf MB", double(n) / 1048576);
    else std::snprintf(text, sizeof text, "Size : %0.2lf GB", double(n) / 1073741824);
    return text;
}

}  // namespace kit
