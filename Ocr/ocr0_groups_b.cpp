// Recognizer groups 18 to 35 (to be filled in; each passes the box through for now).
#include "Ocr/ocr0.h"

// Hands back the c that the box already holds. This group and those below it down to
// recog_ligatures write to neither the context nor the box, so calling one does not alter what the
// next returns.
int recog_A_a(glyph_context* ctx) { return ctx->box->c; }
int recog_G_C_c(glyph_context* ctx) { return ctx->box->c; }
int recog_L_l(glyph_context* ctx) { return ctx->box->c; }
int recog_O_o_0(glyph_context* ctx) { return ctx->box->c; }
int recog_P_p(glyph_context* ctx) { return ctx->box->c; }
int recog_Q_q(glyph_context* ctx) { return ctx->box->c; }
int recog_i_j_I_J(glyph_context* ctx) { return ctx->box->c; }
int recog_m_n(glyph_context* ctx) { return ctx->box->c; }
int recog_M(glyph_context* ctx) { return ctx->box->c; }
int recog_N(glyph_context* ctx) { return ctx->box->c; }
int recog_h(glyph_context* ctx) { return ctx->box->c; }
int recog_H(glyph_context* ctx) { return ctx->box->c; }
int recog_k(glyph_context* ctx) { return ctx->box->c; }
int recog_K(glyph_context* ctx) { return ctx->box->c; }
int recog_digits(glyph_context* ctx) { return ctx->box->c; }
int recog_brackets(glyph_context* ctx) { return ctx->box->c; }
int recog_symbols(glyph_context* ctx) { return ctx->box->c; }
// Both ctx and ctx->box are dereferenced without a check here, as in the groups above, so the
// caller must supply them.
int recog_ligatures(glyph_context* ctx) { return ctx->box->c; }
