// ravlo-cli as a user runs it: exact info lines, conversions, exit status and error texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "kit/Image.h"
#include "tests/TestUtil.h"

using testutil::TempDir;

namespace {

// What one run of the program left behind: its exit status and its two output streams, kept apart
// so that tests can tell results from warnings.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs the program through the shell and waits for it to end. `arguments` is inserted as it is, so
// paths in it must already have gone through quote.
Result cli(const TempDir& dir, const std::string& arguments) {
    // Standard error goes to a file because capture collects only standard output. The file is
    // overwritten by the next call with the same folder, so its text is copied into the result
    // before returning.
    const std::string errFile = dir.file("stderr.txt");
    Result r;
    // The timeout command ends a hanging run after 60 seconds with status 124, which no test here
    // accepts.
    r.out = testutil::capture("timeout 60 " + testutil::cliPath() + " " + arguments + " 2>" + errFile, &r.status);
    const auto bytes = testutil::readFile(errFile);
    r.err.assign(bytes.begin(), bytes.end());
    return r;
}

// Keeps spaces and pattern characters in a path away from the shell. The path itself must not
// contain a single quote.
std::string quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(Cli, HelpListsTheCommands) {
    TempDir dir;
    const Result r = cli(dir, "--help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"info", "convert", "--quality", "--frame"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // Running without a command is an error, while asking for help is not.
    EXPECT_EQ(cli(dir, "").status, 1);
    const Result unknown = cli(dir, "frobnicate");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
}

TEST(Cli, InfoPrintsOneExactLinePerFile) {
    TempDir dir;
    kit::Image colour = testutil::makeColourImage(13, 7);
    ASSERT_TRUE(colour.save(dir.file("a.png"), kit::kTypePng));
    kit::Image indexed = testutil::makeIndexedImage(5, 3, 4);
    ASSERT_TRUE(indexed.save(dir.file("b.bmp"), kit::kTypeBmp));
    // A PNG under a JPEG name: the contents decide, the type shown is PNG.
    std::filesystem::copy_file(dir.file("a.png"), dir.file("c.jpg"));

    EXPECT_EQ(cli(dir, "info " + quote(dir.file("a.png"))).out, dir.file("a.png") + ": 13x7x24 PNG frames=1\n");
    const Result all = cli(dir, "info " + quote(dir.file("a.png")) + " " + quote(dir.file("b.bmp")) + " " +
                                    quote(dir.file("c.jpg")));
    EXPECT_EQ(all.status, 0) << all.err;
    // The lines must come in the order of the arguments, with nothing before, between or after
    // them.
    EXPECT_EQ(all.out, dir.file("a.png") + ": 13x7x24 PNG frames=1\n" + dir.file("b.bmp") + ": 5x3x4 BMP frames=1\n" +
                           dir.file("c.jpg") + ": 13x7x24 PNG frames=1\n");
}

// A truncated picture counts as readable: the start of the file still gives the full size, so the
// info line is complete, the status is 0 and only standard error mentions the damage.
TEST(Cli, InfoOfACutFileWarnsOnStandardErrorAndSucceeds) {
    TempDir dir;
    kit::Image colour = testutil::makeColourImage(64, 48);
    ASSERT_TRUE(colour.save(dir.file("whole.png"), kit::kTypePng));
    std::vector<uint8_t> bytes = testutil::readFile(dir.file("whole.png"));
    // Half of the file keeps the header at its start and loses part of the pixel data and the end.
    bytes.resize(bytes.size() / 2);
    testutil::writeFile(dir.file("cut.png"), bytes);
    const Result r = cli(dir, "info " + quote(dir.file("cut.png")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, dir.file("cut.png") + ": 64x48x24 PNG frames=1\n");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and allows more text after it.
    EXPECT_EQ(r.err.rfind(dir.file("cut.png") + ": PNG: file is truncated", 0), 0u) << r.err;
    // The uncut file must give no warning, which shows that the message above comes from the cut.
    EXPECT_EQ(cli(dir, "info " + quote(dir.file("whole.png"))).err, "");
}

TEST(Cli, InfoGoesOnAfterABadFileAndFails) {
    TempDir dir;
    testutil::writeFile(dir.file("bad.png"), {'n', 'o', 'p', 'e'});
    kit::Image good = testutil::makeGreyImage(3, 2);
    ASSERT_TRUE(good.save(dir.file("good.pgm"), kit::kTypePnm));
    const Result r = cli(dir, "info " + quote(dir.file("bad.png")) + " " + quote(dir.file("good.pgm")));
    // One failed file decides the exit status, although the good file after it is still listed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.file("good.pgm") + ": 3x2x8 PNM frames=1\n");
    EXPECT_NE(r.err.find(dir.file("bad.png") + ": "), std::string::npos);
}

TEST(Cli, ConvertTakesTheFormatFromTheOutputExtension) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(40, 30);
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    // The upper-case extension checks that the format is found without regard to case. These
    // formats keep 24-bit pixels exactly, so the result can be compared pixel by pixel.
    for (const char* name : {"out.bmp", "out.tif", "out.ppm", "out.PNG"}) {
        const Result r = cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file(name)));
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        kit::Image back;
        ASSERT_TRUE(back.load(dir.file(name))) << name << ": " << back.lastError();
        EXPECT_TRUE(testutil::samePixels(original, back)) << name;
    }
    kit::Image bmp;
    ASSERT_TRUE(bmp.load(dir.file("out.bmp")));
    // Loading recognises the format by contents, so this shows that a real BMP was written and not
    // another format under that name.
    EXPECT_EQ(bmp.type(), kit::kTypeBmp);
}

