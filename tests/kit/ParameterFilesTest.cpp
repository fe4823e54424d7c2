// The custom filter's kernel file and the palette files: byte layouts, the presets, and
// damaged or mismatched files.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/formats/KernelFile.h"
#include "kit/formats/PaletteFile.h"

namespace {

// Reads four bytes, lowest first. The parts are joined as unsigned so that a set top bit is not
// shifted into a signed value, and negative numbers come out in the final cast. Nothing checks the
// range, so at + 4 must not pass the end.
int32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

kit::Kernel preset(const char* name) {
    const kit::KernelPreset* found = kit::findKernelPreset(name);
    // A misspelt or removed preset stops the test with its name instead of dereferencing null.
    if (!found) throw std::runtime_error(name);
    return kit::gridOf(*found);
}

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(KernelFile, GaussianPresetWritesTheDescribedLayout) {
    const std::vector<uint8_t> file = kit::encodeKernel(preset("Gaussian 5x5"));
    ASSERT_EQ(file.size(), kit::kKernelFileSize);
    // A signature of 19 bytes comes first, then size, bias and divisor as four-byte numbers at 19,
    // 23 and 27. The cells start at 31 in rows of five, so the centre is cell 2 * 5 + 2 = 12.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 19), "RavloCustomKernelV1");
    EXPECT_EQ(file[19], 5);
    EXPECT_EQ(le32(file, 23), 0);   // bias
    EXPECT_EQ(le32(file, 27), 52);  // divisor
    EXPECT_EQ(le32(file, 31 + 4 * 12), 8);  // the centre cell
}

TEST(KernelFile, RoundTripsNegativeCellsAndOddSizes) {
    kit::Kernel k = preset("Edge 3x3");
    k.size = 7;  // read back as written; the dialog shows it as 3 x 3
    // A large negative value needs all four bytes and the sign to survive the trip.
    k.cells[0] = -123456;
    kit::Kernel back;
    const std::vector<uint8_t> file = kit::encodeKernel(k);
    ASSERT_TRUE(kit::decodeKernel(file.data(), file.size(), back));
    EXPECT_EQ(back, k);
}

TEST(KernelFile, WrongHeaderChangesNothingAndShortFileKeepsTheRest) {
    kit::Kernel k = preset("Blur 5x5");
    const kit::Kernel before = k;
    std::vector<uint8_t> file = kit::encodeKernel(preset("Emboss 3x3"));
    // The signature is checked before anything is stored, so a refused file leaves the kernel as
    // it was. Five bytes cannot hold the signature and are refused too.
    file[0] = 'X';
    EXPECT_FALSE(kit::decodeKernel(file.data(), file.size(), k));
    EXPECT_EQ(k, before);
    EXPECT_FALSE(kit::decodeKernel(file.data(), 5, k));

    file[0] = 'R';
    // Once the signature matches, a short file is accepted and its values are taken in order until
    // the data ends. These 45 bytes replace the three numbers and cells 0 to 2; the half cell is
    // ignored, and later cells keep their old values.
    ASSERT_TRUE(kit::decodeKernel(file.data(), 19 + 12 + 4 * 3 + 2, k));  // size, bias, divisor, 3 cells, half a cell
    EXPECT_EQ(k.size, 3);
    EXPECT_EQ(k.divisor, -1);
    EXPECT_EQ(k.bias, 127);
    EXPECT_EQ(k.cells[0], 0);
    EXPECT_EQ(k.cells[3], 1);  // not reached: still the blur's
}

TEST(KernelFile, PresetsFillTheGrid) {
    const kit::Kernel sharpen = preset("Sharpen 3x3");
    EXPECT_EQ(sharpen.size, 3);
    EXPECT_EQ(sharpen.divisor, 7);
    EXPECT_EQ(sharpen.cells[12], 15);
    // A 3 x 3 kernel sits in the middle of the 5 x 5 grid, so its top left cell is 1 * 5 + 1 = 6
    // and its centre stays at 12.
    EXPECT_EQ(sharpen.cells[6], -1);
    EXPECT_EQ(sharpen.cells[0], 0);  // outer ring empty
    int sum = 0;
    // Weights that add up to the divisor keep the brightness of even areas. The loop refers to a
    // member of the returned kernel, which keeps that temporary alive until the loop ends.
    for (int c : preset("Soften 5x5").cells) sum += c;
    EXPECT_EQ(sum, preset("Soften 5x5").divisor);
}

TEST(PaletteFile, RiffOfTwoColoursIs36Bytes) {
    const std::vector<kit::Rgb> palette = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const std::vector<uint8_t> file = kit::encodeRiffPalette(palette);
    ASSERT_EQ(file.size(), 36u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // Each size counts only what follows it: 36 - 8 = 28 for the whole file, and 36 - 20 = 16 for
    // the data. Those 16 bytes are the version and count (4), two colours (8) and four closing
    // zero bytes.
    EXPECT_EQ(le32(file, 4), 28);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "PAL data");
    EXPECT_EQ(le32(file, 16), 16);
    EXPECT_EQ(file[20] | file[21] << 8, 0x0300);
    EXPECT_EQ(file[22], 2);
    // The colour's fields run blue, green, red, alpha, so {1, 2, 3, 4} has red 3, and the file
    // stores it in the opposite order.
    EXPECT_EQ(file[24], 3);  // red first
    EXPECT_EQ(file[27], 4);  // the alpha byte as flags
    EXPECT_EQ(le32(file, 32), 0);
}

TEST(PaletteFile, RiffWithMoreColoursReadsWhatThePaletteHolds) {
    std::vector<kit::Rgb> big(256);
    for (int i = 0; i < 256; ++i) big[size_t(i)] = kit::Rgb{uint8_t(i), uint8_t(255 - i), 9, uint8_t(i / 2)};
    const std::vector<uint8_t> file = kit::encodeRiffPalette(big);
    std::vector<kit::Rgb> small(16);
    // The caller's vector sets how many colours are taken and is never resized. A different count
    // is reported, but the colours that fit are still loaded.
    EXPECT_EQ(kit::loadPalette(file.data(), file.size(), small), kit::PaletteLoad::CountMismatch);
    EXPECT_EQ(small.size(), 16u);
    EXPECT_EQ(small[15], big[15]);
    std::vector<kit::Rgb> same(256);
    EXPECT_EQ(kit::loadPalette(file.data(), file.size(), same), kit::PaletteLoad::Loaded);
    EXPECT_EQ(same, big);
}

TEST(PaletteFile, JascWithFewerColoursChangesOnlyThose) {
    std::string text = "JASC-PAL\r\n0100\r\n16\r\n";
    for (int i = 0; i < 16; ++i) text += std::to_string(i) + " 100 200\r\n";
    std::vector<kit::Rgb> palette(256, kit::Rgb{1, 1, 1, 77});
    const std::vector<uint8_t> file = bytes(text);
    EXPECT_EQ(kit::loadPalette(file.data(), file.size(), palette), kit::PaletteLoad::CountMismatch);
    // The text lists red, green, blue, so the line "15 100 200" becomes blue 200, green 100, red
    // 15. It carries no alpha, which is why 77 stays.
    EXPECT_EQ(palette[15], (kit::Rgb{200, 100, 15, 77}));  // alpha kept
    EXPECT_EQ(palette[16], (kit::Rgb{1, 1, 1, 77}));
}

TEST(PaletteFile, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        kit::PaletteLoad expected;
    };
    std::vector<uint8_t> riff300 = kit::encodeRiffPalette(std::vector<kit::Rgb>(4));
    // The count is a 16-bit number at bytes 22 and 23, low byte first: 300 is 0x012C, stored as
    // 0x2C, 0x01.
    riff300[22] = 300 & 0xFF;
    riff300[23] = 300 >> 8;
    const std::vector<Case> cases = {
        {"text over 256", bytes("JASC-PAL\n0100\n257\n1 2 3\n"), kit::PaletteLoad::TooManyColours},
        {"riff over 256", riff300, kit::PaletteLoad::TooManyColours},
        {"unknown", bytes("GIMP Palette\n"), kit::PaletteLoad::Unknown},
        {"too short", bytes("JA"), kit::PaletteLoad::Unknown},
        {"text ends early", bytes("JASC-PAL\n0100\n"), kit::PaletteLoad::Loaded},
        {"truncated riff", std::vector<uint8_t>(riff300.begin(), riff300.begin() + 10), kit::PaletteLoad::Loaded},
    };
    for (const Case& c : cases) {
        std::vector<kit::Rgb> palette(4, kit::Rgb{9, 8, 7, 6});
        // The result alone does not say whether colours were read: the two files that end before
        // their count return Loaded, yet the palette stays as it was.
        EXPECT_EQ(kit::loadPalette(c.file.data(), c.file.size(), palette), c.expected) << c.name;
        EXPECT_EQ(palette, std::vector<kit::Rgb>(4, kit::Rgb{9, 8, 7, 6})) << c.name;
    }
}

}  // namespace
