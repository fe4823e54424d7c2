// Helpers of the OCR engine tests: small pages drawn in memory, rendered text pages,
// captured diagnostics and a job that runs the page stages.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Ocr/job.h"
#include "Ocr/pixmap.h"

namespace ocrtest {

// Diagnostics of the engine go to a temporary file while this lives.
class DiagCapture {
public:
    DiagCapture();
    ~DiagCapture();
    std::string text();

private:
    FILE* file_;
};

// A page owned by the test. Rows of text: '#' is black (0), anything else white (255).
struct Page {
    std::vector<uint8_t> pixels;
    pixel_map map;
    Page(int width, int height, uint8_t fill = 255);
    explicit Page(const std::vector<std::string>& rows);
    void fill_rect(int x0, int y0, int x1, int y1, uint8_t value = 0);
    int width() const { return map.width; }
    int height() const { return map.height; }
};

// A job that is the current job while it lives.
class JobFixture {
public:
    JobFixture();
    ~JobFixture();
    ocr_job* job() { return job_.get(); }
    // Takes over a copy of the page's pixels as the job's page.
    void set_page(const Page& page);
    // Reads a PNM file as the job's page.
    bool load(const std::string& path);
    // Threshold, boxes, rotation, text lines and line infos, as the pipeline runs them.
    void analyse(int mode = 0);

private:
    std::unique_ptr<ocr_job> job_;
};

// Renders text lines with ImageMagick into a grey PGM; empty when that fails.
// font: a font file path; extra: further convert options placed before the output.
std::string render_text(const std::string& dir, const std::string& name, const std::string& text,
                        const std::string& font, int pointsize, const std::string& extra = "");
std::string font_path(const std::string& file);  // a DejaVu, Liberation, FreeFont or URW file, empty when missing
std::string read_text_file(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
// Runs ravlo-ocr with arguments; returns its exit status and fills stdout / stderr.
int run_ocr(const std::string& args, std::string* out, std::string* err, const std::string& dir = "");

// A font file and a pixel size, for tests that read rendered text in several fonts.
struct FontCase {
    const char* font;
    int size;
};
// A sans and a serif font at two sizes: the usual cases of the rendered-text tests.
inline const FontCase kSansAndSerif[] = {{"DejaVuSans.ttf", 40},
                                         {"DejaVuSans.ttf", 64},
                                         {"LiberationSerif-Regular.ttf", 40},
                                         {"LiberationSerif-Regular.ttf", 64}};
// The test name of a case: the font's family and the size ("DejaVuSans40").
std::string font_case_name(const FontCase& c);
// Renders the text in the font and reads it with ravlo-ocr; false (with *why) on any failure.
bool read_rendered(const FontCase& c, const std::string& text, std::string* out, std::string* why);

}  // namespace ocrtest
