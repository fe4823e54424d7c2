// Teaching the database at the console: the picture of an unknown box and the question for
// its character, whose answer joins the patterns in memory and, unless asked otherwise, on disk.
#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/database/database.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

// Keeps control bytes and codes beyond ASCII off the console; a space also shows as a dot.
int printable(int c) { return c >= '!' && c <= '~' ? c : '.'; }

constexpr int kAnswerMax = 199;
constexpr char kQuestion[] =
    "The above pattern was not recognized.\nEnter UTF8 char or string for above pattern. Leave empty if unsure.\n"
    "Press RET at the end (ALT+RET to store into RAM only) : ";

// The answer as one character: its 16-bit code, or -1 when it is not exactly one character.
int answer_code(const unsigned char* s, int len) {
    if (len == 1) return s[0] < 0x80 ? s[0] : -1;
    if (len < 2 || len > 6) return -1;
    // Counts the leading one bits of the first byte, which in UTF-8 give the length of the
    // sequence: 0xC3 has two. The inverted low 24 bits are ones, so the argument is never zero,
    // for which the builtin is undefined.
    const int lead_ones = __builtin_clz(~((unsigned)s[0] << 24));
    // Two plain letters such as "ab" fail here, as 'a' has no leading ones, and are then stored as
    // a string.
    if (lead_ones != len) return -1;
    // The mask strips the length bits. For the bytes C3 A9 it is 0x1F, leaving 3, and the loop
    // adds 0x29 to give 0xE9.
    unsigned code = s[0] & (0x7F >> len);
    for (int i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        code = (code << 6) | (s[i] & 0x3F);
    }
    return (int)(code & 0xFFFF);
}

}  // namespace

int ask_db_question(ocr_job* job, char_box* box, int result) {
    const int verbose = job->options.verbose;
    print_box_environment(job, box);
    diag("%s", kQuestion);
    // The question has no newline at its end, so it must be flushed before the read blocks.
    fflush(diag_stream());
    char answer[kAnswerMax + 1];
    FILE* in = job->db_answers ? job->db_answers : stdin;
    // End of input acts like an empty answer, and result is returned unchanged.
    if (!fgets(answer, sizeof answer, in)) answer[0] = 0;
    const int got = (int)strlen(answer);
    if (verbose) {
        diag("\n# fgets [%d]:", got);
        for (int i = 0; i < got; i++) diag(" %02x", (unsigned char)answer[i]);
        diag("\n#");
    }
    int len = 0;
    while (len < got && (unsigned char)answer[len] >= 0x20) len++;
    // The byte that ended the text is saved before the zero overwrites it, since it decides below
    // whether to stop asking (0x01) or to skip the disk (0x1B, escape).
    const int terminator = (unsigned char)answer[len];  // 0 when the line had none
    answer[len] = 0;
    // Switches the question off for the boxes that follow; text typed before the 0x01 is dropped.
    if (terminator == 0x01) {
        job->options.mode &= ~MODE_EXTEND_DB;
        return result;
    }
    if (len == 0) return result;

    const int code = answer_code((const unsigned char*)answer, len);
    if (code > 0) {
        setac(job, box, code, 100);
        result = code;
    } else {
        setas(job, box, answer, 100);
        result = '_';
    }
    // The copy is taken after setac or setas, so that it carries the answer. If it fails, the
    // answer can still go to disk.
    char_box* pattern = pattern_from_box(box);
    if (!pattern || list_append(&job->pattern_db, pattern) != 0) {
        free_pattern(pattern);
        diag("malloc error in ocr_db: the answer is not kept for later glyphs\n");
    }
    if (terminator != 0x1B) store_db(job, box);
    if (verbose)
        diag(" got  char= %c  16bit= 0x%04x  string= \"%s\"\n", printable(result), (unsigned)result, answer);
    return result;
}


void print_box_environment(const ocr_job* job, const char_box* box) {
    const pixel_map* p = box->image;
    if (!p || !p->data) return;
    const int cs = job->options.cs;
    const bool lines = box->m4 > 0;
    int x0 = box->x0, x1 = box->x1, y0 = box->y0 - 2, y1 = box->y1 + 2;
    if (lines) {
        const int m[4] = {box->m1, box->m2, box->m3, box->m4};
        for (int v : m) {
            if (v < y0) y0 = v;
            if (v > y1) y1 = v;
        }
    }
    // Small boxes get more surroundings: a width of 10 grows to 30, then 50, and the next line
    // makes it 60. A width of 40 grows to 60 once and then to 70.
    for (int k = 0; k < 2 && x1 - x0 + 1 < 52; k++) x0 -= 10, x1 += 10;
    if (x1 - x0 + 1 < 62) x0 -= 5, x1 += 5;
    if (y1 - y0 + 1 < 10) y0 -= 4, y1 += 4;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= p->width) x1 = p->width - 1;
    if (y1 >= p->height) y1 = p->height - 1;
    // Nothing is left to print when clipping finds the area wholly outside the image.
    if (x1 < x0 || y1 < y0) return;
    // Large areas are shrunk to fit the console: 79 columns print one to one, 80 give cx = 2 and
    // 40 characters, and 100 rows give cy = 3 and 34 lines.
    const int dx = x1 - x0 + 1, dy = y1 - y0 + 1, cx = dx / 80 + 1, cy = dy / 40 + 1;

    diag("\n# show box + environment");
    diag("\n# show box     x= %4d %4d d= %3d %3d r= %d %d", box->x0, box->y0, box->x1 - box->x0 + 1,
         box->y1 - box->y0 + 1, box->x - box->x0, box->y - box->y0);
    if (box->num_ac > 0) {
        diag("\n# list box char: ");
        for (int i = 0; i < box->num_ac && i < 10; i++) {
            const char* text = box->alt_strings[i];
            char one[2] = {(char)(box->alt_codes[i] < 128 ? box->alt_codes[i] : '_'), 0};
            diag(" %s(%d)", text ? text : one, box->alt_weights[i]);
        }
    }
    diag("\n");
    diag("# show pattern x= %4d %4d d= %3d %3d t= %d %d\n", x0, y0, dx, dy, cx, cy);
    for (int y = y0; y <= y1; y += cy) {
        for (int x = x0; x <= x1; x += cx) {
            bool ink = false;
            // One dark pixel makes the whole cell ink, so thin strokes survive the shrinking.
            for (int j = 0; j < cy && y + j <= y1 && !ink; j++)
                for (int i = 0; i < cx && x + i <= x1 && !ink; i++) ink = pixel_at(p, x + i, y + j) < cs;
            // A cell counts as inside the box by its upper left pixel.
            const bool inside = x >= box->x0 && x <= box->x1 && y >= box->y0 && y <= box->y1;
            diag("%c", inside ? (ink ? '#' : '.') : (ink ? 'O' : ','));
        }
        const bool ref = lines && (y == box->m1 || y == box->m2 || y == box->m3 || y == box->m4);
        diag("%c%c\n", ref ? '<' : ' ', y == box->y0 || y == box->y1 ? '-' : ' ');
    }
}
