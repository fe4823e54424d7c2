// PNM input: the six Netpbm variants, several images per stream.
#include "Ocr/input/pnm.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

// The open stream stays between calls while further images follow in it.
struct pnm_stream {
    // Null means that no stream is open; while one is, read_pnm goes on reading from it and does
    // not look at its name argument.
    FILE* f = nullptr;
    bool is_stdin = false;
    int magic = EOF;  // first magic character of the next image, already read
} g_stream;

void close_stream() {
    // Standard input is left open, but its state is forgotten like that of a file.
    if (g_stream.f && !g_stream.is_stdin) fclose(g_stream.f);
    g_stream = pnm_stream();
}

// Characters through the comment filter: "#" up to the end of the line reads as the line
// break; a comment that runs into the end of the file reads as EOF.
int next_char(FILE* f) {
    // Returning the line break in place of the comment also ends a number that stands directly
    // before the "#".
    int c = getc(f);
    if (c == '#') {
        do c = getc(f);
        while (c != '\n' && c != EOF);
    }
    return c;
}

// The two failures are kept apart because plain-text pixels that run out early still give a page,
// while a wrong character ends the run.
enum number_result { NUMBER_OK, NUMBER_EOF, NUMBER_BAD };

// A decimal number after white space; the character after its digits is consumed.
number_result read_number(FILE* f, long long* value) {
    int c;
    do c = next_char(f);
    while (c != EOF && isspace(c));
    if (c == EOF) return NUMBER_EOF;
    // Signs are refused here too, so a value is never negative. *value is written only on
    // NUMBER_OK.
    if (!isdigit(c)) return NUMBER_BAD;
    long long v = 0;
    // Exactly one character after the digits is taken, which matters after the last header number:
    // binary pixels start at the very next byte.
    for (; c != EOF && isdigit(c); c = next_char(f))
        if (v <= INT_MAX) v = 10 * v + (c - '0');  // saturates just above INT_MAX
    *value = v;
    return NUMBER_OK;
}

struct converter {
    const char* suffix;
    const char* command;
};
// These commands only appear in the verbose message; a name with one of the suffixes is refused by
// read_pnm.
const converter kConverters[] = {
    {".pnm.gz", "gzip -cd"},   {".pbm.gz", "gzip -cd"},   {".pgm.gz", "gzip -cd"},
    {".ppm.gz", "gzip -cd"},   {".pnm.bz2", "bzip2 -cd"}, {".pbm.bz2", "bzip2 -cd"},
    {".pgm.bz2", "bzip2 -cd"}, {".ppm.bz2", "bzip2 -cd"}, {".jpg", "djpeg -gray -pnm"},
    {".jpeg", "djpeg -gray -pnm"}, {".gif", "giftopnm -image=all"}, {".bmp", "bmptoppm"},
    {".tiff", "tifftopnm"},    {".png", "pngtopnm"},      {".ps", "pstopnm -stdout -portrait -pgm"},
    {".eps", "pstopnm -stdout -portrait -pgm"}, {".fig", "fig2dev -L ppm -m 3"},
};

const converter* converter_for(const char* name) {
    const size_t n = strlen(name);
    for (const converter& c : kConverters) {
        const size_t m = strlen(c.suffix);
        // The length test comes first so that a name shorter than the suffix is not read before
        // its start. The pointer refers to the static table and stays valid.
        if (n >= m && strcmp(name + n - m, c.suffix) == 0) return &c;
    }
    return nullptr;
}

// Keeps the most significant byte of the sample: 0x1234 in two bytes becomes 0x12.
inline int reduce_sample(long long v, int sample_bytes) { return (int)((v >> (8 * (sample_bytes - 1))) & 255); }

inline int grey_of(int r, int g, int b) {
    // The weights sum to 1024 and 511 rounds each term: black gives 0, and 255 in all three gives
    // 127 + 99 + 29 = 255.
    return ((511 * r + 511) >> 10) + ((396 * g + 511) >> 10) + ((117 * b + 511) >> 10);
}

int fail_run() {
    // Without closing here, the next call would go on in the middle of the broken image.
    close_stream();
    return READ_FAILED;
}

}  // namespace

void unit_error(const char* unit, int line, bool leading_newline, const char* fmt, ...) {
    diag("%sERROR %s L%d: ", leading_newline ? "\n" : "", unit, line);
    va_list args;
    va_start(args, fmt);
    vfprintf(diag_stream(), fmt, args);
    va_end(args);
}

void pnm_stream_reset() { close_stream(); }

