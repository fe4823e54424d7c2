// Inference of the trained glyph classifier: the box's ink scaled into a square grid plus its
// place on the line, through one hidden layer. Plain loops in a fixed order, so the same
// page gives the same answers on every run.
#include "Ocr/recognize/glyph_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

#include "Ocr/recognize/glyph_classifier_model.inc"

// A model trained with --pairs names touching letter pairs too; this pass does not read them yet.
static_assert(kClasses == kGlyphs, "pair classes are not read yet");
static_assert(sizeof(kPairs) > 0);

constexpr int kSamples = kGrid * kSub;  // sample points per side
constexpr int kInputs = kGrid * kGrid + kExtra;

// Below this probability the classifier's answer is not taken.
constexpr int kSurePermille = 300;

// A box smaller than this both ways fills the grid with one blob the network cannot tell from
// any other: the punctuation tests have read it, or it is a speck (and a page of texture has
// thousands of them).
constexpr int kMinSide = 4;

constexpr int kDotAbove = 0x2D9;

// Source offset of sample k along a side of size pixels, the glyph centred in a square of
// length pixels (negative or >= size: outside the glyph). The trainer computes the same.
int sample_offset(int k, int length, int size) {
    return (2 * k + 1) * length / (2 * kSamples) - (length - size) / 2;
}

float clip3(float v) { return std::max(-3.0f, std::min(3.0f, v)); }

void glyph_features(const pixel_map* page, const char_box* b, int cs, float* in) {
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1, length = std::max(w, h);
    int xs[kSamples], ys[kSamples];
    for (int k = 0; k < kSamples; k++) xs[k] = sample_offset(k, length, w), ys[k] = sample_offset(k, length, h);
    // The offsets grow with k: the samples inside a narrow glyph are one run of columns.
    int first = 0, last = kSamples - 1;
    while (first < kSamples && xs[first] < 0) first++;
    while (last >= first && xs[last] >= w) last--;
    int cells[kGrid * kGrid] = {};
    for (int i = 0; i < kSamples; i++) {
        if (ys[i] < 0 || ys[i] >= h) continue;
        for (int j = first; j <= last; j++)
            if (pixel_at(page, b->x0 + xs[j], b->y0 + ys[i]) < cs) cells[(i / kSub) * kGrid + j / kSub]++;
    }
    for (int c = 0; c < kGrid * kGrid; c++) in[c] = cells[c] / float(kSub * kSub);
    float* extra = in + kGrid * kGrid;
    std::fill(extra, extra + kExtra, 0.0f);
    extra[0] = float(w) / float(w + h);
    if (b->m3 > b->m2) {
        const float xh = float(b->m3 - b->m2 + 1);
        extra[1] = 1.0f;
        extra[2] = clip3(float(b->y0 - b->m2) / xh);
        extra[3] = clip3(float(b->y1 - b->m3) / xh);
        extra[4] = clip3(float(h) / xh);
        extra[5] = clip3(float(w) / xh);
    }
}

// One dense layer: out = (in x weights) * scale + bias, weights stored input-major as int8.
// The sizes are constants so that the compiler unrolls the inner loop.
template <int Inputs, int Outputs>
void layer(const float* in, const signed char* weights, const float* scale, const float* bias, float* out) {
    for (int j = 0; j < Outputs; j++) out[j] = 0.0f;
    for (int i = 0; i < Inputs; i++) {
        if (in[i] == 0.0f) continue;
        const signed char* row = weights + i * Outputs;
        for (int j = 0; j < Outputs; j++) out[j] += in[i] * row[j];
    }
    for (int j = 0; j < Outputs; j++) out[j] = out[j] * scale[j] + bias[j];
}

// The network's answer for one feature vector.
glyph_guess classify_features(const float* in) {
    float hidden[kHidden], out[kClasses];
    layer<kInputs, kHidden>(in, kW1, kS1, kB1, hidden);
    for (int j = 0; j < kHidden; j++) hidden[j] = std::max(0.0f, hidden[j]);
    layer<kHidden, kClasses>(hidden, kW2, kS2, kB2, out);
    int best = 0;
    for (int c = 1; c < kClasses; c++)
        if (out[c] > out[best]) best = c;
    double sum = 0;
    for (int c = 0; c < kClasses; c++) sum += std::exp(double(out[c] - out[best]));
    glyph_guess g;
    g.code = kFirstCode + best;
    g.permille = int(1000.0 / sum);
    return g;
}

// The answers of one pass by feature vector: a page of texture repeats the same few shapes
// thousands of times, and the network's layers cost far more than the features.
class glyph_memo {
public:
    glyph_guess classify(const pixel_map* page, const char_box* b, int cs) {
        float in[kInputs];
        glyph_features(page, b, cs, in);
        std::string key(reinterpret_cast<const char*>(in), sizeof in);
        auto found = answers_.find(key);
        if (found != answers_.end()) return found->second;
        const glyph_guess g = classify_features(in);
        if (answers_.size() < kMaxAnswers) answers_.emplace(std::move(key), g);
        return g;
    }

private:
    static constexpr size_t kMaxAnswers = 4096;  // about 4 MB of keys
    std::unordered_map<std::string, glyph_guess> answers_;
};

