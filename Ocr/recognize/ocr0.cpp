// Glyph recognition of one box: preparing the cleaned glyph and running the recognizer chain.
#include "Ocr/recognize/ocr0.h"

#include <cstdlib>

#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/recognize/ocr0_util.h"
#include "Ocr/output/output.h"

// Turns one box into a character code. whatletter trims the frame to its ink, takes an accent off
// the top, copies the body into a private bitmap and cleans away neighbouring ink, then passes box
// and copy to classify_glyph. That builds a glyph_context and lets punctuation tests and the
// recognizer groups work on it, and their candidates collect in the box itself (num_ac, alt_codes,
// alt_weights, c). The box frame is working state along the way, so whatletter saves it first and
// puts it back on each exit after trimming. A box with its own image is read from that image,
// otherwise from the job's page.
const pixel_map* page_of(const ocr_job* job, const char_box* box) {
    if (box->image) return box->image;
    return job ? &job->page : nullptr;
}

namespace {

using group_fn = int (*)(glyph_context*);

// Order matters: classify_glyph stops at the first group that leaves the leading candidate at
// weight 100, so an earlier group can keep later ones from running.
const group_fn kChain[] = {
    recog_e_E,  recog_f,     recog_B_b,   recog_D_d,       recog_F,    recog_U_u,   recog_micro,
    recog_V_v,  recog_r_R,   recog_m,     recog_T_t,       recog_S_s,  recog_g_G,   recog_X_x,
    recog_Y_y,  recog_Z_z,   recog_W_w,   recog_A_a,       recog_G_C_c, recog_L_l,  recog_O_o_0,
    recog_P_p,  recog_Q_q,   recog_i_j_I_J, recog_m_n,     recog_M,    recog_N,     recog_h,
    recog_H,    recog_k,     recog_K,     recog_digits,    recog_brackets, recog_symbols, recog_ligatures,
};
static_assert(sizeof(kChain) / sizeof(kChain[0]) == 35, "one entry per chain step");

// Places the frame against the line marks m1..m4. With 10, 20, 40, 50 a top above row 15 counts as
// an ascender and a bottom below row 45 as a descender. The second ascender case catches a glyph
// that sits slightly low: rows 17..43 moved up to end on row 40 would start at 14, above the
// midpoint 15.
void set_line_relation(glyph_context* ctx) {
    const char_box* b = ctx->box;
    const int m1 = b->m1, m2 = b->m2, m3 = b->m3, m4 = b->m4;
    const int y0 = ctx->y0, y1 = ctx->y1;
    ctx->has_ascender = (y0 < m2 - (m2 - m1) / 2) ||
                        (y0 < m2 && y1 > m3 && 2 * y1 < m3 + m4 && m1 + m2 >= 2 * (m3 + y0 - y1));
    ctx->has_descender = y1 > m3 + (m4 - m3) / 2;
}

void find_corner_points(glyph_context* ctx) {
    const char_box* b = ctx->box;
    const int cx[4] = {ctx->x0, ctx->x0, ctx->x1, ctx->x1};
    const int cy[4] = {ctx->y0, ctx->y1, ctx->y1, ctx->y0};
    // The fallback is the frame centre at distance 2 * 128 * 128. Offsets inside the frame scale
    // to less than 128 per axis, so any outline point in the frame beats it; without an outline
    // the centre and index 0 remain.
    for (auto& c : ctx->corner) c = {(ctx->x0 + ctx->x1) / 2, (ctx->y0 + ctx->y1) / 2, 2 * 128 * 128, 0};
    // Just the first frame of the outline is searched; points of later frames do not compete for a
    // corner.
    const int end = b->num_frames > 0 ? b->frame_end[0] : 0;
    for (int i = 0; i < end && i < kMaxFramePoints; i++) {
        const int x = b->outline[i][0], y = b->outline[i][1];
        for (int k = 0; k < 4; k++) {
            // Scaling both axes to 128 keeps a tall narrow glyph from having its nearest corner
            // point decided by height alone.
            const int qx = (x - cx[k]) * 128 / ctx->dx, qy = (y - cy[k]) * 128 / ctx->dy;
            const int d = qx * qx + qy * qy;
            if (d < ctx->corner[k].dist) ctx->corner[k] = {x, y, d, i};
        }
    }
}

// Whatever hangs below the descender zone's middle, under an empty row, is not this glyph.
void cut_descender(glyph_context* ctx, const pixel_map* page) {
    char_box* b = ctx->box;
    const int m2 = b->m2, m3 = b->m3, m4 = b->m4;
    // Applies to a glyph that starts above the middle of m2..m3 and reaches below the middle of
    // m3..m4; with m3 == m4 there is no zone to cut in.
    if (!(2 * ctx->y0 < m2 + m3 && m3 < m4 && 2 * ctx->y1 > m3 + m4)) return;
    // Scans down from the middle of m2..m3 to the first empty row. With m2..m4 at 20, 40, 50 it
    // covers rows 30 to 44; an empty row 42 becomes the new y1, provided the centre column is
    // light from there to m4.
    int h = (m2 + m3) / 2;
    while (2 * h < m3 + m4 && has_dark(page, ctx->x0, ctx->x1, h, h, ctx->cs)) h++;
    const int xc = (ctx->x0 + ctx->x1) / 2;
    if (2 * h < m3 + m4 && !has_dark(page, xc, xc, h, m4, ctx->cs) && ctx->y0 < h) {
        // The box and the context must change together, since recognizers can read either;
        // whatletter's restore later undoes the change in the box.
        b->y1 = ctx->y1 = h;
        ctx->dy = ctx->y1 - ctx->y0 + 1;
    }
}

// Weight 100 ends the chain, but just when a candidate is recorded and the last group returned a
// known code.
bool should_continue(const char_box* b, int last) {
    return last == UNKNOWN || b->num_ac == 0 || b->alt_weights[0] < 100;
}

}  // namespace

