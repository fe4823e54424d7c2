/* Reads a PNG with libpng into memory rows and nothing else: the floor for PNG decoding. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

/* Decodes one PNG in a single pass and prints one byte from the middle of the pixels, so the
   decoded data is really used. Exits with 2 on wrong usage and 1 when the file cannot be opened or
   libpng reports an error through setjmp. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: png_floor FILE.png\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    /* Must follow the two conversions above: only then does png_get_rowbytes give the size of the
       converted rows. */
    png_read_update_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    unsigned char* pixels = malloc(rowBytes * h);
    png_bytep* rows = malloc(sizeof(png_bytep) * h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + (size_t)y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, NULL);
    printf("%u rows, checksum byte %u\n", (unsigned)h, pixels[rowBytes * h / 2]);
    png_destroy_read_struct(&png, &info, NULL);
    fclose(f);
    free(rows);
    free(pixels);
    return 0;
}
