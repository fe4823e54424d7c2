// Fuzz target of the OCR engine's PNM reader: every image of the stream is read, and each
// page then runs through the page pipeline (threshold, boxes, lines, spaces, XML output).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Ocr/job.h"
#include "Ocr/pixmap.h"

namespace {

std::string input_file() {
    char path[] = "/tmp/fuzz_ocr_pnm_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = input_file();
    // Huge declared pages are refused by the size limit (the tests cover that); small pages
    // keep the fuzzer fast.
    ocr_max_page_bytes = 1 << 20;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && fwrite(data, 1, size, f) != size) std::abort();
    fclose(f);
    const char* argv[] = {"fuzz", "-f", "XML", "-o", "/dev/null", "-e", "/dev/null", path.c_str()};
    ocr_main(8, const_cast<char**>(argv));
    return 0;
}