TEST(Cli, ConvertQualityChangesTheJpeg) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(120, 90);
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    ASSERT_EQ(cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("low.jpg")) + " --quality 10").status, 0);
    ASSERT_EQ(cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("high.jpg")) + " --quality 95").status, 0);
    // Size stands in for quality here: the same picture needs fewer bytes at 10 than at 95.
    EXPECT_LT(std::filesystem::file_size(dir.file("low.jpg")), std::filesystem::file_size(dir.file("high.jpg")));
    // 101 is just outside the accepted range, and the next line leaves the value out altogether;
    // both must be refused.
    EXPECT_EQ(cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("x.jpg")) + " --quality 101").status, 1);
    EXPECT_EQ(cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("x.jpg")) + " --quality").status, 1);
}

TEST(Cli, ConvertFailuresGiveTheKitsText) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(8, 8);
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    const Result unknown = cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("out.xyz")));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("Encode: Unknown format"), std::string::npos) << unknown.err;
    // A refused conversion must not leave an empty or partial output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.xyz")));

    testutil::writeFile(dir.file("junk.dat"), std::vector<uint8_t>(100, 7));
    const Result junk = cli(dir, "convert " + quote(dir.file("junk.dat")) + " " + quote(dir.file("o.png")));
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("Decode: Unknown or wrong format"), std::string::npos) << junk.err;

    // The output path is left out, which is a usage error and not a decoding error.
    const Result missing = cli(dir, "convert " + quote(dir.file("in.png")));
    EXPECT_EQ(missing.status, 1);
}

TEST(Cli, TrueColourGifWarnsAndSaves) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(16, 16);
    // In this 16 x 16 picture green identifies the row and red the column, so its 256 pixels have
    // 256 different colours. Any reduction to fewer colours would fail the comparison at the end.
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    const Result r = cli(dir, "convert " + quote(dir.file("in.png")) + " " + quote(dir.file("out.gif")));
    // The message on standard error is a warning only, so the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The image will be saved as a true color GIF!"), std::string::npos);
    kit::Image back;
    ASSERT_TRUE(back.load(dir.file("out.gif"))) << back.lastError();
    EXPECT_TRUE(testutil::samePixels(original, back));
}

TEST(Cli, ConvertFrameSelectsAPage) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    // This runs ImageMagick's own convert, not the command of the same name in the program under
    // test. It writes three pages, red, lime and blue, in that order.
    ASSERT_EQ(testutil::run("convert -size 6x4 xc:red -size 6x4 xc:lime -size 6x4 xc:blue " +
                            quote(dir.file("pages.tif"))),
              0);
    const Result info = cli(dir, "info " + quote(dir.file("pages.tif")));
    EXPECT_EQ(info.out, dir.file("pages.tif") + ": 6x4x24 TIF frames=3\n") << info.err;
    ASSERT_EQ(cli(dir, "convert " + quote(dir.file("pages.tif")) + " " + quote(dir.file("p2.bmp")) + " --frame 2").status, 0);
    kit::Image page;
    ASSERT_TRUE(page.load(dir.file("p2.bmp")));
    const kit::Rgb c = page.pixelColor(0, 0, false);
    // Frames are counted from 0, so frame 2 is the third page, the blue one. Red is checked as
    // well because a white page would also have full blue.
    EXPECT_EQ(c.blue, 255);
    EXPECT_EQ(c.red, 0);
    const Result beyond = cli(dir, "convert " + quote(dir.file("pages.tif")) + " " + quote(dir.file("p9.bmp")) + " --frame 9");
    EXPECT_EQ(beyond.status, 1);
    EXPECT_FALSE(beyond.err.empty());
}

