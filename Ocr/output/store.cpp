// Assembles the output text lines of a page in the job's format.
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/layout/detect.h"
#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

// Turns the sorted box list into finished output lines, either as XML elements or as text in
// another format, and appends them to the job's text lines. All output collects in one
// text_buffer, which grows in append_text; the other append helpers build on that method.
// store_line hands a copy to the job and empties the buffer for the next line. Space and break
// boxes must already be in the list, because outside XML a line ends only at a box with code 10 or
// at the end of the list.
void appendf(text_buffer* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(text_buffer* buf, const char* fmt, ...) {
    // Output beyond 255 characters is cut off, so this suits short tags with numbers; text of
    // unknown length goes straight to append_text.
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    append_text(buf, text);
}

void append_blanks(text_buffer* buf, int n) {
    char blanks[65];
    while (n > 0) {
        // Blanks go out in pieces of at most 64: 100 blanks are 64 and then 36. Zero or a negative
        // n adds nothing.
        const int k = n < 64 ? n : 64;
        memset(blanks, ' ', k);
        blanks[k] = 0;
        append_text(buf, blanks);
        n -= k;
    }
}

// Text inside an XML attribute: markup characters escaped.
void append_attribute(text_buffer* buf, const char* text, bool keep_entities) {
    char one[2] = {0, 0};
    for (const char* p = text; *p; p++) {
        switch (*p) {
            case '<': append_text(buf, "&lt;"); break;
            case '>': append_text(buf, "&gt;"); break;
            // With keep_entities, quotes and ampersands pass unchanged, so an entity already in
            // the text is not escaped a second time.
            case '"': append_text(buf, keep_entities ? "\"" : "&quot;"); break;
            case '&': append_text(buf, keep_entities ? "&" : "&amp;"); break;
            default:
                one[0] = *p;
                append_text(buf, one);
        }
    }
}

// A finished line goes to the job's text lines; the buffer starts again empty.
void store_line(ocr_job* job, text_buffer* buf, int* column) {
    // The list gets its own copy because the buffer is reused. If copying or appending fails, the
    // line is dropped with a message.
    char* copy = strdup(buf->text ? buf->text : "");
    if (!copy || list_append(&job->text_lines, copy)) {
        free(copy);
        diag("malloc failed!\n");
    }
    if (buf->text) buf->text[0] = 0;
    buf->used = 0;
    *column = 0;
}

}  // namespace

// Keeps the buffer terminated, with used not counting the terminator. Empty text is reported and
// adds nothing. If the buffer cannot grow, the new piece is lost but the earlier text stays.
void append_text(text_buffer* buf, const char* text) {
    if (!text || !*text) {
        diag("\n#BUG: appending 0 to a line makes no sense!");
        return;
    }
    const int length = (int)strlen(text);
    // Grows early enough that text and terminator fit. With capacity 1024, used 1000 and 30 new
    // characters, 1031 >= 1024 doubles it to 2048.
    if (length + buf->used + 1 >= buf->capacity) {
        // Doubling keeps a long line (an XML page of thousands of boxes) from being copied
        // again at every step.
        long capacity = buf->capacity > 256 ? 2L * buf->capacity : 512;
        while ((long)length + buf->used + 1 >= capacity) capacity *= 2;
        // Capacity is stored as an int, so larger sizes are refused. The result goes to a separate
        // pointer because a failed realloc leaves the old block valid.
        char* grown = capacity <= INT_MAX ? (char*)realloc(buf->text, capacity) : nullptr;
        if (!grown) {
            diag("realloc failed!\n");
            return;
        }
        buf->text = grown;
        buf->capacity = (int)capacity;
    }
    // The + 1 copies the terminator along.
    memcpy(buf->text + buf->used, text, length + 1);
    buf->used += length;
}

