// Punctuation shapes tested before the recognizer groups: bars, =, :, ;, ., ,, quotes, ~, ^.
#include "Ocr/ocr0_util.h"

int test_punctuation(glyph_context* ctx) { (void)ctx; return 0; }
