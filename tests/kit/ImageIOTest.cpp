// Loading in two tries and saving that never damages an existing file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/Image.h"
#include "tests/TestUtil.h"

using testutil::TempDir;

namespace {

// Counts the entries directly in the directory, subdirectories included, without going into them.
// A temporary file left behind by a save would raise the number.
size_t filesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(ImageIO, WrongExtensionFallsBackToTheContents) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(13, 7);
    // The type argument picks the encoder, not the name, so this puts PNG data under a .jpg name.
    ASSERT_TRUE(original.save(dir.file("picture.jpg"), kit::kTypePng)) << original.lastError();

    kit::Image loaded;
    // The first try, as JPEG, cannot succeed on PNG data; the second goes by the contents, and the
    // type then reports what was really found.
    ASSERT_TRUE(loaded.load(dir.file("picture.jpg"), kit::kTypeJpg)) << loaded.lastError();
    EXPECT_EQ(loaded.type(), kit::kTypePng);
    EXPECT_TRUE(testutil::samePixels(original, loaded));

    kit::Image unknown;
    ASSERT_TRUE(unknown.load(dir.file("picture.jpg"), kit::kTypeUnknown)) << unknown.lastError();
    EXPECT_EQ(unknown.type(), kit::kTypePng);
}

TEST(ImageIO, UnreadableContentsGiveTheDecodeMessage) {
    TempDir dir;
    testutil::writeFile(dir.file("notes"), {'h', 'e', 'l', 'l', 'o', '\n'});
    kit::Image image;
    EXPECT_FALSE(image.load(dir.file("notes"), kit::kTypeUnknown));
    // With no type given and no format recognised, this general message is the one to expect. The
    // empty file below only has to give some message.
    EXPECT_STREQ(image.lastError(), "Decode: Unknown or wrong format");
    EXPECT_FALSE(image.isValid());

    kit::Image empty;
    testutil::writeFile(dir.file("empty.bmp"), {});
    EXPECT_FALSE(empty.load(dir.file("empty.bmp"), kit::kTypeBmp));
    EXPECT_NE(empty.lastError()[0], 0);
}

TEST(ImageIO, FirstTryErrorIsKeptWhenTheSecondFindsNothing) {
    TempDir dir;
    testutil::writeFile(dir.file("x.png"), std::vector<uint8_t>(64, 0x5a));
    kit::Image image;
    EXPECT_FALSE(image.load(dir.file("x.png"), kit::kTypePng));
    // The second try, by contents, fails as well, but its general message must not replace the one
    // from the PNG reader, which says more about the file the caller asked for.
    EXPECT_NE(std::string(image.lastError()), "Decode: Unknown or wrong format");
    EXPECT_NE(image.lastError()[0], 0);
}

TEST(ImageIO, MissingFileIsAnError) {
    kit::Image image;
    EXPECT_FALSE(image.load("/nonexistent/dir/file.png", kit::kTypePng));
    // The message has to name the path, whatever words surround it.
    EXPECT_NE(std::string(image.lastError()).find("/nonexistent/dir/file.png"), std::string::npos);
}

TEST(ImageIO, LoadKeepsTheCallersFrameRequest) {
    TempDir dir;
    kit::Image original = testutil::makeColourImage(4, 4);
    ASSERT_TRUE(original.save(dir.file("a.bmp"), kit::kTypeBmp)) << original.lastError();
    kit::Image image;
    // Options set before loading are the caller's request and must survive the load, while state
    // that describes the old picture, such as the transparent index, is reset to -1.
    image.setKeepAllFrames(true);
    image.setCodecOption(1, kit::kTypePng);
    image.setTransIndex(5);  // stale state of the old picture goes
    ASSERT_TRUE(image.load(dir.file("a.bmp"), kit::kTypeBmp)) << image.lastError();
    EXPECT_TRUE(image.keepAllFrames());
    EXPECT_EQ(image.codecOption(kit::kTypePng), 1u);
    EXPECT_EQ(image.transIndex(), -1);
    EXPECT_EQ(image.numFrames(), 1);
}