bool is_speck(const char_box* b) { return b->x1 - b->x0 + 1 < kMinSide && b->y1 - b->y0 + 1 < kMinSide; }

bool unsure(const char_box* b, int certainty) {
    return b->c == UNKNOWN || b->num_ac == 0 || b->alt_weights[0] < certainty;
}

// Two glyphs that touch (italic "ar", "or") make one box that no recognizer names, and the
// network may take it for one wide glyph that the line does not allow, or name it unsurely.
// The box is cut at each column of least ink in its middle half; a cut whose two parts the
// network names surely, and far more surely than the whole box, is taken.
constexpr int kPairPermille = 700;  // each part at least this sure ...
constexpr int kPairMargin = 200;    // ... and this much surer than the whole box
// Two letters side by side are at most this many x-heights wide ("mm" about three and a half);
// a wider box would have each of its columns tried as the cut.
constexpr int kPairWidths = 4;
// A box the network names at least this surely is one glyph and is not cut by the dividers;
// on a line set upright (italics, whose letters touch and break more) a lesser certainty does.
constexpr int kWholePermille = 950;
constexpr int kWholeItalicPermille = 700;

bool on_sheared_line(const ocr_job* job, const char_box* b) {
    const int middle = (b->y0 + b->y1) / 2;
    for (const ink_band& band : job->sheared_rows)
        if (middle >= band.y0 && middle <= band.y1) return true;
    return false;
}

bool part_may_be_letter(int code) { return code > ' ' && !strchr(".,;:'\"-_!|/\\()[]{}`^~", code); }

// An @ rises above the x-height (two touching small letters do not), where the line's
// ascender row stands clearly above its x-height row. The rows of a short word may drift,
// so only this answer, which touching pairs of small letters give most, is checked.
bool fits_the_line(const char_box* b, int code) {
    const int xh = b->m3 - b->m2 + 1;
    if (code != '@' || b->m3 <= b->m2 || b->m1 <= 0 || 3 * (b->m2 - b->m1) < xh) return true;
    return 4 * (b->m2 - b->y0) >= xh;
}

// Two touching glyphs meet in a narrow neck, so a few columns of least ink hold the cut; a box
// of texture has dozens of such columns, each of which would cost the network twice.
constexpr int kMaxCuts = 16;

// The columns (offsets into the box) where a cut is tried: those of the middle half with at
// most one pixel more than the least ink, at most kMaxCuts of them (the least inked, then
// the nearest the middle), left to right.
std::vector<int> cut_columns(const int* ink, int w, int least) {
    std::vector<int> columns;
    for (int x = w / 4; x <= w - 1 - w / 4; x++)
        if (ink[x] <= least + 1) columns.push_back(x);
    if ((int)columns.size() > kMaxCuts) {
        const auto better = [&](int a, int b) {
            const int da = abs(2 * a - (w - 1)), db = abs(2 * b - (w - 1));
            return ink[a] != ink[b] ? ink[a] < ink[b] : da != db ? da < db : a < b;
        };
        std::nth_element(columns.begin(), columns.begin() + kMaxCuts, columns.end(), better);
        columns.resize(kMaxCuts);
        std::sort(columns.begin(), columns.end());
    }
    return columns;
}

bool read_as_pair(const ocr_job* job, char_box* b, glyph_guess whole, glyph_memo* memo) {
    if (!fits_the_line(b, whole.code)) whole.permille = 0;
    if (whole.permille >= kPairPermille) return false;  // a sure single glyph stays whole
    const pixel_map* page = &job->page;
    const int cs = job->options.cs, xh = b->m3 - b->m2 + 1, w = b->x1 - b->x0 + 1;
    if (b->m3 <= b->m2 || 5 * w < 4 * xh || w < 8) return false;  // narrower than a pair
    if (w > kPairWidths * xh) return false;                          // wider than any pair
    int ink[512], least = 1 << 30;
    if (w > 512) return false;
    for (int x = b->x0; x <= b->x1; x++) {
        int n = 0;
        for (int y = b->y0; y <= b->y1; y++) n += pixel_at(page, x, y) < cs;
        ink[x - b->x0] = n;
        if (x >= b->x0 + w / 4 && x <= b->x1 - w / 4) least = std::min(least, n);
    }
    // A part's frame: its columns, its rows trimmed to its ink.
    auto inked_row = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; x++)
            if (pixel_at(page, x, y) < cs) return true;
        return false;
    };
    auto part = [&](int x0, int x1, char_box* out) {
        out->x0 = x0, out->x1 = x1, out->m1 = b->m1, out->m2 = b->m2, out->m3 = b->m3, out->m4 = b->m4;
        out->y0 = b->y0, out->y1 = b->y1;
        while (out->y0 <= b->y1 && !inked_row(x0, x1, out->y0)) out->y0++;
        if (out->y0 > b->y1) return false;
        while (!inked_row(x0, x1, out->y1)) out->y1--;
        return true;
    };
    int best = whole.permille + kPairMargin, cut = -1;
    glyph_guess left, right;
    for (int x : cut_columns(ink, w, least)) {
        x += b->x0;
        char_box l, r;
        if (!part(b->x0, x, &l) || !part(x + 1, b->x1, &r) || is_speck(&l) || is_speck(&r)) continue;
        // A cut is taken when both parts are letters named at least kPairPermille and more
        // surely than the best cut so far; a left part that fails spares the right one.
        const auto may_take = [&](glyph_guess g) {
            return part_may_be_letter(g.code) && g.permille >= kPairPermille && g.permille > best;
        };
        const glyph_guess gl = memo->classify(page, &l, cs);
        if (!may_take(gl)) continue;
        const glyph_guess gr = memo->classify(page, &r, cs);
        if (!may_take(gr)) continue;
        best = std::min(gl.permille, gr.permille), cut = x, left = gl, right = gr;
    }
    if (cut < 0) return false;
    const int format = job->options.output_format;
    const char *a = code_to_text(left.code, format), *c = code_to_text(right.code, format);
    if (!a || !c) return false;
    char text[64];
    snprintf(text, sizeof text, "%s%s", a, c);
    setas(job, b, text, std::min(99, 90 + best / 100));
    return true;
}

}  // namespace