TEST(Cli, HostileRealFilesEndWithStatusOneOrZeroQuickly) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real-world files not on this machine";
    TempDir out;
    // The pattern is searched anywhere in the file name, so a match picks the damaged or oversized
    // samples out of the collection.
    const std::regex hostile("crash|oom|ossfuzz|timeout|hopper_bad|bomb|truncated|broken");
    int tried = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !std::regex_search(name, hostile)) continue;
        ++tried;
        // The temporary folder only receives the error text; nothing is written into the
        // collection.
        const Result r = cli(out, "info " + quote(entry.path().string()));
        EXPECT_TRUE(r.status == 0 || r.status == 1) << name << " status " << r.status;
        // Either outcome must be explained: a failure needs some error text, a success needs an
        // info line.
        if (r.status == 1) EXPECT_FALSE(r.err.empty()) << name;
        else EXPECT_NE(r.out.find(" frames="), std::string::npos) << name;
    }
    // Guards against a test that passes because the pattern matched almost nothing.
    EXPECT_GT(tried, 10);
}

TEST(Cli, RunAppliesOperationsInOrderThenSaves) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(21, 13);
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    // These operations cancel out: two left turns make a half turn, which equals mirror plus flip,
    // and the final right and left turns undo each other. Leaving out any single one would change
    // the picture.
    const Result same = cli(dir, "run " + quote(dir.file("in.png")) + " " + quote(dir.file("same.bmp")) +
                                     " mirror rotate-left rotate-left flip rotate-right rotate-left");
    ASSERT_EQ(same.status, 0) << same.err;
    kit::Image back;
    ASSERT_TRUE(back.load(dir.file("same.bmp")));
    EXPECT_TRUE(testutil::samePixels(original, back));

    // The last two crop numbers are the width and height, which the info line below confirms as
    // 10x5. The count goes to standard output while the cropped image is still saved.
    const Result cropped = cli(dir, "run " + quote(dir.file("in.png")) + " " + quote(dir.file("c.png")) +
                                        " crop=2,3,10,5 count-colors");
    ASSERT_EQ(cropped.status, 0) << cropped.err;
    EXPECT_NE(cropped.out.find("The number of colors in the active image is: "), std::string::npos);
    const Result info = cli(dir, "info " + quote(dir.file("c.png")));
    EXPECT_EQ(info.out, dir.file("c.png") + ": 10x5x24 PNG frames=1\n");
}

TEST(Cli, RunRefusesBadOperationsBeforeWorking) {
    TempDir dir;
    kit::Image original = testutil::makeIndexedImage(8, 8, 4);
    ASSERT_TRUE(original.save(dir.file("in.bmp"), kit::kTypeBmp));
    // The first operation is valid and the second is not. The list must be refused as a whole, so
    // no output file may appear.
    const Result unknown = cli(dir, "run " + quote(dir.file("in.bmp")) + " " + quote(dir.file("o.bmp")) + " negative spin");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("unknown operation \"spin\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bmp")));

    // Here the name is valid but the operation fails on this input, because a 4-bit image cannot
    // be decreased to 8 bits. Nothing may be saved in this case either.
    const Result failing = cli(dir, "run " + quote(dir.file("in.bmp")) + " " + quote(dir.file("o.bmp")) + " decrease-bpp=8");
    EXPECT_EQ(failing.status, 1);
    EXPECT_NE(failing.err.find("DecreaseBpp: target BPP greater than source BPP"), std::string::npos) << failing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bmp")));

    const Result ops = cli(dir, "ops");
    EXPECT_EQ(ops.status, 0);
    EXPECT_NE(ops.out.find("decrease-bpp[=BPP,PALETTE,DIFFUSION,MAXCOLORS]"), std::string::npos);
}

TEST(Cli, RunSavesMadeImagesBesideOutAndReadsInputs) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(21, 13);
    ASSERT_TRUE(original.save(dir.file("in.png"), kit::kTypePng));
    // Splitting makes three new images, which are saved under the output name with -1, -2 and -3
    // added before the extension, next to the output itself.
    const Result split = cli(dir, "run " + quote(dir.file("in.png")) + " " + quote(dir.file("out.png")) + " split=0");
    ASSERT_EQ(split.status, 0) << split.err;
    for (const char* name : {"out.png", "out-1.png", "out-2.png", "out-3.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;

    // The first channel is the input and the other two follow as --input files. Their order
    // matters, since swapped files would exchange channels and fail the comparison.
    const Result combine = cli(dir, "run " + quote(dir.file("out-1.png")) + " " + quote(dir.file("back.bmp")) +
                                        " combine=0 --input " + quote(dir.file("out-2.png")) + " --input " +
                                        quote(dir.file("out-3.png")));
    ASSERT_EQ(combine.status, 0) << combine.err;
    kit::Image back;
    ASSERT_TRUE(back.load(dir.file("back.bmp")));
    EXPECT_TRUE(testutil::samePixels(original, back));

    // The number of --input files is checked against what the operations need: combine reads 2
    // besides the main input.
    const Result missing = cli(dir, "run " + quote(dir.file("out-1.png")) + " " + quote(dir.file("x.bmp")) + " combine");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("the operations read 2 --input files, 0 given"), std::string::npos) << missing.err;
    EXPECT_NE(cli(dir, "--help").out.find("--input FILE"), std::string::npos);
}