int make_glyph_context(const ocr_job* job, char_box* box, pixel_map* glyph, int cs, glyph_context* ctx) {
    const pixel_map* page = box ? page_of(job, box) : nullptr;
    // page_of reads the box without a check, so it is called above for a non-null box only. An
    // inverted frame is refused here, which keeps dx and dy at 1 or more for the divisions in
    // find_corner_points.
    if (!box || !glyph || !page || box->x1 < box->x0 || box->y1 < box->y0) return -1;
    *ctx = glyph_context();
    ctx->job = job;
    ctx->box = box;
    ctx->page = page;
    ctx->glyph = glyph;
    ctx->cs = cs;
    ctx->x0 = box->x0, ctx->x1 = box->x1, ctx->y0 = box->y0, ctx->y1 = box->y1;
    ctx->dx = ctx->x1 - ctx->x0 + 1;
    ctx->dy = ctx->y1 - ctx->y0 + 1;
    set_line_relation(ctx);
    find_corner_points(ctx);
    if (box->num_frames > 0) num_hole(ctx->x0, ctx->x1, ctx->y0, ctx->y1, page, cs, &ctx->holes);
    // The cut comes last, so the line relation, corner points and holes describe the uncut frame,
    // while y1 and dy describe the shortened one.
    cut_descender(ctx, page);
    return 0;
}

int classify_glyph(const ocr_job* job, char_box* box, pixel_map* glyph, int cs) {
    glyph_context ctx;
    if (make_glyph_context(job, box, glyph, cs, &ctx) < 0) return UNKNOWN;

    // Punctuation is tested before the number filter, so a mark is still returned when
    // only_numbers is set.
    int r = test_punctuation(&ctx);
    if (r) return r;

    if (job && job->options.only_numbers) return recog_digits(&ctx);

    // A candidate already at full weight, recorded before this call or by the punctuation tests,
    // makes the chain unnecessary.
    if (box->num_ac > 0 && box->alt_weights[0] >= 100) return box->c;
    r = box->num_ac > 0 ? box->c : UNKNOWN;
    for (group_fn group : kChain) {
        if (!should_continue(box, r)) break;
        r = group(&ctx);
    }

    // A group that returns a code is expected to have recorded it as a candidate; this reports one
    // that did not.
    if (box->num_ac == 0 && r != UNKNOWN) diag("<!--ERROR 576-->");
    if (box->num_ac > 0) {
        // Above 95 the first candidate overrides whatever the last group returned. Below that, r
        // gives way to the first candidate if it appears among the plain-code candidates, and
        // otherwise stands.
        if (box->alt_weights[0] > 95) r = box->c = box->alt_codes[0];
        for (int i = 0; i < box->num_ac; i++)
            if (!box->alt_strings[i] && box->alt_codes[i] == r) r = box->alt_codes[0];
    }
    return r;
}

