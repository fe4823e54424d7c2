// Accent marks above a glyph's body.
#include "Ocr/ocr0_util.h"

int detect_accent(char_box* box, int cs, int mode, int* accent_out) {
    (void)cs;
    if (mode) box->dots = 0;
    if (accent_out) *accent_out = 0;
    return 0;
}
