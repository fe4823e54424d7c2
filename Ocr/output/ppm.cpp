// PPM and PBM writers for debug images and stored patterns.
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/input/pnm.h"

namespace {

// Writes pixel maps to disk as binary PPM or PBM. write_ppm sends three-byte maps out unchanged
// and colours one-byte maps row by row through marked_colour. write_pbm packs eight pixels into a
// byte inside the map's own buffer, so the caller's picture is used up by the call. Both report
// failures to open, write or close as READ_FAILED.
inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Grey of a page byte, tinted by its marking bits so that marks show in the picture.
void marked_colour(int a, int x, int y, uint8_t rgb[3]) {
    // Light bytes end up at 211 or more and dark ones at 120 or less, which leaves room for a tint
    // on either side.
    const int g = a >= 160 ? ((a >> 1) | 0xC3) : ((a >> 1) & 0x78);
    int tr = 0, tg = 0, tb = 0;
    // The extra 8 on every second pixel gives this mark a checkerboard texture.
    if (a & 1) tb += 8 + (((x + y) & 1) ? 8 : 0);
    if (a & 8) tb += 16;
    // Bits 2 and 4 together get a blue of their own instead of red plus green.
    if ((a & 6) == 6) tb += 32;
    else if (a & 4) tg += 48;
    else if (a & 2) tr += 32;
    int r = g, gg = g, b = g;
    // A light pixel is tinted by lowering the other channels, a dark one by raising its own. Byte
    // 194 has bit 2 set and gives (227, 195, 195); byte 66 gives (96, 32, 32).
    if (3 * g >= 480) {
        r -= tg + tb;
        gg -= tr + tb;
        b -= tr + tg;
    } else {
        r += 2 * tr;
        gg += 2 * tg;
        b += 2 * tb;
    }
    rgb[0] = (uint8_t)clamp255(r);
    rgb[1] = (uint8_t)clamp255(gg);
    rgb[2] = (uint8_t)clamp255(b);
}

}  // namespace

int write_ppm(const char* name, const pixel_map* p) {
    if (strchr(name, '|')) return -1;
    FILE* f = strstr(name, ".ppm") ? fopen(name, "wb") : nullptr;
    if (!f) {
        char fallback[128];
        // 113 characters, the suffix and the terminator fit the 128 bytes.
        snprintf(fallback, sizeof fallback, "%.113s.ppm", name);
        f = fopen(fallback, "wb");
    }
    if (!f) {
        PNM_ERROR("open\n");
        return READ_FAILED;
    }
    fprintf(f, "P6\n%d %d\n255\n", p->width, p->height);
    bool ok = true;
    if (p->bpp == 3) {
        ok = fwrite(p->data, 3, (size_t)p->width * p->height, f) == (size_t)p->width * p->height;
    } else {
        // The extra byte keeps the request above zero for an empty width, so null can only mean
        // failure.
        uint8_t* row = (uint8_t*)malloc((size_t)p->width * 3 + 1);
        ok = row != nullptr;
        for (int y = 0; ok && y < p->height; y++) {
            const uint8_t* in = p->data + (long)y * p->width;
            for (int x = 0; x < p->width; x++) marked_colour(in[x], x, y, row + 3 * x);
            ok = fwrite(row, 3, p->width, f) == (size_t)p->width;
        }
        free(row);
    }
    // Buffered data may reach the disk only here, so a full disk can show up as a failed close.
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        PNM_ERROR("write\n");
        return READ_FAILED;
    }
    return 0;
}

int write_pbm(const char* name, pixel_map* p) {
    const int row_bytes = (p->width + 7) / 8;
    // Pack in place: a packed row never runs ahead of the pixels still to be read.
    for (int y = 0; y < p->height; y++) {
        for (int xb = 0; xb < row_bytes; xb++) {
            int bits = 0;
            for (int k = 0; k < 8; k++) {
                const int x = 8 * xb + k;
                // The bits left over in the last byte of a row stay 0, which is white in PBM. A
                // width of 10 uses two bytes and leaves six such bits.
                if (x >= p->width) break;
                const uint8_t* px = p->data + ((long)y * p->width + x) * p->bpp;
                const int v = p->bpp == 3 ? (px[0] + px[1] + px[2]) / 3 : px[0];
                if (v < 128) bits |= 0x80 >> k;
            }
            p->data[(long)y * row_bytes + xb] = (uint8_t)bits;
        }
    }
    FILE* f = fopen(name, "wb");
    if (!f) {
        PNM_ERROR("open\n");
        return READ_FAILED;
    }
    fprintf(f, "P4\n%d %d\n", p->width, p->height);
    bool ok = fwrite(p->data, 1, (size_t)row_bytes * p->height, f) == (size_t)row_bytes * p->height;
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        PNM_ERROR("write\n");
        return READ_FAILED;
    }
    return 0;
}
