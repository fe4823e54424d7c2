// ravlo-ocr: the OCR engine's own command line. Pages in the engine's own formats (PNM, PCX,
// standard input) are read here; any other input is handed over to ravlo-ocr-kit beside this
// program, which decodes it with the imaging kit. Only that program loads the kit's codec
// libraries, whose start-up costs more than reading a PNM page.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "Ocr/job.h"
#include "Ocr/input/pnm.h"

namespace {

// The program beside this one (the directory of /proc/self/exe); empty when unknown.
std::string sibling(const char* name) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    const char* slash = strrchr(self, '/');
    return slash ? std::string(self, size_t(slash + 1 - self)) + name : "";
}

}  // namespace

int main(int argc, char** argv) {
    const char* input = input_named(argc, argv);
    if (engine_reads_input(input)) return ocr_main(argc, argv) == 0 ? 0 : 1;
    const std::string kit = sibling("ravlo-ocr-kit");
    if (!kit.empty()) execv(kit.c_str(), argv);
    fprintf(stderr, "ravlo-ocr: %s: reading this format needs ravlo-ocr-kit beside ravlo-ocr (%s)\n", input,
            strerror(errno));
    return 1;
}
