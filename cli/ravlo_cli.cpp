// ravlo-cli: the batch front end. Loads files as the program opens them and saves them as
// Save does, the format coming from the output file's extension.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "kit/catalogue/Catalogue.h"
#include "kit/codecs/FileTypes.h"
#include "kit/Image.h"

namespace {

// Turns the command line into calls on the imaging kit. main picks the command, and convert and
// run share one option parser, one loader and one saver, so both treat files and options alike. An
// image is loaded whole, changed in memory by the operations one after another, and written at the
// end. Results go to standard output and reasons, warnings and progress to standard error, so the
// output can be piped. Functions that end a command return its exit status, 0 or 1.
const char* const kUsage =
    "Usage: ravlo-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info FILE...                        one line per file: FILE: WIDTHxHEIGHTxBPP TYPE frames=N\n"
    "  convert IN OUT [--quality Q] [--frame N]\n"
    "                                      load IN and save it as OUT; OUT's extension names the format\n"
    "  run IN OUT OP... [--input FILE]... [--quality Q] [--frame N]\n"
    "                                      apply the operations in order, then save as convert does;\n"
    "                                      an OP is NAME or NAME=ARG,ARG,... (missing arguments take\n"
    "                                      their start values). Operations that read more images\n"
    "                                      (combine, mix, ...) take them from the --input files in\n"
    "                                      order; images an operation makes (split, fft, ...) are\n"
    "                                      saved beside OUT as OUT-1.EXT, OUT-2.EXT, ...\n"
    "  ops                                 list every operation with its arguments and start values\n"
    "  --help                              this text\n"
    "\n"
    "Exit status: 0 on success, 1 on failure (the reason goes to standard error).\n";

const char* const kTrueColourGifWarning =
    "The image will be saved as a true color GIF!\nThis is ok for Ravlo, but not for many other programs.\n"
    "For better compatibility, please use DecreaseBpp to 8 bits or less.";

// Loads as the program opens a file: the extension's type first, then the contents decide. What
// a damaged file left out is told on standard error; the load still succeeds.
bool loadImage(const std::string& path, kit::Image& image) {
    // The warning is read only after a successful load; on failure the caller reports lastError
    // itself, so this function prints nothing then.
    if (!image.load(path, static_cast<uint32_t>(ravlo::fileTypeOfPath(path)))) return false;
    if (!image.loadWarning().empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), image.loadWarning().c_str());
    return true;
}

// Returns 1 so that a caller can report and leave in one statement.
int fail(const std::string& what, const char* reason) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), reason);
    return 1;
}

int commandInfo(const std::vector<std::string>& args) {
    if (args.empty()) return fail("info", "no file given");
    // One bad file does not stop the listing, but it settles the exit status: with three files and
    // the second unreadable, two lines are printed and the status is 1.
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
    // strtod leaves end at the first character it did not use, so "80" passes and "80x" does not.
    // Empty text needs its own test, because there end already points at the terminating zero.
    return !text.empty() && end && *end == 0;
}

// Options shared by convert and run; the other words are returned in order.
struct SaveOptions {
    // Below zero means not given, and saveImage then leaves the image's JPEG quality alone.
    double quality = -1;
    int frame = 0;
    std::vector<std::string> inputs;  // --input files of run
};

bool parseOptions(const std::vector<std::string>& args, std::vector<std::string>& words, SaveOptions& options,
                  const char* command) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // For convert, --input is not an option and lands among the plain words, where the count
        // of two files then refuses it.
        if (a == "--input" && std::string(command) == "run") {
            if (i + 1 >= args.size()) {
                fail(command, "--input needs a file");
                return false;
            }
            options.inputs.push_back(args[++i]);
            continue;
        }
        if (a != "--quality" && a != "--frame") {
            words.push_back(a);
            continue;
        }
        double value;
        // The test for a following argument must come first, since it guards the read of args[i +
        // 1].
        if (i + 1 >= args.size() || !parseNumber(args[i + 1], value)) {
            fail(command, ("bad value for " + a).c_str());
            return false;
        }
        if (a == "--quality") {
            if (value < 0 || value > 100) {
                fail(command, "quality must be between 0 and 100");
                return false;
            }
            options.quality = value;
        } else {
            // The conversion to int drops the fraction, so 2.5 differs from 2 and is refused.
            if (value < 0 || value != int(value)) {
                fail(command, "frame must be a whole number from 0");
                return false;
            }
            options.frame = int(value);
        }
        // Steps over the value, which would otherwise be taken as a plain word.
        ++i;
    }
    return true;
}

// Saves as Save does: the output's extension names the format.
int saveImage(kit::Image& image, const std::string& path, const SaveOptions& options) {
    if (options.quality >= 0) image.setJpegQuality(float(options.quality));
    const int type = ravlo::fileTypeOfPath(path);
    // This is only a warning; the save below still goes ahead.
    if (type == 2 && image.bpp() > 8) std::fprintf(stderr, "%s\n", kTrueColourGifWarning);
    if (!image.save(path, uint32_t(type))) return fail(path, image.lastError());
    return 0;
}

