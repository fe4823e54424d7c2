// The pattern database on disk: the list file, loading its patterns and storing new ones.
#include "Ocr/database/database.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/input/pnm.h"

namespace {

constexpr int kLineMax = 255;

// Reads one list line of at most kLineMax bytes; the rest of a longer line is dropped so that
// it cannot turn into a line of its own. False at the end of the file.
bool read_list_line(FILE* f, char* line) {
    if (!fgets(line, kLineMax + 1, f)) return false;
    size_t n = strlen(line);
    // A line of exactly 255 bytes also gets here with its newline still unread; the loop then
    // takes just that newline, which would otherwise come back as an extra empty line and shift
    // the line numbers in load_db's messages.
    if (n == (size_t)kLineMax && line[n - 1] != '\n') {
        int c;
        while ((c = getc(f)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    return true;
}

// strchr also finds the terminating zero of its own string, so the second test is what stops the
// count at the end of s.
int leading_hex_digits(const char* s) {
    int n = 0;
    while (strchr("0123456789abcdefABCDEF", s[n]) && s[n]) n++;
    return n;
}

// Zeroed memory leaves data null, so free_image can be called before any pixels have been
// allocated.
pixel_map* new_image() { return (pixel_map*)calloc(1, sizeof(pixel_map)); }

void free_image(pixel_map* p) {
    if (!p) return;
    free(p->data);
    free(p);
}

// A loaded pattern as the list line describes it; takes over image and text.
void fill_pattern(char_box* b, pixel_map* image, const db_line& line) {
    // Relies on load_db having turned away images without width or height; otherwise x1 or y1
    // would be -1.
    b->x0 = 0, b->x1 = image->width - 1, b->y0 = 0, b->y1 = image->height - 1;
    b->x = 1, b->y = 1;
    b->dots = 0, b->mod = 0, b->number = 0, b->line = -1;
    b->m1 = b->m2 = b->m3 = b->m4 = 0;
    b->image = image;
    b->num_ac = 0;
    b->c = UNKNOWN;  // a line without a usable result leaves the pattern without a character
    if (line.kind == 1) {
        b->c = (uint16_t)line.code;
        b->alt_codes[0] = (uint16_t)line.code;
        b->alt_weights[0] = 100;
        b->num_ac = 1;
    } else if (line.kind == 2) {
        b->c = 0;
        b->alt_codes[0] = 0;
        // The string now belongs to the box, so load_db must not free entry.text after this call.
        b->alt_strings[0] = line.text;
        b->alt_weights[0] = 100;
        b->num_ac = 1;
    }
}

// Creates dir + "db_%04x_%08lx.pbm" for the code, stepping the time on when that name is taken,
// so a second answer within the same second does not overwrite the first one's picture.
bool reserve_pattern_name(const char* dir, int code, char* name, char* path) {
    long t = (long)time(nullptr);
    for (int tries = 0; tries < 1000; tries++, t++) {
        snprintf(name, kDbPathMax + 1, "db_%04x_%08lx.pbm", code & 0xFFFF, t);
        if (!db_join_path(path, dir, name)) return false;
        // O_EXCL makes the test for a free name and the creation of the file one step. The empty
        // file stays behind on success, so store_db has to unlink it on each later failure before
        // the picture is complete.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        // Only a taken name is worth another try; a missing directory or a lack of rights would
        // fail the same way for the next second too.
        if (errno != EEXIST) return false;
    }
    return false;
}

// Plain ranges keep the list format independent of the locale, which isalnum would not.
bool is_alnum_ascii(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const char* db_directory(const ocr_job* job) {
    // The directory must end in its own slash, as db_join_path puts nothing between the two parts.
    return job->options.database_path ? job->options.database_path : "./db/";
}

bool db_join_path(char* out, const char* dir, const char* name) {
    const size_t a = strlen(dir), b = strlen(name);
    // The limit leaves one byte of the kDbPathMax + 1 for the terminator: "./db/" takes 5 bytes,
    // so a name of 250 still fits and one of 251 does not.
    if (a + b > (size_t)kDbPathMax) {
        diag("database: path too long (more than %d bytes): %s%s\n", kDbPathMax, dir, name);
        out[0] = 0;
        return false;
    }
    memcpy(out, dir, a);
    memcpy(out + a, name, b + 1);
    return true;
}

// The name is checked one path component at a time, so "a..b.pbm" passes while "x/../y.pbm" is
// refused. An empty name, which a list line starting with a separator produces, is refused as
// well.
bool db_name_is_safe(const char* name) {
    if (!name[0] || name[0] == '/') return false;
    for (const char* s = name; *s;) {
        const size_t len = strcspn(s, "/");
        if (len == 2 && s[0] == '.' && s[1] == '.') return false;
        s += len;
        if (*s == '/') s++;
    }
    return true;
}

void parse_db_line(const char* line, db_line* out) {
    out->kind = 0, out->code = 0, out->text = nullptr;
    size_t n = strcspn(line, " \t,;");
    if (n > (size_t)kDbPathMax) n = kDbPathMax;
    memcpy(out->name, line, n);
    out->name[n] = 0;
    const char* r = line + n;
    // Just one separator byte is skipped before the blanks, so a comma or semicolon can itself be
    // the result: "a.pbm ," gives the code of the comma.
    if (*r) r++;  // the byte that ended the name
    while (*r == ' ' || *r == '\t') r++;
    if (!*r) return;
    if (*r == '"') {
        // Taking the last quote of the line lets the string contain quotes, which store_db writes
        // without escaping. Text after that last quote is ignored.
        const char* last = strrchr(line, '"');
        if (last <= r + 1) {  // no closing quote, or an empty string
            out->kind = -1;
            return;
        }
        const size_t len = last - r - 1;
        out->text = (char*)malloc(len + 1);
        if (!out->text) {
            out->kind = -2;
            return;
        }
        memcpy(out->text, r + 1, len);
        out->text[len] = 0;
        out->kind = 2;
        return;
    }
    // Fewer than four hex digits mean the character itself, so "4" is the digit and "0041" is the
    // code 0x41. All leading hex digits are converted, not just four: "12345" exceeds 0xFFFF and
    // falls through to its first byte '1', and "0000" likewise to '0'.
    if (leading_hex_digits(r) >= 4) {
        const unsigned long v = strtoul(r, nullptr, 16);
        if (v != 0 && v <= 0xFFFF) {
            out->kind = 1, out->code = (int)v;
            return;
        }
    }
    out->kind = 1, out->code = (unsigned char)*r;
}

void free_pattern(void* pattern) {
    char_box* b = (char_box*)pattern;
    if (!b) return;
    // The image is released first because the only pointer to it is in the box.
    free_image(b->image);
    box_free(b);
}

char_box* pattern_from_box(const char_box* box) {
    if (!box->image || box->x1 < box->x0 || box->y1 < box->y0) return nullptr;
    const int w = box->x1 - box->x0 + 1, h = box->y1 - box->y0 + 1;
    pixel_map* image = new_image();
    char_box* copy = box_copy(box);
    if (image) image->data = (uint8_t*)malloc((size_t)w * h);
    // A failure at any of these steps ends in the same cleanup, which works because free_image
    // accepts both a null image and one without pixels.
    if (!image || !image->data || !copy ||
        copybox(box->image, box->x0, box->y0, w, h, image, w * h) != 0) {
        free_image(image);
        box_free(copy);
        return nullptr;
    }
    copy->x0 = 0, copy->x1 = w - 1, copy->y0 = 0, copy->y1 = h - 1;
    // For a box at x0 = 100, a start point at x = 103 becomes 3.
    copy->x -= box->x0, copy->y -= box->y0;
    // Reference rows are moved only when they are set, so that unset ones stay 0. A row above the
    // frame turns negative: m1 = 45 with y0 = 50 gives -5.
    if (copy->m4 > 0) copy->m1 -= box->y0, copy->m2 -= box->y0, copy->m3 -= box->y0, copy->m4 -= box->y0;
    copy->num_frames = 0;  // the outlines are in page coordinates; patterns never use them
    // From here on the copy names its own picture, so free_pattern on it leaves the page's pixels
    // alone.
    copy->image = image;
    return copy;
}

// A bad list line or a lack of memory costs just that entry, while an unreadable image ends the
// load with -1. Patterns appended before that point stay in job->pattern_db.
int load_db(ocr_job* job) {
    const char* dir = db_directory(job);
    const int verbose = job->options.verbose;
    if (verbose)
        diag("# load database %s %s ... ", dir, job->options.database_path ? job->options.database_path : "(null)");
    char path[kDbPathMax + 1];
    if (!db_join_path(path, dir, "db.lst")) return 1;
    FILE* f = fopen(path, "r");
    if (!f) {
        diag(" DB %s not found\n", path);
        return 1;
    }
    char line[kLineMax + 1];
    int number = 0, loaded = 0, result = 0;
    while (read_list_line(f, line)) {
        // Comments and empty lines are counted too, so the L numbers in messages match the lines
        // of db.lst.
        number++;
        if (!line[0] || line[0] == '#') continue;
        db_line entry;
        parse_db_line(line, &entry);
        if (!db_name_is_safe(entry.name)) {
            diag("load_db: file name outside the database directory L%d: %s\n", number, entry.name);
            // Until fill_pattern has run, nothing else owns the string, so each early exit from
            // the loop body has to free it.
            free(entry.text);
            continue;
        }
        if (!db_join_path(path, dir, entry.name)) {
            free(entry.text);
            continue;
        }
        pixel_map* image = new_image();
        if (!image) {
            diag("malloc error in load_db pix\n");
            free(entry.text);
            continue;
        }
        pnm_stream_reset();  // each pattern file is a stream of its own
        const int r = read_pnm(path, image, 0);
        pnm_stream_reset();
        if (r < READ_LAST || !image->data) {
            diag("\ndatabase error: readpgm %s\n", path);
            free_image(image);
            free(entry.text);
            result = -1;
            break;
        }
        if (image->width <= 0 || image->height <= 0) {
            diag("load_db: empty pattern image L%d: %s\n", number, path);
            free_image(image);
            free(entry.text);
            continue;
        }
        char_box* b = box_create();
        if (!b) {
            diag("malloc error in load_db box1\n");
            free_image(image);
            free(entry.text);
            continue;
        }
        // These three cases are only reported; the pattern is still loaded, without a character.
        if (entry.kind == -1) diag("load_db: string parse error L%d\n", number);
        if (entry.kind == -2) diag("malloc error in load_db s3\n");
        if (entry.kind == 0) diag("load_db: no result L%d\n", number);
        fill_pattern(b, image, entry);
        // The box owns the image by now, so a failed append is undone with free_pattern instead of
        // free_image.
        if (list_append(&job->pattern_db, b) != 0) {
            free_pattern(b);
            diag("malloc error in load_db box1\n");
            continue;
        }
        loaded++;
    }
    fclose(f);
    if (result < 0) return result;
    if (verbose) diag(" %d chars loaded\n", loaded);
    return 0;
}

int store_db(ocr_job* job, char_box* box) {
    const char* dir = db_directory(job);
    const int verbose = job->options.verbose;
    // The highest weight wins and the first one on a tie: weights 90, 100, 100 pick index 1.
    int best = -1;
    for (int i = 0; i < box->num_ac; i++)
        if (best < 0 || box->alt_weights[i] > box->alt_weights[best]) best = i;
    const char* text = best >= 0 ? box->alt_strings[best] : nullptr;
    // For a string, the code serves just the file name and the message; the list line gets the
    // whole text.
    const int code = text ? (unsigned char)text[0] : box->c;

    char list_path[kDbPathMax + 1], name[kDbPathMax + 1], path[kDbPathMax + 1];
    if (!db_join_path(list_path, dir, "db.lst")) return 1;
    // The list is opened before a pattern file is created, so an inaccessible list leaves no stray
    // picture behind.
    FILE* list = fopen(list_path, "a");
    if (!list) {
        diag(" could not access %s\n", list_path);
        return 1;
    }
    if (!reserve_pattern_name(dir, code, name, path)) {
        diag(" could not create a pattern file in %s\n", dir);
        fclose(list);
        return 3;
    }
    if (verbose) diag("store_db: add file %s to database (nac=%d c=%04x)\n#", name, box->num_ac, code);

    if (box->x1 < box->x0 || box->y1 < box->y0 || !box->image) {
        unlink(path);
        fclose(list);
        return -1;
    }
    const int w = box->x1 - box->x0 + 1, h = box->y1 - box->y0 + 1;
    pixel_map copy;
    copy.data = (uint8_t*)malloc((size_t)w * h);
    if (!copy.data) {
        diag("\nFATAL: malloc failed, skip store_db");
        unlink(path);
        fclose(list);
        return 2;
    }
    if (copybox(box->image, box->x0, box->y0, w, h, &copy, w * h) != 0) {
        free(copy.data);
        unlink(path);
        fclose(list);
        return -1;
    }
    // The picture is written before its list line, because load_db stops at a line whose image it
    // cannot read.
    const int written = write_pbm(path, &copy);
    free(copy.data);
    if (written != 0) {
        diag(" could not write %s\n", path);
        unlink(path);
        fclose(list);
        return 3;
    }
    // The three forms match what parse_db_line reads back: quoted text, a single letter or digit,
    // or four hex digits. Punctuation goes out as hex, so '"' becomes 0022 and is not taken for
    // the start of a string.
    if (text) fprintf(list, "%s \"%s\"\n", name, text);
    else if (is_alnum_ascii(code)) fprintf(list, "%s %c\n", name, code);
    else fprintf(list, "%s %04x\n", name, code & 0xFFFF);
    // The line may still sit in the stream's buffer, so a full disk can show up only at this
    // close.
    if (fclose(list) != 0) {
        diag(" could not access %s\n", list_path);
        return 1;
    }
    return 0;
}