int read_pnm(const char* name, pixel_map* result, int verbose) {
    if (!g_stream.f) {
        if (strcmp(name, "-") == 0) {
            g_stream.f = stdin;
            g_stream.is_stdin = true;
        } else if (const converter* conv = converter_for(name)) {
            if (verbose) diag("# popen( %s \"%s\" )\n", conv->command, name);
            PNM_ERROR("only PNM files supported (compiled without HAVE_POPEN)\n");
            return READ_FAILED;
        } else {
            g_stream.f = fopen(name, "rb");
            if (!g_stream.f) {
                PNM_ERROR("opening file %s\n", name);
                return READ_FAILED;
            }
        }
        // Reading the first character now puts a fresh stream in the same state as one continued
        // after READ_MORE, so the code below serves both.
        g_stream.magic = getc(g_stream.f);
        if (g_stream.magic == EOF) {
            PNM_ERROR("unexpected EOF\n");
            close_stream();
            return READ_NONE;
        }
    }
    FILE* f = g_stream.f;
    const int c1 = g_stream.magic;
    const int c2 = getc(f);
    if (c2 == EOF) {
        PNM_ERROR("unexpected EOF\n");
        close_stream();
        return READ_NONE;
    }
    if (c1 != 'P' || c2 < '1' || c2 > '6') {
        diag("\nread-PNM-error: file number is %2d, position %ld", fileno(f), ftell(f));
        diag("\nread-PNM-error: bad magic bytes, expect 0x50 0x3[1-6] but got 0x%02x 0x%02x", c1 & 255, c2 & 255);
        close_stream();
        return READ_NONE;
    }
    const int type = c2 - '0';
    // Bitmaps carry no maximum value; the preset 1 gives them one byte per sample below.
    long long header[3] = {0, 0, 1};
    const int numbers = (type == 1 || type == 4) ? 2 : 3;
    for (int i = 0; i < numbers; i++) {
        number_result r = read_number(f, &header[i]);
        if (r == NUMBER_EOF) {
            PNM_ERROR("unexpected EOF\n");
            return fail_run();
        }
        if (r == NUMBER_BAD) {
            PNM_ERROR("unexpected character\n");
            return fail_run();
        }
    }
    // read_number stops growing just above INT_MAX, so this test catches sizes of any length
    // before they are cut to int.
    if (header[0] > INT_MAX || header[1] > INT_MAX) {
        PNM_ERROR("Error integer overflow\n");
        return fail_run();
    }
    const int width = (int)header[0], height = (int)header[1];
    const long long maxval = header[2];
    if (verbose) {
        diag("# PNM P%c h*w=%d*%d c=%lld head=%ld", c2, height, width, maxval, ftell(f));
        if (type == 4 && width % 8) diag(" PBM2PGM nx %d", (width + 7) / 8 * 8);
        fflush(nullptr);  // the text written so far comes before these lines
    }
    const long long pixels = (long long)width * height;
    if (pixels > INT_MAX || (double)pixels != (double)width * (double)height) {
        PNM_ERROR("Error integer overflow\n");
        return fail_run();
    }
    // An image without pixels still asks for one byte, so that null can only mean refusal or
    // failure. From here on every failing return must free data.
    uint8_t* data = pixels <= ocr_max_page_bytes ? (uint8_t*)malloc(pixels > 0 ? pixels : 1) : nullptr;
    if (!data) {
        PNM_ERROR("memory failed\n");
        return fail_run();
    }
    // White is set beforehand so that pixels the stream does not deliver read as blank paper.
    memset(data, 255, pixels);
    // The maximum value decides the sample width: 255 needs one byte, 256 to 65535 two.
    const int sample_bytes = maxval < 256 ? 1 : maxval < 65536 ? 2 : maxval < 16777216 ? 3 : 4;

    if (type == 5 || type == 6) {
        const int channels = type == 6 ? 3 : 1;
        const long row_bytes = (long)width * channels * sample_bytes;
        uint8_t* row = (uint8_t*)malloc(row_bytes > 0 ? row_bytes : 1);
        if (!row) {
            free(data);
            PNM_ERROR("memory failed\n");
            return fail_run();
        }
        for (int y = 0; y < height; y++) {
            const size_t got = fread(row, 1, row_bytes, f);
            // Only complete pixels count: 10 bytes of one-byte colour samples give 3 pixels, and
            // the odd byte is dropped.
            const long whole = (long)got / (channels * sample_bytes);
            uint8_t* out = data + (long)y * width;
            for (long x = 0; x < whole; x++) {
                const uint8_t* s = row + x * channels * sample_bytes;  // most significant byte first
                // Taking the first byte of each sample reduces wide samples to 8 bits, as
                // reduce_sample does for plain text.
                out[x] = channels == 1 ? s[0] : (uint8_t)grey_of(s[0], s[sample_bytes], s[2 * sample_bytes]);
            }
            if ((long)got < row_bytes) {
                if (type == 5) diag(" ERROR reading at head+%d*%ld\n", sample_bytes, (long)y * width + whole);
                else diag(" ERROR reading at head+3*%d*%ld\n", sample_bytes, (long)y * width + whole);
                // Short binary greys or colours are reported, yet the page is kept with the rest
                // white.
                break;
            }
        }
        free(row);
    } else if (type == 2 || type == 3) {
        const int channels = type == 3 ? 3 : 1;
        for (long i = 0; i < pixels; i++) {
            int s[3];
            for (int k = 0; k < channels; k++) {
                long long v = 0;
                number_result r = read_number(f, &v);
                if (r == NUMBER_BAD) {
                    free(data);
                    PNM_ERROR("unexpected character\n");
                    return fail_run();
                }
                if (r == NUMBER_EOF) {  // short data: the rest stays white
                    if (type == 2) diag(" ERROR reading at head+%d*%ld\n", sample_bytes, i);
                    else diag(" ERROR reading at head+3*%d*%ld\n", sample_bytes, i);
                    // The break leaves only the channel loop; setting i to pixels also skips the
                    // store below and ends the outer loop.
                    i = pixels;
                    break;
                }
                s[k] = reduce_sample(v, sample_bytes);
            }
            if (i < pixels) data[i] = (uint8_t)(channels == 1 ? s[0] : grey_of(s[0], s[1], s[2]));
        }
    } else if (type == 1) {
        // Digits need no space between them, so "0110" is four pixels; i moves on only when a
        // digit was stored.
        for (long i = 0; i < pixels;) {
            int c = next_char(f);
            if (c == EOF) break;
            if (isspace(c)) continue;
            if (!isdigit(c)) {
                free(data);
                PNM_ERROR("unexpected char\n");
                return fail_run();
            }
            data[i++] = c == '0' ? 255 : 0;
        }
    } else {  // P4
        // Each row fills whole bytes: a width of 10 takes 2 bytes, and the last 6 bits are
        // ignored.
        const long row_bytes = (width + 7) / 8;
        uint8_t* row = (uint8_t*)malloc(row_bytes > 0 ? row_bytes : 1);
        if (!row) {
            free(data);
            PNM_ERROR("memory failed\n");
            return fail_run();
        }
        for (int y = 0; y < height; y++) {
            // Unlike the other formats, a packed bitmap that ends early fails as a whole and gives
            // no page.
            if ((long)fread(row, 1, row_bytes, f) != row_bytes) {
                free(row);
                free(data);
                PNM_ERROR("read\n");
                return fail_run();
            }
            uint8_t* out = data + (long)y * width;
            // The leftmost pixel is the highest bit and a set bit is black: x = 10 tests byte 1
            // with mask 0x20.
            for (int x = 0; x < width; x++) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        }
        free(row);
    }

    int lo = 255, hi = 0;
    for (long i = 0; i < pixels; i++) {
        if (data[i] < lo) lo = data[i];
        if (data[i] > hi) hi = data[i];
    }
    if (verbose) diag(" min=%d max=%d\n", lo, hi);
    // *result is filled only once the image has been accepted; the caller then owns the buffer.
    result->data = data;
    result->width = width;
    result->height = height;
    result->bpp = 1;

    // Only a "P" directly after this image continues the stream. It is kept in magic because it
    // has been consumed; any other byte closes the stream.
    const int next = getc(f);
    if (next == 'P') {
        g_stream.magic = next;
        return READ_MORE;
    }
    if (verbose) diag("# PNM EOF\n");
    close_stream();
    return READ_LAST;
}

bool engine_reads_input(const char* name) {
    if (strcmp(name, "-") == 0 || strstr(name, ".pcx")) return true;
    FILE* f = fopen(name, "rb");
    if (!f) {
        const char* dot = strrchr(name, '.');
        return dot && (!strcmp(dot, ".pbm") || !strcmp(dot, ".pgm") || !strcmp(dot, ".ppm") || !strcmp(dot, ".pnm"));
    }
    // The two reads happen in this order. In a file shorter than two bytes EOF takes their place
    // and matches no PNM digit.
    const int a = getc(f), b = getc(f);
    fclose(f);
    return (a == 'P' && b >= '1' && b <= '6') || a == 10;
}
