// Recognizer groups 1 to 17.
#include "Ocr/ocr0.h"

// Returns the c already held by the box and writes nothing; ctx and its box must not be null.
int recog_micro(glyph_context* ctx) { return ctx->box->c; }
int recog_T_t(glyph_context* ctx) { return ctx->box->c; }
int recog_g_G(glyph_context* ctx) { return ctx->box->c; }
int recog_Y_y(glyph_context* ctx) { return ctx->box->c; }
int recog_Z_z(glyph_context* ctx) { return ctx->box->c; }
int recog_W_w(glyph_context* ctx) { return ctx->box->c; }
