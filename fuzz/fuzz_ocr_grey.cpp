// Fuzz target of the OCR engine's in-memory entry: the first two bytes give the picture's width
// and height (1 to 256), the rest its grey pixels, repeated to fill it; the page then runs
// through the whole pipeline (straightening, lines, columns, recognition, XML output).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Ocr/job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = data[0] + 1, height = data[1] + 1;
    std::vector<uint8_t> pixels((size_t)width * height);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = data[2 + i % (size - 2)];
    job_options options;
    options.output_format = FMT_XML;
    std::string text;
    ocr_recognize({pixels.data(), width, height, width}, options, &text);
    return 0;
}
