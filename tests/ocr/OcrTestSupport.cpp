/*
 * Supplies the tests with page images and runs the engine on them, either in process or as a
 * separate program. In process, a page is copied or read into a job and analyse then takes it
 * through the stages up to the line infos, so a page has to be set first. For the separate
 * program, text is rendered to an image file by a shell command, and a second command reads that
 * file with its output redirected to files. Captured diagnostics go through one stream setting
 * shared by the whole engine, so only one capture should be active at a time.
 */
#include "OcrTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Ocr/box.h"
#include "Ocr/layout/detect.h"
#include "Ocr/diag.h"
#include "Ocr/input/pnm.h"
#include "tests/TestUtil.h"

namespace ocrtest {

// If tmpfile fails, file_ is null and text() returns an empty string.
DiagCapture::DiagCapture() : file_(tmpfile()) { set_diag_stream(file_); }

DiagCapture::~DiagCapture() {
    // Detached before the close, so that the engine does not keep a stream that is already closed.
    set_diag_stream(nullptr);
    if (file_) fclose(file_);
}

// Returns everything written so far and can be called repeatedly, because the position goes back
// to the end afterwards.
std::string DiagCapture::text() {
    if (!file_) return "";
    // C requires a flush or a seek between writing and reading on the same stream.
    fflush(file_);
    long size = ftell(file_);
    std::string s(size > 0 ? size : 0, '\0');
    rewind(file_);
    size_t got = fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    // Later diagnostics must append, and the next ftell must again give the full size.
    fseek(file_, 0, SEEK_END);
    return s;
}

// map.data points into pixels, so the vector must not be reallocated while map is in use.
Page::Page(int width, int height, uint8_t fill) : pixels((size_t)width * height, fill) {
    map.data = pixels.data();
    map.width = width;
    map.height = height;
    map.bpp = 1;
}

// The first row sets the width: shorter rows stay white on the right and longer ones are cut. Rows
// "##." and "#" give a 3 by 2 page with three black pixels.
Page::Page(const std::vector<std::string>& rows) : Page(rows.empty() ? 0 : (int)rows[0].size(), (int)rows.size()) {
    for (int y = 0; y < height(); y++)
        for (int x = 0; x < width() && x < (int)rows[y].size(); x++)
            if (rows[y][x] == '#') pixels[(size_t)y * width() + x] = 0;
}

// Both corners are included, so 10, 10, 20, 50 covers 11 by 41 pixels. Parts outside the page are
// clipped.
void Page::fill_rect(int x0, int y0, int x1, int y1, uint8_t value) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (x >= 0 && y >= 0 && x < width() && y < height()) pixels[(size_t)y * width() + x] = value;
}

JobFixture::JobFixture() : job_(new ocr_job) {
    job_setup(job_.get());
    job_setup_page(job_.get());
}

JobFixture::~JobFixture() {
    job_release(job_.get());
}

void JobFixture::set_page(const Page& page) {
    job_release_page(job_.get());
    job_setup_page(job_.get());
    // The job gets its own malloc'd copy, independent of the test's Page; the extra byte keeps the
    // request above zero for an empty page.
    job_->page.data = (uint8_t*)malloc(page.pixels.size() + 1);
    memcpy(job_->page.data, page.pixels.data(), page.pixels.size());
    job_->page.width = page.width();
    job_->page.height = page.height();
    job_->page.bpp = 1;
}

bool JobFixture::load(const std::string& path) {
    job_release_page(job_.get());
    job_setup_page(job_.get());
    // The reader is reset before and after, so that one load does not affect the next.
    pnm_stream_reset();
    int r = read_pnm(path.c_str(), &job_->page, 0);
    pnm_stream_reset();
    return r >= 0;
}

void JobFixture::analyse(int mode) {
    ocr_job* job = job_.get();
    pixel_map* p = &job->page;
    // This copies the struct and not the pixels: both maps point at the same buffer.
    job->debug_page = job->page;
    // A threshold set by the test beforehand is kept; only 0 asks for an automatic one.
    if (job->options.cs == 0) job->options.cs = compute_otsu_threshold(p->data, p->width, 0, 0, p->width, p->height, 0);
    // The pixels are rewritten around a new threshold, and the later stages must compare against
    // that one, so it replaces the old value.
    job->options.cs = apply_threshold(p->data, p->width, 0, 0, p->width, p->height, job->options.cs);
    scan_boxes(job, p);
    estimate_rotation(job);
    detect_text_lines(job, mode);
    add_line_infos(job);
}

std::string font_path(const std::string& file) {
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/liberation/",
                            "/usr/share/fonts/truetype/freefont/", "/usr/share/fonts/opentype/urw-base35/"}) {
        std::string path = std::string(dir) + file;
        if (std::ifstream(path).good()) return path;
    }
    return "";
}

// The extra options follow the border, so a rotation turns the bordered page. The paths and the
// font stand in single quotes and must not contain one.
std::string render_text(const std::string& dir, const std::string& name, const std::string& text,
                        const std::string& font, int pointsize, const std::string& extra) {
    const std::string text_file = dir + "/" + name + ".txt";
    write_bytes(text_file, text);
    const std::string out = dir + "/" + name + ".pgm";
    // The text goes through a file read by the shell, so no quoting of its contents is needed.
    const std::string cmd = "convert -background white -fill black -font '" + font + "' -pointsize " +
                            std::to_string(pointsize) + " label:\"$(cat '" + text_file + "')\" -bordercolor white -border 20 " +
                            extra + " -depth 8 '" + out + "' 2>/dev/null";
    return testutil::run(cmd) == 0 ? out : "";
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// args goes into the shell command as it is, so callers quote their own paths. Either output
// pointer may be null. Input comes from /dev/null, so the program cannot wait for a terminal.
int run_ocr(const std::string& args, std::string* out, std::string* err, const std::string& dir) {
    testutil::TempDir tmp;
    const std::string out_file = tmp.file("stdout"), err_file = tmp.file("stderr");
    std::string cmd = (dir.empty() ? "" : "cd '" + dir + "' && ") + std::string("'") + RAVLO_OCR + "' " + args +
                      " > '" + out_file + "' 2> '" + err_file + "' < /dev/null";
    int status = testutil::run(cmd);
    if (out) *out = read_text_file(out_file);
    if (err) *err = read_text_file(err_file);
    return status;
}

// Cuts at the first '-' or '.', as gtest names do not allow them: LiberationSerif-Regular.ttf at
// 40 becomes LiberationSerif40.
std::string font_case_name(const FontCase& c) {
    std::string name = c.font;
    return name.substr(0, name.find_first_of("-.")) + std::to_string(c.size);
}

// The temporary directory has to outlive run_ocr, which reads the page from it. The failure
// returns use the comma operator to set *why and yield false, so why must not be null.
bool read_rendered(const FontCase& c, const std::string& text, std::string* out, std::string* why) {
    testutil::TempDir dir;
    const std::string font = font_path(c.font);
    if (font.empty()) return *why = std::string(c.font) + " is not installed", false;
    const std::string page = render_text(dir.path().string(), "page", text, font, c.size);
    if (page.empty()) return *why = "rendering failed", false;
    std::string err;
    if (run_ocr("'" + page + "'", out, &err) != 0) return *why = "ravlo-ocr failed: " + err, false;
    return true;
}

}  // namespace ocrtest