int commandConvert(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    SaveOptions options;
    if (!parseOptions(args, files, options, "convert")) return 1;
    // Options may stand anywhere on the line, as parseOptions has already taken them out and left
    // the file names in order.
    if (files.size() != 2) return fail("convert", "needs IN and OUT");
    kit::Image image;
    // The frame has to be chosen before the load, which is what decodes it.
    image.selectFrame(options.frame);
    if (!loadImage(files[0], image)) return fail(files[0], image.lastError());
    return saveImage(image, files[1], options);
}

// Runs one operation; on a terminal a progress bar follows it on standard error.
bool runWithProgress(const kit::Operation& op, kit::OpIo& io, const kit::OpArgs& args) {
    // The operation runs on a thread of its own while this one only waits and draws. The progress
    // counter is all that is read from the image in the meantime.
    kit::Image& image = io.image;
    // Reset before the thread starts, so the bar does not begin at the value the previous
    // operation left.
    image.progress() = 0;
    // The lambda holds references to the caller's objects. They stay valid because this function
    // does not return before the task has ended.
    auto task = std::async(std::launch::async, [&] { return kit::runOperation(op, io, args); });
    const bool terminal = isatty(STDERR_FILENO);
    bool drawn = false;
    // Wakes five times a second; an operation that ends within the first 200 ms draws no bar at
    // all.
    while (task.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        if (!terminal) continue;
        const int percent = std::clamp(image.progress().load(), 0, 100);
        // The bar has 30 cells: 50 percent gives 15 marks and 15 blanks, and 99 percent gives 29
        // marks. The precision in the format cuts the string of marks and the width pads the rest,
        // so the line keeps its length.
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r%-16.16s [%.*s%*s] %3d%%", op.name, filled, "##############################",
                     30 - filled, "", percent);
        drawn = true;
    }
    // The bar takes 54 columns, so 60 blanks wipe it, and the last carriage return puts the next
    // message at the start of the line.
    if (drawn) std::fprintf(stderr, "\r%*s\r", 60, "");
    // Gives the operation's result, and would also rethrow an exception from its thread here.
    return task.get();
}

// OUT-N.EXT beside OUT for the N-th image the operations make.
std::string madeImagePath(const std::string& out, size_t n) {
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.d/pic" becomes "a.d/pic-1", while
    // "a/pic.png" becomes "a/pic-1.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? out.substr(0, dot) : out;
    return stem + "-" + std::to_string(n) + (hasExtension ? out.substr(dot) : "");
}

int commandRun(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    SaveOptions options;
    if (!parseOptions(args, words, options, "run")) return 1;
    if (words.size() < 2) return fail("run", "needs IN, OUT and operations");
    // Check every operation before doing any work.
    struct Step {
        const kit::Operation* op;
        kit::OpArgs values;
        std::string text;
    };
    // Filled completely before any image is loaded, so a mistake in the last operation is reported
    // at once and nothing has been written.
    std::vector<Step> steps;
    for (size_t i = 2; i < words.size(); ++i) {
        Step step;
        step.text = words[i];
        std::string error;
        if (!kit::parseOperation(words[i], step.op, step.values, error)) return fail("run", error.c_str());
        steps.push_back(std::move(step));
    }
    // The number of --input files must match exactly, because they are handed out by position and
    // not by name.
    size_t inputsWanted = 0;
    for (const Step& step : steps) inputsWanted += size_t(step.op->extraInputs);
    if (options.inputs.size() != inputsWanted)
        return fail("run", ("the operations read " + std::to_string(inputsWanted) + " --input files, " +
                            std::to_string(options.inputs.size()) + " given")
                               .c_str());
    kit::Image image;
    image.selectFrame(options.frame);
    if (!loadImage(words[0], image)) return fail(words[0], image.lastError());
    // Sized once and never resized, so the pointers given to the operations below stay valid. The
    // --frame option applies to IN alone, not to these images.
    std::vector<kit::Image> inputs(options.inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!loadImage(options.inputs[i], inputs[i])) return fail(options.inputs[i], inputs[i].lastError());
    // Both counters run across all steps. If the first operation reads one extra image and the
    // second reads two, they get inputs 0 and then 1 and 2; if one makes three images and a later
    // one makes one, the files are numbered 1 to 4.
    size_t nextInput = 0, made = 0;
    for (const Step& step : steps) {
        // Every step gets the same image, so each works on what the one before it left.
        kit::OpIo io{image};
        for (int i = 0; i < step.op->extraInputs; ++i) io.inputs.push_back(&inputs[nextInput++]);
        if (!runWithProgress(*step.op, io, step.values)) return fail(step.text, image.lastError());
        if (!io.report.empty()) std::printf("%s\n", io.report.c_str());
        for (auto& output : io.outputs)
            if (int status = saveImage(*output, madeImagePath(words[1], ++made), options)) return status;
    }
    return saveImage(image, words[1], options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = argv[1];
    // The check on argc above guarantees argv + 2 does not pass the end; with no further arguments
    // the list is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "info") return commandInfo(args);
    if (command == "convert") return commandConvert(args);
    if (command == "run") return commandRun(args);
    if (command == "ops") {
        std::fputs(kit::describeOperations().c_str(), stdout);
        return 0;
    }
    std::fprintf(stderr, "ravlo-cli: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
    return 1;
}
