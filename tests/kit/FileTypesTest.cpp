/*
 * Checks the table of file types behind the open and save dialogs, and the lookups built on it.
 * Expected rows are written out in full and compared by position, so table order is part of what
 * is tested. The same type codes then run through the extension, path, status bar and filter list
 * lookups. Dialog filter positions count from 1 and skip rows that the mode cannot use, so one
 * code can have different positions for opening and saving.
 */
#include "kit/codecs/FileTypes.h"

#include <gtest/gtest.h>

#include <set>

#include "kit/codecs/Codec.h"

using namespace ravlo;

TEST(FileTypes, TableDerivedFromTheFormatsIsTheProgramsTable) {
    // Order matters here, because rows are compared by index: code 17 stands right after 4, and 15
    // before 14. Code 16 has no row, although "*.jbg" is among the supported patterns.
    const FileTypeRow expected[] = {
        {-1, "Supported files",
         "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;"
         "*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras;*.mng;*.jng;*.ska;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;"
         "*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
         true, true},
        {1, "BMP files", "*.bmp", true, true},
        {2, "GIF files", "*.gif", true, true},
        {3, "JPG files", "*.jpg;*.jpeg", true, true},
        {4, "PNG files", "*.png", true, true},
        {17, "MNG files", "*.mng;*.jng;*.png", true, true},
        {5, "ICO CUR files", "*.ico;*.cur", true, true},
        {6, "TIF files", "*.tif;*.tiff", true, true},
        {7, "TGA files", "*.tga", true, true},
        {8, "PCX files", "*.pcx", true, true},
        {9, "WBMP files", "*.wbmp", true, true},
        {10, "WMF EMF files", "*.wmf;*.emf", true, false},
        {11, "JP2 files", "*.j2k;*.jp2", true, true},
        {12, "JPC files", "*.j2c;*.jpc", true, true},
        {13, "PGX files", "*.pgx", true, true},
        {15, "RAS files", "*.ras", true, true},
        {14, "PNM files", "*.pnm;*.pgm;*.ppm", true, true},
        {18, "SKA files", "*.ska", true, true},
        {19, "RAW files", "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf",
         true, false},
    };
    const auto& table = fileTypeTable();
    // Stops the test when the table is too short, since the loop below indexes it up to the last
    // expected row.
    ASSERT_GE(table.size(), std::size(expected));
    // "Supported files" ends with the patterns of the modern formats' rows that follow.
    std::string supported = expected[0].patterns;
    // Rows past the fixed ones are not listed here, so a new format needs no edit as long as it
    // opens and saves, and its patterns are appended to the first row in the same order.
    for (size_t i = std::size(expected); i < table.size(); ++i) {
        supported += ";" + std::string(table[i].patterns);
        EXPECT_TRUE(table[i].canOpen && table[i].canSave) << table[i].name;
    }
    EXPECT_EQ(table[0].patterns, supported);
    // Starts at 1 because the patterns of row 0 grow with the later rows and were compared above.
    for (size_t i = 1; i < std::size(expected); ++i) {
        EXPECT_EQ(table[i].code, expected[i].code) << i;
        EXPECT_STREQ(table[i].name, expected[i].name) << i;
        EXPECT_STREQ(table[i].patterns, expected[i].patterns) << i;
        EXPECT_EQ(table[i].canOpen, expected[i].canOpen) << i;
        EXPECT_EQ(table[i].canSave, expected[i].canSave) << i;
    }
}

TEST(FileTypes, EachFormatIsDeclaredOnceAndCodecsSaveWhatTheirRowsSay) {
    std::set<uint32_t> types;
    // The second member of the insert result is false for a type already in the set, which exposes
    // a duplicate declaration.
    for (const kit::FormatDeclaration& d : kit::allDeclarations()) EXPECT_TRUE(types.insert(d.type).second) << d.type;
    for (const kit::Codec* codec : kit::allCodecs()) {
        const kit::FormatDeclaration& d = codec->declaration();
        EXPECT_EQ(d.type, codec->type()) << codec->name();
        // Only declarations with a positive row order are held to this; the others may differ from
        // their codec.
        if (d.rowOrder > 0) {
            EXPECT_EQ(d.saves, codec->canEncode()) << codec->name();
        }
    }
}

TEST(FileTypes, ExtensionLookupUsesFirstThreeCharactersCaseInsensitively) {
    // Longer extensions match on their start, so "pngx" gives 4 and "jfif" gives 3, while "bm" is
    // too short and gives 0. "jbg" gives 0 too, despite being a supported pattern.
    const struct {
        const char* extension;
        int code;
    } cases[] = {
        {"bmp", 1}, {"JPEG", 3}, {"jpe", 3}, {"jfif", 3}, {"gif", 2}, {"png", 4}, {"ico", 5}, {"CUR", 5},
        {"tiff", 6}, {"tif", 6}, {"tga", 7}, {"pcx", 8}, {"wbmp", 9}, {"wmf", 10}, {"emf", 10}, {"jp2", 11},
        {"j2k", 11}, {"jpc", 12}, {"j2c", 12}, {"pgx", 13}, {"ras", 15}, {"pnm", 14}, {"pgm", 14},
        {"ppm", 14}, {"pbm", 14}, {"mng", 17}, {"jng", 17}, {"ska", 18}, {"nef", 19}, {"ORF", 19}, {"3fr", 19},
        {"jbg", 0}, {"", 0}, {"bm", 0}, {"txt", 0}, {"pngx", 4}, {"webp", 20}, {"pam", 14}, {"heic", 21},
        {"heif", 21}, {"avif", 22}, {"jxl", 23},
    };
    for (const auto& c : cases) EXPECT_EQ(fileTypeOfExtension(c.extension), c.code) << c.extension;
}

