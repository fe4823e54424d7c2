// Recognizer groups 1 to 17.
#include "Ocr/ocr0.h"

int recog_e_E(glyph_context* ctx) { return ctx->box->c; }
int recog_f(glyph_context* ctx) { return ctx->box->c; }
int recog_B_b(glyph_context* ctx) { return ctx->box->c; }
int recog_D_d(glyph_context* ctx) { return ctx->box->c; }
int recog_F(glyph_context* ctx) { return ctx->box->c; }
int recog_micro(glyph_context* ctx) { return ctx->box->c; }
int recog_T_t(glyph_context* ctx) { return ctx->box->c; }
int recog_S_s(glyph_context* ctx) { return ctx->box->c; }
int recog_g_G(glyph_context* ctx) { return ctx->box->c; }
int recog_X_x(glyph_context* ctx) { return ctx->box->c; }
int recog_Y_y(glyph_context* ctx) { return ctx->box->c; }
int recog_Z_z(glyph_context* ctx) { return ctx->box->c; }
int recog_W_w(glyph_context* ctx) { return ctx->box->c; }
