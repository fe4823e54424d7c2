// The table of file types: names, patterns, open and save rows, the extension lookup, and the
// rules the image file dialog and the status bar take from it, all derived from the formats'
// declarations (Codec.h). No window code here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct FileTypeRow {
    int code;  // kit file-type code; -1 for "Supported files"
    const char* name;
    const char* patterns;
    bool canOpen;
    bool canSave;
};

// The rows in table order.
const std::vector<FileTypeRow>& fileTypeTable();

// Type code of an extension (without the dot): its first three characters decide, case-insensitively,
// in table order.
int fileTypeOfExtension(std::string_view extension);
// Extension of a path: the text after its last "." in lower case; false when there is none.
bool extensionOfPath(std::string_view path, std::string& extension);
// Type code of a path's extension; 0 when there is no extension or no known type.
int fileTypeOfPath(std::string_view path);

// Name of the first row with this code, "" when none.
std::string fileTypeName(int code);
// The status bar's three-letter name.
std::string statusBarTypeName(int code);

enum class DialogMode { Open, Save };

// What the image file dialog starts with for a mode and a start type.
struct DialogSetup {
    std::vector<std::pair<std::string, std::string>> filters;  // (name, patterns) of the usable rows
    int startFilter = 1;                                        // 1-based position among the filters
    std::string defaultExtension;                               // empty when the code has no row
};
DialogSetup dialogSetup(DialogMode mode, int startType);
// The type the chosen filter (1-based) stands for; `fallback` when the position is out of range.
int typeOfFilter(DialogMode mode, int filterIndex, int fallback);

// The dialog's file-size text ("Size : 1.50 KB").
std::string fileSizeText(uint64_t bytes);

}  // namespace kit

// The program calls these by its own namespace.
namespace ravlo {
using kit::DialogMode;
using kit::DialogSetup;
using kit::dialogSetup;
using kit::extensionOfPath;
using kit::fileSizeText;
using kit::fileTypeName;
using kit::fileTypeOfExtension;
using kit::fileTypeOfPath;
using kit::FileTypeRow;
using kit::fileTypeTable;
using kit::statusBarTypeName;
using kit::typeOfFilter;
}  // namespace ravlo