TEST(ImageIO, SavingWithoutEncoderIsRefused) {
    TempDir dir;
    kit::Image image = testutil::makeColourImage(4, 4);
    // Types 10 and 19 are known by name but cannot be written, so they have their own messages; 0
    // and 99 share the general one.
    const std::pair<uint32_t, const char*> cases[] = {{0u, "Encode: Unknown format"},
                                                      {10u, "Save WMF not supported"},
                                                      {19u, "Save RAW not supported"},
                                                      {99u, "Encode: Unknown format"}};
    for (const auto& [type, text] : cases) {
        EXPECT_FALSE(image.save(dir.file("out.x"), type)) << type;
        EXPECT_STREQ(image.lastError(), text) << type;
    }
    // The refusal must come before any file is created, the temporary one included. The same holds
    // below for an image without pixels, although BMP has an encoder.
    EXPECT_EQ(filesIn(dir.path()), 0u);
    kit::Image empty;
    EXPECT_FALSE(empty.save(dir.file("out.bmp"), kit::kTypeBmp));
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST(ImageIO, FailedSaveLeavesTheOldFileAndNoLeftovers) {
    TempDir dir;
    // A directory in the target's place: the new file can be written but never moved there.
    std::filesystem::create_directory(dir.path() / "taken.png");
    kit::Image image = testutil::makeColourImage(8, 8);
    EXPECT_FALSE(image.save(dir.file("taken.png"), kit::kTypePng));
    EXPECT_NE(image.lastError()[0], 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.png"));
    // Only the directory itself is counted, so the new file that could not be moved into place has
    // been removed again.
    EXPECT_EQ(filesIn(dir.path()), 1u);

    // Here the parent directories are missing, so the save fails earlier, before there is a file
    // to write to.
    EXPECT_FALSE(image.save(dir.file("no/such/dir/x.png"), kit::kTypePng));
    EXPECT_NE(image.lastError()[0], 0);
}

TEST(ImageIO, SaveReplacesAnExistingFileKeepingItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("keep.bmp");
    testutil::writeFile(path, {'o', 'l', 'd'});
    // Under the usual umask of 022 a new file would get 0644, so 0640 shows that the mode was
    // carried over from the old file.
    chmod(path.c_str(), 0640);
    kit::Image image = testutil::makeColourImage(9, 5);
    ASSERT_TRUE(image.save(path, kit::kTypeBmp)) << image.lastError();
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    kit::Image back;
    ASSERT_TRUE(back.load(path, kit::kTypeBmp)) << back.lastError();
    EXPECT_TRUE(testutil::samePixels(image, back));
}

TEST(ImageIO, EncodeToMemoryMatchesTheSavedFile) {
    // The large one goes through the writer's early write-back more than once.
    struct Case {
        // The large picture has 2000 x 3001 pixels of 3 bytes, about 18 MB, while the small one is
        // only a few rows.
        kit::Image image;
        uint32_t type;
        const char* name;
    } cases[] = {{testutil::makeIndexedImage(10, 3, 4), kit::kTypeBmp, "m.bmp"},
                 {testutil::makeColourImage(2000, 3001), kit::kTypePnm, "big.ppm"}};
    TempDir dir;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(c.image.encode(bytes, c.type)) << c.image.lastError();
        ASSERT_TRUE(c.image.save(dir.file(c.name), c.type));
        // Memory and file output must agree byte for byte, so a block lost or written twice during
        // early write-back would show here.
        EXPECT_EQ(bytes, testutil::readFile(dir.file(c.name)));
        kit::Image back;
        // No type is passed on, so the bytes must also be recognisable by their contents alone.
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size(), kit::kTypeUnknown)) << back.lastError();
        EXPECT_TRUE(testutil::samePixels(c.image, back));
    }
}
