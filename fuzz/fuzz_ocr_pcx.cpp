// Fuzz target of the OCR engine's PCX reader, followed by the page pipeline on the page read.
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
    char path[] = "/tmp/fuzz_ocr_pcx_XXXXXX.pcx";
    int fd = mkstemps(path, 4);  // the name must hold ".pcx" to select the PCX reader
    if (fd < 0) std::abort();
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = input_file();
    ocr_max_page_bytes = 1 << 20;  // small pages keep the fuzzer fast
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && fwrite(data, 1, size, f) != size) std::abort();
    fclose(f);
    const char* argv[] = {"fuzz", "-f", "HTML", "-o", "/dev/null", "-e", "/dev/null", "-i", path.c_str()};
    ocr_main(9, const_cast<char**>(argv));
    return 0;
}