namespace {

bool row_dark(const pixel_map* p, int x0, int x1, int y, int cs) { return has_dark(p, x0, x1, y, y, cs); }
bool col_dark(const pixel_map* p, int x, int y0, int y1, int cs) { return has_dark(p, x, x, y0, y1, cs); }

// Seed inside the frame: the start pixel when usable, else a dark pixel found from the
// bottom row up and from the centre column outwards that has a dark right or lower neighbour.
bool find_seed(const char_box* b, const pixel_map* page, int cs, int* sx, int* sy) {
    // The stored start pixel is passed over when the box has dots, and the search from the bottom
    // row then looks for the seed in the body.
    if (b->x >= b->x0 && b->x <= b->x1 && b->y >= b->y0 && b->y <= b->y1 && pixel_at(page, b->x, b->y) < cs &&
        b->dots == 0) {
        *sx = b->x, *sy = b->y;
        return true;
    }
    const int xc = (b->x0 + b->x1) / 2;
    // Asking for a dark neighbour keeps a lone speck from becoming the seed. The column test is
    // needed because the search runs on until both sides have left the frame; around centre 10 it
    // tries 10, 11, 9, 12, 8.
    auto seed_ok = [&](int x, int y) {
        return x >= b->x0 && x <= b->x1 && pixel_at(page, x, y) < cs &&
               (pixel_at(page, x + 1, y) < cs || pixel_at(page, x, y + 1) < cs);
    };
    for (int y = b->y1; y >= b->y0; y--)
        for (int d = 0; xc - d >= b->x0 || xc + d <= b->x1; d++) {
            if (seed_ok(xc + d, y)) { *sx = xc + d, *sy = y; return true; }
            if (d > 0 && seed_ok(xc - d, y)) { *sx = xc - d, *sy = y; return true; }
        }
    return false;
}

// Clears the ink of neighbouring glyphs that runs into the copied frame (mark 1) unless
// it belongs to the seed's object (mark 2).
void remove_foreign_ink(pixel_map* g, const char_box* b, const pixel_map* page, int cs, int sx, int sy, bool seeded) {
    const int dx = g->width, dy = g->height;
    // A region already carrying mark 1 is not flooded again, though many border pixels may lead to
    // it.
    auto flood_foreign = [&](int x, int y) {
        if (pixel_at(g, x, y) < cs && !(mark_bits(g, x, y) & 1)) mark_region(g, x, y, cs, 1);
    };
    // Dark ink just outside a border that meets dark ink just inside shows a region crossing the
    // frame. The page-edge conditions keep the outside row or column on the page.
    if (b->y0 > 0)
        for (int x = 0; x < dx; x++)
            if (pixel_at(page, b->x0 + x, b->y0 - 1) < cs) flood_foreign(x, 0);
    if (b->x0 > 0)
        for (int y = 0; y < dy; y++)
            if (pixel_at(page, b->x0 - 1, b->y0 + y) < cs) flood_foreign(0, y);
    if (b->x1 < page->width - 1)
        for (int y = 0; y < dy; y++)
            if (pixel_at(page, b->x1 + 1, b->y0 + y) < cs) flood_foreign(dx - 1, y);
    // The glyph's own ink may cross the border too and carry mark 1; mark 2 protects it. Without a
    // seed nothing is protected, and all border-crossing ink found above is cleared.
    if (seeded) mark_region(g, sx - b->x0, sy - b->y0, cs, 2);
    for (int y = 0; y < dy; y++)
        for (int x = 0; x < dx; x++) {
            const int m = mark_bits(g, x, y);
            if ((m & 1) && !(m & 2) && pixel_at(g, x, y) < cs) put_pixel_bits(g, x, y, 0, kOutsideGrey);
        }
    // The marks were scratch data for this pass, so they are removed before the recognizers get
    // the copy.
    clear_marks(g, 0, dx - 1, 0, dy - 1);
}

int candidate_at_certainty(const ocr_job* job, const char_box* b) {
    const int certainty = job ? job->options.certainty : job_options().certainty;
    return b->num_ac > 0 && b->alt_weights[0] >= certainty ? b->alt_codes[0] : UNKNOWN;
}

}  // namespace