TEST(FileTypes, PathExtensionIsTheTextAfterTheLastDot) {
    std::string extension;
    // The extension comes back in lower case and without its dot.
    EXPECT_TRUE(extensionOfPath("/tmp/photo.JPG", extension));
    EXPECT_EQ(extension, "jpg");
    EXPECT_FALSE(extensionOfPath("notes", extension));
    // The dot in the directory name is passed over, because the last one counts.
    EXPECT_EQ(fileTypeOfPath("dir.d/picture.tiff"), 6);
    EXPECT_EQ(fileTypeOfPath("notes"), 0);
    EXPECT_EQ(fileTypeOfPath("archive.tar.gz"), 0);
}

TEST(FileTypes, StatusBarNameIsFirstThreeLettersOfFirstRow) {
    EXPECT_EQ(statusBarTypeName(-1), "Sup");
    EXPECT_EQ(statusBarTypeName(1), "BMP");
    EXPECT_EQ(statusBarTypeName(3), "JPG");
    EXPECT_EQ(statusBarTypeName(17), "MNG");
    EXPECT_EQ(statusBarTypeName(6), "TIF");
    // Codes without a row, such as 16 and 0, give an empty text rather than an error.
    EXPECT_EQ(statusBarTypeName(16), "");
    EXPECT_EQ(statusBarTypeName(0), "");
    EXPECT_EQ(fileTypeName(5), "ICO CUR files");
}

TEST(FileTypes, FilterListsLeaveOutRowsUnusableInTheMode) {
    const DialogSetup open = dialogSetup(DialogMode::Open, -1);
    const DialogSetup save = dialogSetup(DialogMode::Save, 1);
    // The program's 19 rows (17 of them saving), then the modern formats, which open and save.
    const size_t modern = fileTypeTable().size() - 19;
    EXPECT_EQ(open.filters.size(), 19u + modern);
    EXPECT_EQ(save.filters.size(), 17u + modern);
    for (const auto& [name, patterns] : save.filters) {
        // These are the two rows that open but cannot be saved, which is why 19 becomes 17.
        EXPECT_NE(name, "WMF EMF files");
        EXPECT_NE(name, "RAW files");
    }
    EXPECT_EQ(open.filters[0].first, "Supported files");
    EXPECT_EQ(open.startFilter, 1);
    EXPECT_EQ(open.defaultExtension, "bmp");
}

TEST(FileTypes, StartingFilterAndDefaultExtension) {
    // Positions count only the rows usable in the mode. Type 14 is row 17 of the table, but saving
    // skips the WMF EMF row before it, so it starts at 16.
    const struct {
        DialogMode mode;
        int startType;
        int startFilter;
        const char* extension;
    } cases[] = {
        {DialogMode::Save, 0, 2, "bmp"},   // first save: BMP files
        {DialogMode::Save, 19, 1, "nef"},  // RAW has no save row: Supported files, yet "nef"
        {DialogMode::Save, 3, 4, "jpg"},
        {DialogMode::Save, 14, 16, "pnm"},  // after RAS in table order
        {DialogMode::Save, 18, 17, "ska"},
        {DialogMode::Open, 10, 12, "wmf"},
        {DialogMode::Open, 19, 19, "nef"},
        {DialogMode::Save, 16, 1, ""},  // JBIG has no row
        {DialogMode::Open, 17, 6, "mng"},
    };
    for (const auto& c : cases) {
        const DialogSetup setup = dialogSetup(c.mode, c.startType);
        EXPECT_EQ(setup.startFilter, c.startFilter) << c.startType;
        EXPECT_EQ(setup.defaultExtension, c.extension) << c.startType;
    }
}

TEST(FileTypes, ChosenFilterGivesItsType) {
    EXPECT_EQ(typeOfFilter(DialogMode::Save, 1, 7), -1);
    EXPECT_EQ(typeOfFilter(DialogMode::Save, 2, 7), 1);
    EXPECT_EQ(typeOfFilter(DialogMode::Save, 12, 7), 11);  // WMF row skipped in save mode
    EXPECT_EQ(typeOfFilter(DialogMode::Open, 12, 7), 10);
    // The third argument is returned when the position has no row.
    EXPECT_EQ(typeOfFilter(DialogMode::Save, 100, 7), 7);  // no such position
    // Each save position must lead to a type that leads back to the same position, which also
    // needs the types in the list to be distinct.
    for (int position = 1; position <= int(dialogSetup(DialogMode::Save, 1).filters.size()); ++position) {
        const int type = typeOfFilter(DialogMode::Save, position, 0);
        EXPECT_EQ(dialogSetup(DialogMode::Save, type).startFilter, position);
    }
}

TEST(FileTypes, FileSizeTexts) {
    // The unit is chosen before rounding: 1048575 bytes are still below one MB, so they show as
    // 1024.00 KB. Plain bytes carry no decimals.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Size : 0 B"},
        {1023, "Size : 1023 B"},
        {1024, "Size : 1.00 KB"},
        {1536, "Size : 1.50 KB"},
        {1048575, "Size : 1024.00 KB"},
        {1048576, "Size : 1.00 MB"},
        {1073741823, "Size : 1024.00 MB"},
        {1073741824, "Size : 1.00 GB"},
        {5368709120ull, "Size : 5.00 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileSizeText(c.bytes), c.text) << c.bytes;
}
