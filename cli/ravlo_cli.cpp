// ravlo-cli: the batch front end. Loads files as the program opens them and saves them as
// Save does, the format coming from the output file's extension.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/FileTypes.h"
#include "kit/Image.h"

namespace {

const char* const kUsage =
    "Usage: ravlo-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info FILE...                        one line per file: FILE: WIDTHxHEIGHTxBPP TYPE frames=N\n"
    "  convert IN OUT [--quality Q] [--frame N]\n"
    "                                      load IN and save it as OUT; OUT's extension names the format\n"
    "  --help                              this text\n"
    "\n"
    "Exit status: 0 on success, 1 on failure (the reason goes to standard error).\n";

const char* const kTrueColourGifWarning =
    "The image will be saved as a true color GIF!\nThis is ok for Ravlo, but not for many other programs.\n"
    "For better compatibility, please use DecreaseBpp to 8 bits or less.";

// Loads as the program opens a file: the extension's type first, then the contents decide.
bool loadImage(const std::string& path, kit::Image& image) {
    return image.load(path, static_cast<uint32_t>(ravlo::fileTypeOfPath(path)));
}

int fail(const std::string& what, const char* reason) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), reason);
    return 1;
}

int commandInfo(const std::vector<std::string>& args) {
    if (args.empty()) return fail("info", "no file given");
    int status = 0;
    for (const std::string& path : args) {
        kit::Image image;
        if (!loadImage(path, image)) {
            status = fail(path, image.lastError());
            continue;
        }
        std::printf("%s: %ux%ux%u %s frames=%d\n", path.c_str(), image.width(), image.height(), image.bpp(),
                    ravlo::statusBarTypeName(int(image.type())).c_str(), image.numFrames());
    }
    return status;
}

bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0;
}

int commandConvert(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    double quality = -1, frame = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--quality" || a == "--frame") {
            double value;
            if (i + 1 >= args.size() || !parseNumber(args[i + 1], value)) return fail("convert", ("bad value for " + a).c_str());
            if (a == "--quality") {
                if (value < 0 || value > 100) return fail("convert", "quality must be between 0 and 100");
                quality = value;
            } else {
                if (value < 0 || value != int(value)) return fail("convert", "frame must be a whole number from 0");
                frame = value;
            }
            ++i;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return fail("convert", "needs IN and OUT");
    kit::Image image;
    image.selectFrame(int32_t(frame));
    if (!loadImage(files[0], image)) return fail(files[0], image.lastError());
    if (quality >= 0) image.setJpegQuality(float(quality));
    const int type = ravlo::fileTypeOfPath(files[1]);
    if (type == 2 && image.bpp() > 8) std::fprintf(stderr, "%s\n", kTrueColourGifWarning);
    if (!image.save(files[1], uint32_t(type))) return fail(files[1], image.lastError());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "info") return commandInfo(args);
    if (command == "convert") return commandConvert(args);
    std::fprintf(stderr, "ravlo-cli: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
    return 1;
}
