// Every file of the real-world collection either loads or is refused with a reason, quickly and
// without a crash. Each load runs in a child process so that a crash or a hang names its file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/codecs/FileTypes.h"
#include "kit/Image.h"
#include "kit/codecs/Codec.h"
#include "tests/TestUtil.h"

namespace fs = std::filesystem;

namespace {

// Loads every regular file of a directory tree except README.md, in sorted order, each in its own
// forked child, and judges what comes back. The child writes one Outcome as raw bytes into a pipe;
// the parent collects it under a deadline, reaps the child and replaces the result if time ran
// out, bytes are missing or the exit status is not zero. The two name sets and the bmp/g/ prefix
// decide which files have to load. Any other file may be refused, provided there is an error text
// and no valid image remains. Totals and refusals are printed at the end.
constexpr int kTimeLimitMs = 20000;  // per file, under the sanitizers: a hang, not a slow machine

// Files of formats we read that other readers accept without complaint, beside the whole bmp/g set.
const std::set<std::string> kKnownGood = {
    "hopper.bmp", "hopper.gif", "hopper.jpg", "hopper.png", "hopper.tif", "hopper.ppm", "hopper.pnm",
    "hopper_8bit.pgm", "hopper_8bit.ppm", "hopper_1bit.pbm", "hopper_16bit.pgm", "hopper_8bit_plain.pgm",
    "hopper_8bit_plain.ppm", "hopper_1bit_plain.pbm", "hopper_gray.jpg", "hopper_lzw.tif", "hopper_g4.tif",
    "hopper_rle8.bmp", "hopper_resized.gif", "hopper_gray_4bpp.tif", "hopper_orientation_6.jpg",
    "tiff_gray_2_4_bpp/hopper2.tif", "flower.jpg", "flower2.jpg", "pil_sample_rgb.jpg", "pil_sample_cmyk.jpg",
    "rgb.jpg", "iptc.jpg", "photoshop-200dpi.jpg", "test-card.png", "copyleft.png", "transparent.png",
    "pil123p.png", "pil123rgba.png", "uncompressed_rgb.png", "uncompressed_l.png", "i_trns.png", "l_trns.png",
    "rgb_trns.png", "p_trns_single.png", "courB08.pbm" /* a PNG under a PNM name */, "transparent.gif",
    "chi.gif", "iss634.gif", "tiff_strip_raw.tif", "tiff_tiled_raw.tif", "tiff_adobe_deflate.tif",
    "tiff_strip_planar_lzw.tiff", "16bit.cropped.tif", "pil168.tif", "multipage.tiff",
};

// Damaged files that other readers show: they load with what could be decoded and a warning.
const std::set<std::string> kShownWithWarning = {
    "truncated_image.png",
    "broken_data_stream.png",
    "crash-0c7e0e8e11ce787078f00b5b0ca409a167f070e0.tif",
    "crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif",
    "crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif",
    "crash-1185209cf7655b5aed8ae5e77784dfdd18ab59e9.tif",
    "crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif",
    "crash-4f085cc12ece8cde18758d42608bed6a2a2cfb1c.tif",
    "crash-86214e58da443d2b80820cff9677a38a33dcbbca.tif",
    "crash-f46f5b2f43c370fe65706c11449f567ecc345e74.tif",
};

bool isReadType(int type) { return kit::findCodec(uint32_t(type)) != nullptr; }

// Crosses the pipe as a byte copy, so it has to stay free of pointers and of members such as
// std::string. It starts as kCrashed, so a pipe or fork that fails is reported as a failure as
// well.
struct Outcome {
    enum Kind { kLoaded, kRefused, kCrashed, kTimedOut } kind = kCrashed;
    uint32_t width = 0, height = 0;
    bool validAfterFailure = false;
    bool warned = false;
    long milliseconds = 0;
    char error[kit::kErrorTextSize] = {};
};

// Loads one file in a child process; the parent keeps the time limit.
Outcome loadInChild(const std::string& path, int type) {
    // Doubles as the receive buffer, as the parent reads the child's bytes straight into it.
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0) return outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Outcome result;
        const auto start = std::chrono::steady_clock::now();
        kit::Image image;
        const bool ok = image.load(path, uint32_t(type));
        // Covers the load alone, whereas the parent's limit also counts the time the child needs
        // to start and report.
        result.milliseconds = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
        result.kind = ok ? Outcome::kLoaded : Outcome::kRefused;
        result.width = image.width();
        result.height = image.height();
        result.validAfterFailure = !ok && image.isValid();
        result.warned = !image.loadWarning().empty();
        // A load that reports success without a valid image is sent as 0 x 0, which fails the size
        // checks in the test.
        if (ok && !image.isValid()) result.width = result.height = 0;
        // Copies the full array whatever the length of the text, so lastError() has to point at a
        // buffer of at least kErrorTextSize bytes.
        std::memcpy(result.error, image.lastError(), sizeof result.error);
        const ssize_t written = write(fds[1], &result, sizeof result);
        // _exit skips the exit handlers and stdio flushing inherited from the test process, which
        // would otherwise run a second time here. Status 0 vouches that the whole struct was
        // written.
        _exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    // The parent has to drop its write end before reading. If it stayed open, a crashed child
    // would not produce end of file, and the crash would be reported as a time-out.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeLimitMs);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&outcome);
    bool timedOut = false;
    // A pipe may deliver the struct in pieces, so reading goes on until all its bytes are there.
    while (got < sizeof outcome) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        // Zero (nothing yet) and -1 (for example a signal) both go back to the top, where the time
        // left is worked out again, so the deadline ends the wait.
        if (poll(&pfd, 1, int(left.count())) <= 0) continue;
        const ssize_t n = read(fds[0], bytes + got, sizeof outcome - got);
        // End of file here means the child ended before sending everything; the short count then
        // turns the result into kCrashed.
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fds[0]);
    // Has to come before waitpid, which has no time limit and would block on a hung child.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut) {
        outcome = Outcome{};
        outcome.kind = Outcome::kTimedOut;
    } else if (got != sizeof outcome || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Throws away a partly filled struct, so no field of a broken transfer reaches the checks.
        outcome = Outcome{};
        outcome.kind = Outcome::kCrashed;
    }
    return outcome;
}

