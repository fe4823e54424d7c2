/*
 * Makes test images from fixed formulas, compares images, runs shell commands and reads or writes
 * whole files for the tests. The image makers derive each pixel from its coordinates, so a second
 * call with the same arguments gives the same picture and a test can compare against it after a
 * round trip. The command helpers turn the system's wait status into a plain exit status, and the
 * ImageMagick reader is built on them. Its bytes go to differenceFromRgba, which gives a second
 * opinion on what the kit decoded.
 */
#include "tests/TestUtil.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testutil {

TempDir::TempDir() {
    // mkdtemp requires the name to end in six X characters and replaces them with a unique suffix.
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlo-test-XXXXXX").string();
    // mkdtemp writes into its argument, so it gets a mutable copy, and the zero pushed below ends
    // the C string.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    path_ = mkdtemp(name.data());
}

TempDir::~TempDir() {
    // The overload with an error code is used because a file-system error thrown out of a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Red changes along a row, green only between rows, and blue mixes both coordinates, so a shifted,
// mirrored or channel-swapped result shows up. The casts wrap modulo 256: at x = 40, y = 0 red is
// 280 - 256 = 24.
kit::Image makeColourImage(uint32_t width, uint32_t height) {
    kit::Image image(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.setPixelColor(int32_t(x), int32_t(y),
                                kit::rgb(uint8_t(x * 7 + y), uint8_t(y * 5 + 3), uint8_t((x ^ y) * 3)));
    return image;
}

kit::Image makeIndexedImage(uint32_t width, uint32_t height, uint32_t bpp) {
    kit::Image image(width, height, bpp);
    const uint32_t colours = image.numColors();
    // 37 is odd, so i * 37 + 11 modulo 256 differs for each i up to 255. No two palette entries
    // share a colour, and a comparison by colour also notices a wrong index.
    for (uint32_t i = 0; i < colours; ++i)
        image.setPaletteColor(i, kit::rgb(uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 91)));
    // The index steps by 1 along a row and by 3 between rows, and the remainder keeps it inside
    // the palette. At 37 x 23 the sum reaches 36 + 22 * 3 = 102, so a 4-bit image wraps several
    // times while an 8-bit one does not.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.setPixelIndex(int32_t(x), int32_t(y), uint8_t((x + y * 3) % colours));
    return image;
}

kit::Image makeGreyImage(uint32_t width, uint32_t height) {
    kit::Image image(width, height, 8);
    image.setGreyPalette();
    // The sum wraps modulo 256 through the cast: the last pixel of a 37 x 23 image has 108 + 242 =
    // 350, which is stored as 94.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelIndex(int32_t(x), int32_t(y), uint8_t(x * 3 + y * 11));
    return image;
}

std::vector<std::pair<std::string, kit::Image>> imageKinds() {
    std::vector<std::pair<std::string, kit::Image>> images;
    images.emplace_back("24-bit", makeColourImage(37, 23));
    images.emplace_back("8-bit", makeIndexedImage(37, 23, 8));
    images.emplace_back("4-bit", makeIndexedImage(37, 23, 4));
    images.emplace_back("1-bit", makeIndexedImage(37, 23, 1));
    images.emplace_back("grey", makeGreyImage(37, 23));
    kit::Image withAlpha = makeColourImage(37, 23);
    // The alpha plane has to exist before a single value is set in it.
    withAlpha.alphaCreate();
    withAlpha.setAlpha(3, 4, 10);
    images.emplace_back("24-bit+alpha", std::move(withAlpha));
    kit::Image selected = makeColourImage(37, 23);
    selected.selectionCreate();
    // The mask is addressed as one byte per pixel with rows of 37, so this factor must stay equal
    // to the image width above. It selects columns 5 to 19 and rows 5 to 14.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 20; ++x) selected.selectionMask()[y * 37 + x] = 255;
    // The loop writes straight into the mask, so the selection's box has to be recomputed from it
    // afterwards.
    selected.updateSelectionBox();
    images.emplace_back("24-bit+selection", std::move(selected));
    return images;
}

// Stops at the first difference, searching from y = 0 upwards and from left to right. The text in
// `why` is written only on a mismatch, so the caller's string keeps its old value when the images
// agree.
bool samePixels(const kit::Image& a, const kit::Image& b, std::string* why) {
    if (a.width() != b.width() || a.height() != b.height()) {
        if (why) *why = "sizes differ";
        return false;
    }
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x) {
            const kit::Rgb ca = a.pixelColor(int32_t(x), int32_t(y), false);
            const kit::Rgb cb = b.pixelColor(int32_t(x), int32_t(y), false);
            if (!(ca == cb)) {
                if (why) {
                    std::ostringstream s;
                    s << "pixel (" << x << "," << y << ") " << int(ca.red) << "," << int(ca.green) << ","
                      << int(ca.blue) << " vs " << int(cb.red) << "," << int(cb.green) << "," << int(cb.blue);
                    *why = s.str();
                }
                return false;
            }
        }
    return true;
}

int maxChannelDifference(const kit::Image& a, const kit::Image& b) {
    // 256 lies above the largest possible channel difference of 255, so a size mismatch fails any
    // sensible tolerance.
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x) {
            const kit::Rgb ca = a.pixelColor(int32_t(x), int32_t(y), false);
            const kit::Rgb cb = b.pixelColor(int32_t(x), int32_t(y), false);
            worst = std::max({worst, std::abs(int(ca.red) - cb.red), std::abs(int(ca.green) - cb.green),
                              std::abs(int(ca.blue) - cb.blue)});
        }
    return worst;
}

// A command ended by a signal gives -1, as does a shell that could not be started. A program the
// shell cannot find is an ordinary exit with status 127.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string capture(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    // The pipe is read to its end before pclose, because a child with more output than the pipe
    // holds would otherwise block. Appending by length keeps zero bytes, which raw pixel data
    // contains.
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveTool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opening for output truncates, so an existing file is replaced and not appended to.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string realFilesDir() {
    const std::string dir = RAVLO_REAL_FILES;
    // A configured folder that does not exist is reported like an unconfigured one, so callers
    // need only test for an empty string to skip.
    return !dir.empty() && std::filesystem::is_directory(dir) ? dir : std::string();
}

std::string cliPath() { return RAVLO_CLI; }

std::vector<uint8_t> imageMagickRgba(const std::string& path) {
    // The single quotes keep the shell from treating a page suffix such as [2] as a file name
    // pattern. When the tool fails the result is normally empty, which differenceFromRgba then
    // reports as a size mismatch.
    const std::string raw = capture("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

int differenceFromRgba(const kit::Image& image, const std::vector<uint8_t>& rgba, int minAlpha) {
    const int32_t w = int32_t(image.width()), h = int32_t(image.height());
    if (rgba.size() != size_t(w) * size_t(h) * 4) return 1000;
    int worst = 0;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = rgba.data() + (size_t(row) * w + x) * 4;
            // The kit counts y from the bottom row, the bytes from the top one: in an image 23
            // high, row 0 of the bytes is compared with y = 22.
            const kit::Rgb c = image.pixelColor(x, h - 1 - row, true);
            // Alpha is compared before the skip below, so a wrong alpha counts even where the
            // colour is ignored.
            worst = std::max(worst, std::abs(int(c.reserved) - p[3]));
            if (p[3] < minAlpha) continue;
            worst = std::max({worst, std::abs(int(c.red) - p[0]), std::abs(int(c.green) - p[1]), std::abs(int(c.blue) - p[2])});
        }
    return worst;
}

}  // namespace testutil