int whatletter(const ocr_job* job, char_box* box, int cs) {
    if (!box) return UNKNOWN;
    // Taken before any work, this is the answer for each early exit: a candidate the box already
    // holds at the job's certainty, or UNKNOWN.
    const int start = candidate_at_certainty(job, box);
    const pixel_map* page = page_of(job, box);
    if (!page || !page->data) return start;
    const int fx0 = box->x0, fx1 = box->x1, fy0 = box->y0, fy1 = box->y1;
    auto restore = [&]() { box->x0 = fx0, box->x1 = fx1, box->y0 = fy0, box->y1 = fy1; };

    int x0 = fx0, x1 = fx1, y0 = fy0, y1 = fy1;
    while (y0 <= y1 && !row_dark(page, x0, x1, y0, cs)) y0++;
    while (y1 >= y0 && !row_dark(page, x0, x1, y1, cs)) y1--;
    int accent = 0;
    if (y1 - y0 + 1 > 5 && box->num_boxes > 1) {
        // detect_accent reads the frame from the box, so the trimmed rows must be stored first.
        // Mode 2 makes it move y0 below the mark and set dots and mod, which restore leaves in
        // place.
        box->y0 = y0, box->y1 = y1;
        detect_accent(page, box, cs, 2, &accent);
        y0 = box->y0;
    }
    while (y0 <= y1 && !row_dark(page, x0, x1, y0, cs)) y0++;
    while (y1 >= y0 && !row_dark(page, x0, x1, y1, cs)) y1--;
    while (x0 <= x1 && y0 <= y1 && !col_dark(page, x0, y0, y1, cs)) x0++;
    while (x1 >= x0 && y0 <= y1 && !col_dark(page, x1, y0, y1, cs)) x1--;
    if (x1 < x0 || y1 < y0) {
        restore();
        return start;
    }
    box->x0 = x0, box->x1 = x1, box->y0 = y0, box->y1 = y1;

    int sx = 0, sy = 0;
    const bool seeded = find_seed(box, page, cs, &sx, &sy);
    const int dx = x1 - x0 + 1, dy = y1 - y0 + 1;
    // The product is formed in long long because copybox takes the size as an int, which a huge
    // frame would overflow.
    if ((long long)dx * dy > 0x7fffffff) {  // larger than any copy can be
        restore();
        return start;
    }
    pixel_map glyph;
    glyph.data = (uint8_t*)malloc((size_t)dx * dy);
    if (!glyph.data) {
        diag("Warning: malloc failed L%d\n", __LINE__);
        restore();
        return start;
    }
    if (copybox(page, x0, y0, dx, dy, &glyph, dx * dy)) {
        free(glyph.data);
        restore();
        return start;
    }
    remove_foreign_ink(&glyph, box, page, cs, sx, sy, seeded);

    int code = classify_glyph(job, box, &glyph, cs);
    // Read again here, since the recognizers may have added candidates after start was taken.
    if (code == UNKNOWN && candidate_at_certainty(job, box) != UNKNOWN)
        code = candidate_at_certainty(job, box);
    // Candidates offered while the box carried the accent are composed already (setac);
    // composing them again would turn '=' (from '-' and a macron) into the triple bar.
    const bool composed_by_setac = box->mod == accent && box->num_ac > 0 && box->alt_codes[0] == code;
    // Composition is limited to codes below 127 and to a mark with a known shape; accent 0 also
    // covers a mark that was removed but not identified.
    if (accent != 0 && accent != ' ' && code < 127 && !composed_by_setac) {
        const int composed = compose(code, accent);
        if (composed == code && (diag_verbose() & 7))
            diag("\nDBG whatletter: compose(%s) was useless (%d,%d)", code_to_text(code, FMT_ASCII), box->x0, box->y0);
        code = composed;
    }
    restore();
    free(glyph.data);
    return code;
}