int store_boxtree_to_lines(ocr_job* job, int mode) {
    (void)mode;
    const job_options& o = job->options;
    const line_table& lt = job->lines;
    const bool xml = o.output_format == FMT_XML;
    text_buffer buf;
    buf.text = (char*)malloc(1024);
    if (!buf.text) {
        diag("malloc failed!\n");
        return 0;
    }
    buf.text[0] = 0;
    buf.capacity = 1024;
    if (o.verbose & 1) diag("# store boxtree to lines ...");
    // big is one and three quarters of the median gap; only distances beyond it produce blank
    // lines.
    int g = median_line_gap(&lt), big = 7 * g / 4;
    // The blank-line loop below counts down by g and would never end with zero or a negative step.
    if (g <= 0) {
        if (o.verbose & 1) diag("# Warning: non-positive median line gap of %d\n", g);
        g = 8;
        big = 12;
    }
    // The smallest indent on the page serves as the left margin and is subtracted at each line
    // start.
    const int indent0 = get_least_line_indent(&job->boxes, lt.dx, lt.dy);
    if (xml) {
        appendf(&buf, "<page x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\">\n", 0, 0, 0, 0);
        appendf(&buf, "<block x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\">\n", 0, 0, 0, 0);
    }
    int current_line = -1, column = 0, stored_boxes = 0, chars = 0;
    bool line_open = false;
    for_each_data(&job->boxes, char_box, b) {
        const int L = b->line;
        const bool known = L >= 0 && L < lt.entries;
        stored_boxes++;
        // Writes the doubt into the box itself, so later readers of the list see UNKNOWN too.
        if (b->num_ac > 0 && b->alt_weights[0] < o.certainty) b->c = UNKNOWN;
        // XML takes its line structure from the change of line number, not from the break boxes.
        if (L != current_line) {
            if (xml) {
                if (line_open) {
                    append_text(&buf, "</line>\n");
                    store_line(job, &buf, &column);
                }
                appendf(&buf, "<line x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\" value=\"%d\">\n", known ? lt.x0[L] : 0,
                        known ? lt.m1[L] : 0, known ? lt.x1[L] - lt.x0[L] + 1 : 0, known ? lt.m4[L] - lt.m1[L] : 0, L);
                line_open = true;
            }
            current_line = L;
        }
        if (b->c == 10 && !xml) {
            if (L > 0 && known) {
                // One newline for each started g beyond big. With g = 20, big = 35 and a distance
                // of 80, t runs 45, 25, 5 and gives three. The previous line is read at L - 1,
                // hence the test for L > 0.
                for (int t = lt.m2[L] - lt.m3[L - 1] - big; t > 0; t -= g) append_text(&buf, "\n");
            }
            store_line(job, &buf, &column);
            continue;
        }
        // avX is a divisor below. When it is 0, a space box is handled like an ordinary character.
        if (b->c == 32 && job->avX != 0) {
            if (xml) {
                appendf(&buf, " <space x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\" />\n", b->x0, b->y0, b->x1 - b->x0 + 1,
                        b->y1 - b->y0 + 1);
            } else {
                // One blank, plus one for each full two average widths: an extent of 25 with avX =
                // 10 gives 25 / 20 + 1 = 2.
                const int n = (b->x1 - b->x0) / (2 * job->avX) + 1;
                append_blanks(&buf, n);
                column += n;
            }
            continue;
        }
        if (column == 0 && job->avX != 0) {
            // The indent includes a correction for the slope dy/dx of the text lines; without a dx
            // there is none. An indent of 60 against indent0 = 20 with avX = 10 gives four blanks.
            const int indent = b->x0 - (known ? lt.x0[L] : 0) + (lt.dx ? lt.dy * b->y0 / lt.dx : 0);
            if (xml)
                appendf(&buf, " <space x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\" />\n", b->x0, b->y0, b->x1 - b->x0 + 1,
                        b->y1 - b->y0 + 1);
            else if ((indent - indent0) / job->avX > 0)
                append_blanks(&buf, (indent - indent0) / job->avX);
        }
        if (xml)
            appendf(&buf, " <box x=\"%d\" y=\"%d\" dx=\"%d\" dy=\"%d\" value=\"", b->x0, b->y0, b->x1 - b->x0 + 1,
                    b->y1 - b->y0 + 1);
        const char* first_string = b->num_ac > 0 ? b->alt_strings[0] : nullptr;
        // The recognised code comes first, then the first candidate string, then the marker for
        // unrecognised boxes. In XML a string starting with '<' cannot go into the attribute and
        // is written after the element instead.
        if (b->c != UNKNOWN && b->c != 0) {
            const char* t = code_to_text(b->c, o.output_format);
            if (*t) {
                if (xml) append_attribute(&buf, t, true);
                else append_text(&buf, t);
            }
            chars++;
        } else if (first_string && (!xml || first_string[0] != '<')) {
            if (xml) append_attribute(&buf, first_string, false);
            else append_text(&buf, first_string);
            column += (int)strlen(first_string);
        } else if (o.unrecognized_marker && *o.unrecognized_marker) {
            if (xml) append_attribute(&buf, o.unrecognized_marker, false);
            else append_text(&buf, o.unrecognized_marker);
        }
        if (xml) {
            if (b->num_ac > 0) {
                // The leading quote closes the value attribute.
                appendf(&buf, "\" numac=\"%d\" weights=\"", b->num_ac);
                for (int i = 0; i < b->num_ac && i < kCandidateSlots; i++)
                    appendf(&buf, i ? ",%d" : "%d", b->alt_weights[i]);
                if (b->num_ac > 1) {
                    append_text(&buf, "\" achars=\"");
                    // Candidate 0 is left out here, although its weight opens the weights list.
                    for (int i = 1; i < b->num_ac && i < kCandidateSlots; i++) {
                        if (i > 1) append_text(&buf, ",");
                        const char* s = b->alt_strings[i];
                        if (s && s[0] != '<') append_attribute(&buf, s, false);
                        else append_attribute(&buf, code_to_text(b->alt_codes[i], o.output_format), true);
                    }
                }
            }
            // Closes whichever attribute is still open: value, weights or achars.
            append_text(&buf, "\" />\n");
        }
        if (first_string && first_string[0] == '<') {
            append_text(&buf, first_string);
            append_text(&buf, "\n");
        }
        column++;
    }
    if (xml) {
        // The loop closes a line only when the next one starts, so the last is closed here.
        if (line_open) append_text(&buf, "</line>\n");
        append_text(&buf, "</block>\n</page>\n");
    }
    // Stores what followed the last break; no break box comes after the final line.
    store_line(job, &buf, &column);
    if (o.verbose & 1)
        diag("... %d lines, boxes= %d, chars= %d\n", job->text_lines.n, stored_boxes, chars);
    free(buf.text);
    return 0;
}
