// Fuzz target of the pattern database reader: the input up to its first zero byte is the list
// file, the rest is the picture "p.pbm" in the same folder. Every loaded pattern is then
// matched against a small glyph, so odd picture sizes reach the distance measure too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Ocr/box.h"
#include "Ocr/database/database.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/pixmap.h"

namespace {

std::string make_folder() {
    char path[] = "/tmp/fuzz_ocr_db_XXXXXX";
    if (!mkdtemp(path)) std::abort();
    return std::string(path) + "/";
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && fwrite(data, 1, size, f) != size) std::abort();
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = make_folder();
    static FILE* sink = fopen("/dev/null", "w");
    ocr_max_page_bytes = 1 << 20;
    const uint8_t* split = (const uint8_t*)memchr(data, 0, size);
    const size_t list_size = split ? (size_t)(split - data) : size;
    write_file(dir + "db.lst", data, list_size);
    write_file(dir + "p.pbm", split ? split + 1 : data, split ? size - list_size - 1 : 0);

    set_diag_stream(sink);
    ocr_job* job = new ocr_job;
    job_setup(job);
    job->options.database_path = dir.c_str();
    job->options.cs = 128;
    if (load_db(job) == 0) {
        uint8_t pixels[12 * 9];
        for (size_t i = 0; i < sizeof pixels; i++) pixels[i] = (i * 7 + i / 12) % 3 ? 255 : 0;
        pixel_map page{pixels, 12, 9, 1};
        char_box glyph;
        glyph.x0 = 1, glyph.x1 = 10, glyph.y0 = 1, glyph.y1 = 7, glyph.image = &page;
        ocr_db(job, &glyph);
        clear_candidates(&glyph);
    }
    job_release(job);
    delete job;
    set_diag_stream(nullptr);
    return 0;
}
