// Shared helpers of the tests: images made by code, temporary folders, running tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Image.h"

namespace testutil {

// A fresh folder under the system's temporary folder, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A 24-bit image with a colour pattern that differs in every channel and row.
kit::Image makeColourImage(uint32_t width, uint32_t height);
// An indexed image (1, 4 or 8 bits) with a colourful palette and a pattern using every index.
kit::Image makeIndexedImage(uint32_t width, uint32_t height, uint32_t bpp);
// A grey 8-bit image (grey palette).
kit::Image makeGreyImage(uint32_t width, uint32_t height);
// One small image (37 x 23) of each kind the operations must handle, by name: 24-bit, 8-, 4-
// and 1-bit indexed, grey, 24-bit with alpha, 24-bit with a selection.
std::vector<std::pair<std::string, kit::Image>> imageKinds();

// Pixels equal (colours via the palette, so indexed and 24-bit compare by colour).
bool samePixels(const kit::Image& a, const kit::Image& b, std::string* why = nullptr);
// Largest difference of any channel between two images of the same size.
int maxChannelDifference(const kit::Image& a, const kit::Image& b);

// ImageMagick's reading of a file ("name.tif[2]" for one page), as top-down RGBA bytes.
std::vector<uint8_t> imageMagickRgba(const std::string& path);
// Largest channel difference against top-down RGBA bytes; colour is compared where alpha is at
// least `minAlpha` (colours under almost no alpha are not kept by premultiplied files). 1000
// when the sizes differ.
int differenceFromRgba(const kit::Image& image, const std::vector<uint8_t>& rgba, int minAlpha = 0);

// Runs a shell command; returns its exit status (-1 when it could not run).
int run(const std::string& command);
// Runs a command and returns its standard output (and sets status).
std::string capture(const std::string& command, int* status = nullptr);
bool haveTool(const std::string& name);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Folder of the real-world collection, empty when it is not on this machine.
std::string realFilesDir();
// Path of the ravlo-cli binary under test.
std::string cliPath();

}  // namespace testutil
