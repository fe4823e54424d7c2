// PCX input (ZSoft, 128-byte header, optional run-length coding).
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/input/pnm.h"

namespace {

// Decodes a PCX file into a grey page of one byte per pixel. read_pcx checks the header, chooses a
// palette from the bits and planes, then unpacks each row plane by plane into a buffer of integers
// before turning it into greys. Faults found before the rows are read return READ_FAILED and leave
// *result as it was, whereas data that ends early still yields a page whose remaining rows are
// white. The pixel buffer comes from malloc and passes to the caller.
inline int le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

inline int grey_of(int r, int g, int b) {
    // The weights add up to 1024 and each term is rounded by itself; white gives 127 + 99 + 29 =
    // 255, so the sum fits a byte.
    return ((511 * r + 511) >> 10) + ((396 * g + 511) >> 10) + ((117 * b + 511) >> 10);
}

// Closes the file on whichever return leaves read_pcx.
struct file_closer {
    FILE* f;
    ~file_closer() {
        if (f) fclose(f);
    }
};

}  // namespace

int read_pcx(const char* name, pixel_map* result, int verbose) {
    FILE* f = fopen(name, "rb");
    if (!f) {
        PCX_ERROR("open\n");
        return READ_FAILED;
    }
    file_closer closer{f};
    uint8_t h[128];
    if (fread(h, 1, 128, f) != 128) {
        PCX_ERROR("read PCX header\n");
        return READ_FAILED;
    }
    if (h[0] != 10) {
        PCX_ERROR("no ZSoft sign\n");
        return READ_FAILED;
    }
    if (h[2] > 1) {
        PCX_ERROR("unknown coding\n");
        return READ_FAILED;
    }
    const int bits = h[3];
    if (bits != 1 && bits != 8) {
        PCX_ERROR("only 1 or 8 bits supported\n");
        return READ_FAILED;
    }
    const bool rle = h[2] == 1;
    // Both corners belong to the image, hence the + 1: columns 0 to 639 make a width of 640.
    const int width = le16(h + 8) - le16(h + 4) + 1, height = le16(h + 10) - le16(h + 6) + 1;
    const int planes = h[65], bytes_per_line = le16(h + 66);
    if (verbose)
        diag("# PCX version=%d bits=%d x=%d y=%d HRes=%d VRes=%d\n# NPlanes=%d BytesPerLine=%d Palette=%s", h[1], bits,
             width, height, le16(h + 12), le16(h + 14), planes, bytes_per_line,
             le16(h + 68) == 1 ? "1=color/bw" : "2=gray");
    if (width < 1 || height < 1 || planes < 1) {
        PCX_ERROR("bad image size\n");
        return READ_FAILED;
    }
    // Palette: a grey ramp, the header's 16 colours for planar images, the 256 colours at
    // the end of the file for 8-bit images.
    uint8_t palette[256][3];
    for (int i = 0; i < 256; i++) palette[i][0] = palette[i][1] = palette[i][2] = (uint8_t)i;
    bool mapped = false;
    if (planes > 1 && bits == 1) {
        // Repeating the 16 colours over all 256 entries keeps every index the planes can form
        // inside the table.
        for (int i = 0; i < 256; i++) memcpy(palette[i], h + 16 + 3 * (i % 16), 3);
        mapped = true;
    }
    if (bits == 8 && planes == 1) {
        if (fseek(f, -768, SEEK_END) != 0 || fread(palette, 1, 768, f) != 768) {
            PCX_ERROR("read palette\n");
            return READ_FAILED;
        }
        mapped = true;
    }
    const long long pixels = (long long)width * height;
    uint8_t* data = pixels <= ocr_max_page_bytes ? (uint8_t*)malloc(pixels) : nullptr;
    // Reading the palette may have left the position at the end of the file, so decoding must seek
    // back to just after the header.
    if (!data || fseek(f, 128, SEEK_SET) != 0) {
        free(data);
        PCX_ERROR("no memory\n");
        return READ_FAILED;
    }
    memset(data, 255, pixels);
    // Up to four planes of one row, as palette indices or colour samples.
    const int row_pixels = (9 - bits) * bytes_per_line;
    int* row = (int*)calloc((size_t)width * 4, sizeof(int));
    if (!row) {
        free(data);
        PCX_ERROR("no memory\n");
        return READ_FAILED;
    }
    bool broken = false;
    for (int y = 0; y < height && !broken; y++) {
        memset(row, 0, sizeof(int) * width * 4);
        for (int plane = 0; plane < planes && !broken; plane++) {
            // x runs over the stored line, 8 pixels a byte at 1 bit and one at 8 bits, which may
            // be wider than the image.
            for (int x = 0; x < row_pixels;) {
                int count = 1, value = getc(f);
                if (value != EOF && rle && value >= 192) {
                    // A byte of 192 or more is a run: 197 means that the next byte is repeated 197
                    // & 63 = 5 times.
                    count = value & 63;
                    value = getc(f);
                }
                if (value == EOF) {
                    diag("\nread error x=%d y=%d\n", x, y);
                    broken = true;
                    break;
                }
                for (; count > 0; count--)
                    for (int k = 8 - bits; k >= 0; k -= bits, x++) {
                        // Padding at the end of the stored line is decoded but not kept.
                        if (x >= width) continue;
                        const int v = (value >> k) & ((1 << bits) - 1);
                        // Each plane adds one bit to the index: a pixel set in planes 0 and 2 gets
                        // 1 + 4 = 5. Other layouts keep four separate slots per pixel instead.
                        if (bits == 1 && planes > 1) row[x] |= plane < 8 ? v << plane : 0;
                        else if (plane < 4) row[4 * x + plane] = v;
                    }
            }
        }
        if (broken) break;  // the unfinished row stays white
        uint8_t* out = data + (long)y * width;
        for (int x = 0; x < width; x++) {
            if (bits == 1 && planes == 1) out[x] = row[4 * x] ? 240 : 0;
            else if (bits == 1) out[x] = (uint8_t)grey_of(palette[row[x]][0], palette[row[x]][1], palette[row[x]][2]);
            else if (planes >= 3) out[x] = (uint8_t)grey_of(row[4 * x], row[4 * x + 1], row[4 * x + 2]);
            else if (mapped) {
                const uint8_t* c = palette[row[4 * x]];
                out[x] = (uint8_t)grey_of(c[0], c[1], c[2]);
            } else out[x] = (uint8_t)row[4 * x];
        }
    }
    free(row);
    result->data = data;
    result->width = width;
    result->height = height;
    result->bpp = 1;
    if (verbose) diag("\n");
    return 0;
}
