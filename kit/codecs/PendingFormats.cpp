// Rows of the file-type table whose formats have no codec in the kit yet. The table keeps them
// so that the program offers the same types throughout; opening such a file still tries every
// codec by its contents and otherwise fails with the kit's "unknown format" text, and saving one
// fails with "Encode: Unknown format". Each entry moves into its codec when the codec is written.
#include "kit/codecs/PendingFormats.h"

namespace kit {

const std::vector<FormatDeclaration>& pendingDeclarations() {
    static const std::vector<FormatDeclaration> pending = {
        {kTypeMng, 5, "MNG files", "*.mng;*.jng;*.png", "mng;jng", 17, "*.mng;*.jng", true, true},
        {kTypeWbmp, 10, "WBMP files", "*.wbmp", "wbm", 9, "*.wbmp", true, true},
        {kTypeWmf, 11, "WMF EMF files", "*.wmf;*.emf", "wmf;emf", 10, "*.wmf;*.emf", true, false},
        {kTypeJbg, 0, "", "", "", 12, "*.jbg", true, true},
        {kTypePgx, 14, "PGX files", "*.pgx", "pgx", 14, "*.pgx", true, true},
        {kTypeRas, 15, "RAS files", "*.ras", "ras", 16, "*.ras", true, true},
        {kTypeSka, 17, "SKA files", "*.ska", "ska", 18, "*.ska", true, true},
        {kTypeRaw, 18, "RAW files",
         "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
         "nef;crw;cr2;dng;arw;erf;3fr;dcr;raw;x3f;mef;raf;mrw;pef;sr2;orf", 19,
         "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf", true,
         false},
    };
    return pending;
}

}  // namespace kit