// Crashed and timed-out files are in neither count, so a row can add up to less than the number of
// files with that extension.
struct Tally {
    int loaded = 0;
    int refused = 0;
};

}  // namespace

TEST(RealFiles, EveryFileLoadsOrIsRefusedWithAReason) {
    const std::string root = testutil::realFilesDir();
    if (root.empty()) GTEST_SKIP() << "the real-world collection is not on this machine";

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps the failures and the printed lists
    // comparable between runs.
    std::sort(files.begin(), files.end());
    // A missing collection skips the test, but one that is there and holds no files is a failure.
    ASSERT_FALSE(files.empty());

    std::map<std::string, Tally> byExtension;
    std::vector<std::string> refusedOfReadFormats;
    int expectedToLoad = 0;
    long slowest = 0;
    std::string slowestName;
    for (const fs::path& path : files) {
        // Relative to the root, because the name sets hold entries with a subfolder, such as
        // tiff_gray_2_4_bpp/hopper2.tif.
        const std::string name = fs::relative(path, root).string();
        const int type = ravlo::fileTypeOfPath(name);
        std::string extension;
        if (!ravlo::extensionOfPath(name, extension)) extension = "(none)";
        const bool mustWarn = kShownWithWarning.count(name) > 0;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        const bool mustLoad = name.rfind("bmp/g/", 0) == 0 || kKnownGood.count(name) > 0 || mustWarn;
        expectedToLoad += mustLoad ? 1 : 0;

        const Outcome outcome = loadInChild(path.string(), type);
        // In the two failure cases, continue moves on to the next file and bypasses the timing
        // below; break only leaves the switch.
        switch (outcome.kind) {
            case Outcome::kCrashed: ADD_FAILURE() << name << ": the load crashed"; continue;
            case Outcome::kTimedOut: ADD_FAILURE() << name << ": no result within " << kTimeLimitMs << " ms"; continue;
            case Outcome::kLoaded:
                ++byExtension[extension].loaded;
                EXPECT_GT(outcome.width, 0u) << name;
                EXPECT_GT(outcome.height, 0u) << name;
                EXPECT_TRUE(isReadType(type) || type == 0) << name << ": loaded although we do not read its format";
                if (mustWarn) {
                    EXPECT_TRUE(outcome.warned) << name << ": damaged, yet loaded without a warning";
                }
                break;
            case Outcome::kRefused:
                ++byExtension[extension].refused;
                EXPECT_NE(outcome.error[0], 0) << name << ": refused without a reason";
                EXPECT_FALSE(outcome.validAfterFailure) << name << ": refused but left pixels";
                EXPECT_FALSE(mustLoad) << name << ": expected to load, refused with \"" << outcome.error << "\"";
                // Kept for the printed list; being refused is no failure in itself unless the file
                // is in the must-load group.
                if (isReadType(type)) refusedOfReadFormats.push_back(name + ": " + outcome.error);
                break;
        }
        if (outcome.milliseconds > slowest) {
            slowest = outcome.milliseconds;
            slowestName = name;
        }
    }

    std::printf("real files: %zu files, %d expected to load; slowest %s (%ld ms)\n", files.size(), expectedToLoad,
                slowestName.c_str(), slowest);
    std::printf("%-8s %7s %7s\n", "ext", "loaded", "refused");
    for (const auto& [extension, tally] : byExtension)
        std::printf("%-8s %7d %7d\n", extension.c_str(), tally.loaded, tally.refused);
    std::printf("refused files of formats we read:\n");
    for (const std::string& line : refusedOfReadFormats) std::printf("  %s\n", line.c_str());
}
