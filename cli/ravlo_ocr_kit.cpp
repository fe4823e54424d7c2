// ravlo-ocr-kit: ravlo-ocr for the formats the engine does not read itself (ravlo-ocr hands
// those over to it). Every format the imaging kit reads is decoded here, page by page, into a
// grey picture in memory that the engine reads as its page; PNM, PCX and standard input are
// still read by the engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Ocr/job.h"
#include "Ocr/pixmap.h"
#include "Ocr/input/pnm.h"
#include "kit/Image.h"

namespace {

struct kit_pages {
    std::string name;  // the input being read
    bool own = false;  // read by the engine itself
    int next = 0;      // the next page to hand over
    int count = 1;
};

// The page as grey bytes, top row first; transparent parts count as white paper.
bool to_grey(const kit::Image& image, pixel_map* page) {
    const int w = int(image.width()), h = int(image.height());
    if ((long long)w * h > ocr_max_page_bytes) return false;
    uint8_t* out = static_cast<uint8_t*>(malloc(size_t(w) * h));
    if (!out) return false;
    uint8_t palette_grey[256] = {};
    for (uint32_t i = 0; i < image.numColors() && i < 256; i++) {
        const kit::Rgb c = image.paletteColor(i);
        palette_grey[i] = uint8_t((c.red * 77 + c.green * 150 + c.blue * 29) >> 8);
    }
    for (int y = 0; y < h; y++) {
        const int kit_row = h - 1 - y;  // the kit keeps its rows bottom-up
        const uint8_t* row = image.row(uint32_t(kit_row));
        uint8_t* o = out + size_t(y) * w;
        for (int x = 0; x < w; x++) {
            int grey;
            if (image.bpp() == 24) grey = (row[3 * x + 2] * 77 + row[3 * x + 1] * 150 + row[3 * x] * 29) >> 8;
            else grey = palette_grey[image.pixelIndex(x, kit_row)];
            if (image.hasAlpha()) {
                const int a = image.alpha(x, kit_row);
                grey = (grey * a + 255 * (255 - a)) / 255;
            }
            o[x] = uint8_t(grey);
        }
    }
    page->data = out;
    page->width = w;
    page->height = h;
    page->bpp = 1;
    return true;
}

int read_with_kit(void* context, const char* name, pixel_map* page, int verbose) {
    kit_pages& pages = *static_cast<kit_pages*>(context);
    if (pages.name != name) pages = kit_pages{name, engine_reads_input(name)};
    if (pages.own) return READ_OWN_READERS;
    kit::Image image;
    image.selectFrame(pages.next);
    if (!image.load(name)) {
        fprintf(stderr, "ravlo-ocr: %s: %s\n", name, image.lastError());
        return READ_FAILED;
    }
    if (!to_grey(image, page)) {
        fprintf(stderr, "ravlo-ocr: %s: page %d too large or out of memory\n", name, pages.next + 1);
        return READ_FAILED;
    }
    pages.count = image.numFrames() > 0 ? image.numFrames() : 1;
    if (verbose)
        fprintf(stderr, "# %s page %d of %d: %dx%d decoded to grey\n", name, pages.next + 1, pages.count, page->width,
                page->height);
    return ++pages.next < pages.count ? READ_MORE : READ_LAST;
}

}  // namespace

int main(int argc, char** argv) {
    kit_pages pages;
    page_reader reader;
    reader.read = read_with_kit;
    reader.context = &pages;
    return ocr_main_with_reader(argc, argv, &reader) == 0 ? 0 : 1;
}
