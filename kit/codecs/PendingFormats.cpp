// Rows of the file-type table whose formats have no codec in the kit yet. The table keeps them
// so that the program offers the same types throughout; opening such a file still tries every
// codec by its contents and otherwise fails with the kit's "unknown format" text, and saving one
// fails with "Encode: Unknown format". Each entry moves into its codec when the codec is written.
#include "kit/codecs/PendingFormats.h"

namespace kit {

const std::vector<FormatDeclaration>& pendingDeclarations() {
    static const std::vector<FormatDeclaration> pending = {
        {kTypeSka, 17, "SKA files", "*.ska", "ska", 18, "*.ska", true, true},
    };
    return pending;
}

}  // namespace kit