// On italic lines the recognizers, written for upright type, are sure of some look-alikes
// (k as h, o as a, y as v): there a far surer network answer overrules theirs.
constexpr int kOverrulePermille = 800;
// The look-alikes the recognizers confuse most on italic lines (what they read, what it is):
// there the network needs less to overrule.
constexpr int kLookAlikePermille = 500;
constexpr const char* kItalicLookAlikes[] = {"hk", "ao", "uv", "vy"};

bool is_italic_look_alike(int read, int other) {
    for (const char* pair : kItalicLookAlikes)
        if (read == pair[0] && other == pair[1]) return true;
    return false;
}

bool overrule_on_italics(const ocr_job* job, char_box* b) {
    if (!on_sheared_line(job, b) || b->num_ac == 0 || b->alt_strings[0] || b->mod != 0) return false;
    const glyph_guess g = classify_glyph(&job->page, b, job->options.cs);
    const int enough = is_italic_look_alike(b->c, g.code) ? kLookAlikePermille : kOverrulePermille;
    if (g.code == b->c || g.permille < enough || !fits_the_line(b, g.code)) return false;
    if (job->options.verbose & 8) diag("\n# classifier overrules %c by %c %d%%o", b->c, g.code, g.permille);
    clear_candidates(b);
    setac(job, b, g.code, std::min(99, 90 + g.permille / 100));
    return true;
}

glyph_guess classify_glyph(const pixel_map* page, const char_box* b, int cs) {
    float in[kInputs];
    glyph_features(page, b, cs, in);
    return classify_features(in);
}

bool classifier_names_whole(const ocr_job* job, const char_box* b) {
    const job_options& o = job->options;
    if (o.mode & MODE_NO_CLASSIFIER) return false;
    const glyph_guess g = classify_glyph(&job->page, b, o.cs);
    const int enough = on_sheared_line(job, b) ? kWholeItalicPermille : kWholePermille;
    return g.permille >= enough && part_may_be_letter(g.code) && fits_the_line(b, g.code);
}

int classify_unsure_glyphs(ocr_job* job) {
    const job_options& o = job->options;
    if (o.mode & MODE_NO_CLASSIFIER) return 0;
    int answered = 0;
    glyph_memo memo;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == PICTURE) continue;
        if (!unsure(b, o.certainty)) {
            if (overrule_on_italics(job, b)) answered++;
            continue;
        }
        // Strings are the dividers' answers; of the accented glyphs only the dotted stems
        // (the network learnt i and j whole) are the classifier's.
        const bool dotted = b->mod == kDotAbove;
        if ((b->num_ac > 0 && b->alt_strings[0]) || (b->mod != 0 && b->mod != 32 && !dotted)) continue;
        if (b->x1 - b->x0 > 8 * (b->y1 - b->y0 + 1)) continue;  // rules and underlines
        if (is_speck(b)) continue;
        glyph_guess g = memo.classify(&job->page, b, o.cs);
        if (o.verbose & 8) diag("\n# classifier %d %d: %c %d%%o", b->x0, b->y0, g.code, g.permille);
        if (!dotted && read_as_pair(job, b, g, &memo)) {
            answered++;
            continue;
        }
        if (!fits_the_line(b, g.code)) continue;
        if (g.permille < kSurePermille) continue;
        if (dotted) {
            if (g.code != 'j') g.code = strchr("iIl1|!", g.code) ? 'i' : UNKNOWN;
            if (g.code == UNKNOWN) continue;
            b->mod = 0;  // the dot belongs to the letter, not an accent on it
        }
        setac(job, b, g.code, std::min(99, 90 + g.permille / 100));
        answered++;
    }
    if (o.verbose) diag("# classifier answered %d glyphs\n", answered);
    return answered;
}

