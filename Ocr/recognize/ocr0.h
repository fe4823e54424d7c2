// Built-in glyph recognizers: one box in, a 16-bit character code with candidates out.
#pragma once

#include "Ocr/box.h"
#include "Ocr/pixmap.h"

struct ocr_job;

// What every recognizer group sees of the glyph; built once per classify_glyph call.
struct glyph_context {
    const ocr_job* job = nullptr;  // its options: certainty, character filter
    char_box* box = nullptr;
    const pixel_map* page = nullptr;  // the page the box lies on
    pixel_map* glyph = nullptr;  // cleaned copy of the glyph, frame-relative coordinates
    int cs = 0;                  // pixels below cs are dark
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // frame on the page, inclusive
    int dx = 0, dy = 0;
    int has_ascender = 0;
    int has_descender = 0;
    // Outline point nearest to each frame corner: 0 top-left, 1 bottom-left,
    // 2 bottom-right, 3 top-right; index is the point's place in the outline array.
    struct corner_point {
        int x, y, dist, index;
    } corner[4] = {};
    hole_list holes;
};

enum corner_id { CORNER_TL = 0, CORNER_BL = 1, CORNER_BR = 2, CORNER_TR = 3 };

// The page image of a box: its own image, else the job's page.
const pixel_map* page_of(const ocr_job* job, const char_box* box);
// Recognises one box of the job. Restores the frame it trims.
int whatletter(const ocr_job* job, char_box* box, int cs);
// Punctuation tests and the chain of recognizer groups; the best candidate or UNKNOWN.
int classify_glyph(const ocr_job* job, char_box* box, pixel_map* glyph, int cs);
// Finds an accent above the body on the page; returns its number of parts (0, 1, 2).
// mode bit 2 moves y0 below the accent; any non-zero mode stores dots and mod.
int detect_accent(const pixel_map* page, char_box* box, int cs, int mode, int* accent_out);
// Fills the context classify_glyph hands to the groups (frame, line relation, corner points,
// holes, descender cut); 0, or -1 for an unusable box.
int make_glyph_context(const ocr_job* job, char_box* box, pixel_map* glyph, int cs, glyph_context* ctx);
// Largest scaled deviation of outline points i1..i2 from the straight segment; -1 on error.
int outline_deviation(const char_box* box, int i1, int i2);
// Index of the outline point from i1 to i2 nearest to (x, y); -1 on error.
int nearest_outline_point(const char_box* box, int i1, int i2, int x, int y);

// Recognizer groups, in chain order; each returns the box's current c.
int recog_e_E(glyph_context* ctx);          // 1
int recog_f(glyph_context* ctx);            // 2
int recog_B_b(glyph_context* ctx);          // 3
int recog_D_d(glyph_context* ctx);          // 4
int recog_F(glyph_context* ctx);            // 5
int recog_U_u(glyph_context* ctx);          // 6
int recog_micro(glyph_context* ctx);        // 7
int recog_V_v(glyph_context* ctx);          // 8
int recog_r_R(glyph_context* ctx);          // 9
int recog_m(glyph_context* ctx);            // 10
int recog_T_t(glyph_context* ctx);          // 11
int recog_S_s(glyph_context* ctx);          // 12
int recog_g_G(glyph_context* ctx);          // 13
int recog_X_x(glyph_context* ctx);          // 14
int recog_Y_y(glyph_context* ctx);          // 15
int recog_Z_z(glyph_context* ctx);          // 16
int recog_W_w(glyph_context* ctx);          // 17
int recog_A_a(glyph_context* ctx);          // 18
int recog_G_C_c(glyph_context* ctx);        // 19
int recog_L_l(glyph_context* ctx);          // 20
int recog_O_o_0(glyph_context* ctx);        // 21
int recog_P_p(glyph_context* ctx);          // 22
int recog_Q_q(glyph_context* ctx);          // 23
int recog_i_j_I_J(glyph_context* ctx);      // 24
int recog_m_n(glyph_context* ctx);          // 25
int recog_M(glyph_context* ctx);            // 26
int recog_N(glyph_context* ctx);            // 27
int recog_h(glyph_context* ctx);            // 28
int recog_H(glyph_context* ctx);            // 29
int recog_k(glyph_context* ctx);            // 30
int recog_K(glyph_context* ctx);            // 31
int recog_digits(glyph_context* ctx);       // 32
int recog_brackets(glyph_context* ctx);     // 33
int recog_symbols(glyph_context* ctx);      // 34
int recog_ligatures(glyph_context* ctx);    // 35
