// Pattern database: list lines, loading, matching, the console question and storing answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/database/database.h"
#include "Ocr/job.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

// A binary PBM of the rows ('#' dark).
std::string pbm(const std::vector<std::string>& rows) {
    const int w = (int)rows[0].size(), h = (int)rows.size(), rb = (w + 7) / 8;
    std::string s = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (const std::string& r : rows) {
        std::string packed(rb, '\0');
        for (int x = 0; x < w; x++)
            if (r[x] == '#') packed[x / 8] = (char)(packed[x / 8] | (0x80 >> (x % 8)));
        s += packed;
    }
    return s;
}

const std::vector<std::string> kBar = {"..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."};
const std::vector<std::string> kCross = {"#....#", ".#..#.", "..##..", "..##..", "..##..", "..##..", ".#..#.", "#....#"};

// A job with cs 128 whose database directory is a temporary folder.
struct DbFixture {
    testutil::TempDir tmp;
    std::string dir = tmp.path().string() + "/";
    JobFixture fixture;
    ocr_job* job = fixture.job();
    DbFixture() {
        job->options.database_path = dir.c_str();
        job->options.cs = 128;
    }
    void file(const std::string& name, const std::string& bytes) { ocrtest::write_bytes(dir + name, bytes); }
    std::vector<char_box*> patterns() {
        std::vector<char_box*> v;
        for_each_data(&job->pattern_db, char_box, b) v.push_back(b);
        return v;
    }
};

// A page with the rows drawn at (ox, oy) and the box of their frame.
struct BoxOnPage {
    Page page;
    char_box box;
    BoxOnPage(const std::vector<std::string>& rows, int ox = 20, int oy = 10) : page(80, 40) {
        for (int y = 0; y < (int)rows.size(); y++)
            for (int x = 0; x < (int)rows[y].size(); x++)
                if (rows[y][x] == '#') page.fill_rect(ox + x, oy + y, ox + x, oy + y);
        box.x0 = ox, box.y0 = oy, box.x1 = ox + (int)rows[0].size() - 1, box.y1 = oy + (int)rows.size() - 1;
        box.x = ox + 2, box.y = oy;
        box.image = &page.map;
    }
    ~BoxOnPage() { clear_candidates(&box); }
};

TEST(DatabaseTest, ListLineResultForms) {
    struct Case {
        const char* line;
        const char* name;
        int kind;
        int code;
        const char* text;
    } cases[] = {
        {"a.pbm 0041", "a.pbm", 1, 0x41, nullptr},   {"a.pbm 41", "a.pbm", 1, '4', nullptr},
        {"a.pbm abc", "a.pbm", 1, 'a', nullptr},     {"a.pbm \"fi\"", "a.pbm", 2, 0, "fi"},
        {"a.pbm\t \t00e4", "a.pbm", 1, 0xe4, nullptr}, {"a.pbm,x", "a.pbm", 1, 'x', nullptr},
        {"a.pbm;0000", "a.pbm", 1, '0', nullptr},    {"comma.pbm ,", "comma.pbm", 1, ',', nullptr},
        {"q.pbm \"a\"b\"", "q.pbm", 2, 0, "a\"b"},   {"q.pbm \"\"", "q.pbm", -1, 0, nullptr},
        {"q.pbm \"open", "q.pbm", -1, 0, nullptr},   {"lonely.pbm", "lonely.pbm", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        db_line out;
        parse_db_line(c.line, &out);
        EXPECT_STREQ(out.name, c.name);
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == 1) {
            EXPECT_EQ(out.code, c.code);
        }
        if (c.text) {
            EXPECT_STREQ(out.text ? out.text : "", c.text);
        }
        free(out.text);
    }
}

TEST(DatabaseTest, PathsStayInsideTheDirectoryAndWithinTheLimit) {
    for (const char* name : {"a.pbm", "sub/a.pbm", "..a.pbm", "a..b/c.pbm"}) EXPECT_TRUE(db_name_is_safe(name)) << name;
    for (const char* name : {"/etc/passwd", "../a.pbm", "sub/../../a.pbm", "sub/..", ""})
        EXPECT_FALSE(db_name_is_safe(name)) << name;
    char out[kDbPathMax + 1];
    const std::string dir(200, 'd'), fits(55, 'n'), too_long(56, 'n');
    DiagCapture diag;
    EXPECT_TRUE(db_join_path(out, dir.c_str(), fits.c_str()));
    EXPECT_EQ(strlen(out), 255u);
    EXPECT_FALSE(db_join_path(out, dir.c_str(), too_long.c_str()));
    EXPECT_NE(diag.text().find("path too long"), std::string::npos);
}

TEST(DatabaseTest, LoadsPatternsAndCountsEveryLine) {
    DbFixture db;
    db.file("bar.pbm", pbm(kBar));
    db.file("cross.pbm", pbm(kCross));
    db.file("db.lst", "# comment\n\nbar.pbm l\r\ncross.pbm \"unclosed\ncross.pbm \"xx\"\nbar.pbm 00e4\n");
    db.job->options.verbose = 1;
    DiagCapture diag;
    ASSERT_EQ(load_db(db.job), 0);
    EXPECT_NE(diag.text().find("load_db: string parse error L4\n"), std::string::npos) << diag.text();
    EXPECT_NE(diag.text().find(" 4 chars loaded\n"), std::string::npos);
    std::vector<char_box*> p = db.patterns();
    ASSERT_EQ(p.size(), 4u);
    // A loaded pattern: its own frame, one alternative of weight 100, no line information.
    EXPECT_EQ(p[0]->x0, 0);
    EXPECT_EQ(p[0]->x1, 5);
    EXPECT_EQ(p[0]->y1, 7);
    EXPECT_EQ(p[0]->x, 1);
    EXPECT_EQ(p[0]->line, -1);
    EXPECT_EQ(p[0]->m4, 0);
    EXPECT_EQ(p[0]->c, 'l');
    EXPECT_EQ(p[0]->num_ac, 1);
    EXPECT_EQ(p[0]->alt_weights[0], 100);
    ASSERT_NE(p[0]->image, nullptr);
    EXPECT_LT(pixel_at(p[0]->image, 2, 0), 128);
    EXPECT_GT(pixel_at(p[0]->image, 0, 0), 128);
    EXPECT_EQ(p[1]->num_ac, 0);  // the broken string leaves the pattern without a character
    EXPECT_EQ(p[2]->c, 0);
    EXPECT_STREQ(p[2]->alt_strings[0], "xx");
    EXPECT_EQ(p[3]->c, 0xe4);
}

TEST(DatabaseTest, MissingListUnreadablePictureAndEscapingNames) {
    {
        DbFixture db;
        DiagCapture diag;
        EXPECT_EQ(load_db(db.job), 1);
        EXPECT_NE(diag.text().find(" DB " + db.dir + "db.lst not found\n"), std::string::npos);
    }
    {
        DbFixture db;
        db.file("bar.pbm", pbm(kBar));
        db.file("db.lst", "bar.pbm a\nmissing.pbm b\nbar.pbm c\n");
        DiagCapture diag;
        EXPECT_EQ(load_db(db.job), -1);
        EXPECT_NE(diag.text().find("\ndatabase error: readpgm " + db.dir + "missing.pbm\n"), std::string::npos);
    }
    {
        DbFixture db;
        db.file("bar.pbm", pbm(kBar));
        const std::string long_name(300, 'x');
        db.file("db.lst", "../outside.pbm a\n/etc/hostname b\n" + long_name + " c\nbar.pbm d\n");
        DiagCapture diag;
        EXPECT_EQ(load_db(db.job), 0);
        ASSERT_EQ(db.patterns().size(), 1u);
        EXPECT_EQ(db.patterns()[0]->c, 'd');
        EXPECT_NE(diag.text().find("outside the database directory L1"), std::string::npos);
        EXPECT_NE(diag.text().find("outside the database directory L2"), std::string::npos);
    }
    {
        // The tail of an overlong line does not become a line of its own.
        DbFixture db;
        db.file("bar.pbm", pbm(kBar));
        db.file("db.lst", "bar.pbm a" + std::string(300, ' ') + "bar.pbm z\nbar.pbm b\n");
        EXPECT_EQ(load_db(db.job), 0);
        ASSERT_EQ(db.patterns().size(), 2u);
        EXPECT_EQ(db.patterns()[1]->c, 'b');
    }
}

TEST(DatabaseTest, EngineRunStopsOnAnUnreadablePattern) {
    testutil::TempDir tmp;
    ocrtest::write_bytes(tmp.file("db.lst"), "gone.pbm a\n");
    ocrtest::write_bytes(tmp.file("page.pbm"), pbm(kBar));
    std::string out, err;
    const int status = ocrtest::run_ocr("-m 2 -p '" + tmp.path().string() + "/' '" + tmp.file("page.pbm") + "'", &out, &err);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("database error: readpgm"), std::string::npos) << err;
}

TEST(DatabaseTest, PatternDistance) {
    BoxOnPage bar(kBar), cross(kCross);
    DbFixture db;
    db.file("bar.pbm", pbm(kBar));
    db.file("db.lst", "bar.pbm l\n");
    ASSERT_EQ(load_db(db.job), 0);
    const char_box* pattern = db.patterns()[0];
    EXPECT_EQ(pattern_distance(pattern->image, pattern, bar.box.image, &bar.box, 128), 0);
    EXPECT_GT(pattern_distance(pattern->image, pattern, cross.box.image, &cross.box, 128), 30);

    // Twice the size still compares through the scaling (bad starts at 1 for the size).
    std::vector<std::string> big;
    for (const std::string& r : kBar) {
        std::string w;
        for (char c : r) w += std::string(2, c);
        big.push_back(w), big.push_back(w);
    }
    BoxOnPage scaled(big);
    EXPECT_EQ(pattern_distance(pattern->image, pattern, scaled.box.image, &scaled.box, 128), 0);
    // A stray pixel in a 20x20 glyph is a small difference; another aspect is a large one.
    std::vector<std::string> block(20, std::string(20, '#')), stray = block, wide(10, std::string(40, '#'));
    stray[10][10] = '.';
    BoxOnPage a(block), b(stray), c(wide, 10, 10);
    EXPECT_EQ(pattern_distance(a.box.image, &a.box, b.box.image, &b.box, 128), 0);
    EXPECT_EQ(pattern_distance(a.box.image, &a.box, c.box.image, &c.box, 128), 30);  // |10*20-20*40|*10/(20*10)

    // Line information: a pattern reaching below the base line against a box that does not.
    BoxOnPage desc(kBar), plain(kBar);
    desc.box.m1 = 8, desc.box.m2 = 10, desc.box.m3 = 14, desc.box.m4 = 17;   // rows 10..17: reaches m4
    plain.box.m1 = 8, plain.box.m2 = 10, plain.box.m3 = 20, plain.box.m4 = 24;  // ends above (m3+m4)/2
    EXPECT_GE(pattern_distance(desc.box.image, &desc.box, plain.box.image, &plain.box, 128), 1);
    EXPECT_EQ(pattern_distance(desc.box.image, &desc.box, desc.box.image, &desc.box, 128), 0);
}

TEST(DatabaseTest, BestMatchOffersWeightsAndStopsOnlyAtDistinctExactMatches) {
    struct Case {
        const char* list;
        int result;
        std::vector<std::string> offered;  // codes/strings offered to the box
    } cases[] = {
        // An exact match with a distinct glyph ends the search.
        {"bar.pbm a\nbar.pbm b\n", 'a', {"a"}},
        // An exact 'l' does not stop the search, an exact 'x' does.
        {"bar.pbm l\nbar.pbm c\n", 'c', {"l", "c"}},
        {"bar.pbm x\nbar.pbm c\n", 'x', {"x"}},
        // A string pattern gives its string and the code 0.
        {"bar.pbm \"fi\"\n", 0, {"fi"}},
        // The cross is too far for the job's certainty.
        {"cross.pbm k\n", 0xE000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        DbFixture db;
        db.file("bar.pbm", pbm(kBar));
        db.file("cross.pbm", pbm(kCross));
        db.file("db.lst", c.list);
        ASSERT_EQ(load_db(db.job), 0);
        BoxOnPage glyph(kBar);
        EXPECT_EQ(ocr_db(db.job, &glyph.box), c.result);
        std::vector<std::string> offered;
        for (int i = 0; i < glyph.box.num_ac; i++) {
            EXPECT_EQ(glyph.box.alt_weights[i], 100);
            offered.push_back(glyph.box.alt_strings[i] ? glyph.box.alt_strings[i]
                                                       : std::string(1, (char)glyph.box.alt_codes[i]));
        }
        std::sort(offered.begin(), offered.end());
        std::vector<std::string> want = c.offered;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(offered, want);
    }
}

TEST(DatabaseTest, NearMatchWeighsByDistance) {
    DbFixture db;
    std::vector<std::string> block(20, std::string(20, '#')), notched = block;
    for (int y = 0; y < 4; y++) notched[y][0] = notched[y][1] = '.';
    db.file("block.pbm", pbm(block));
    // Two patterns at the same distance: both are offered, the later one gives the result.
    db.file("db.lst", "block.pbm 0023\nblock.pbm $\n");
    ASSERT_EQ(load_db(db.job), 0);
    db.job->options.certainty = 90;
    BoxOnPage glyph(notched);
    const int d = pattern_distance(db.patterns()[0]->image, db.patterns()[0], glyph.box.image, &glyph.box, 128);
    ASSERT_GT(d, 0);
    ASSERT_LE(d, 10);
    EXPECT_EQ(ocr_db(db.job, &glyph.box), '$');
    ASSERT_EQ(glyph.box.num_ac, 2);
    EXPECT_EQ(glyph.box.alt_weights[0], 100 - d);
    EXPECT_EQ(glyph.box.alt_weights[1], 100 - d);
    EXPECT_TRUE(testac(&glyph.box, '#') && testac(&glyph.box, '$'));

    // Below the job's certainty nothing is offered.
    BoxOnPage other(notched);
    db.job->options.certainty = 100;
    EXPECT_EQ(ocr_db(db.job, &other.box), 0xE000);
    EXPECT_EQ(other.box.num_ac, 0);
}

// The question reads its answer from a file; returns what ocr_db gives.
int answer(DbFixture* db, BoxOnPage* glyph, const std::string& text) {
    FILE* in = tmpfile();
    fwrite(text.data(), 1, text.size(), in);
    rewind(in);
    db->job->db_answers = in;
    db->job->options.mode = MODE_DATABASE | MODE_EXTEND_DB;
    const int r = ocr_db(db->job, &glyph->box);
    db->job->db_answers = nullptr;
    fclose(in);
    return r;
}

TEST(DatabaseTest, AnswersToTheQuestion) {
    struct Case {
        std::string typed;
        int result;
        const char* list_suffix;  // the line appended to db.lst after the file name; null: nothing written
        size_t patterns;           // patterns in memory afterwards
        bool still_asking;
    } cases[] = {
        {"\xc3\xa4\n", 0xe4, " 00e4\n", 1, true},
        {"k\n", 'k', " k\n", 1, true},
        {"+\n", '+', " 002b\n", 1, true},
        {"ab\n", '_', " \"ab\"\n", 1, true},
        {"\xc3\n", '_', " \"\xc3\"\n", 1, true},       // a lone lead byte is a string
        {"\xe2\x82\xac\n", 0x20ac, " 20ac\n", 1, true},  // three bytes
        {"k\x1b\n", 'k', nullptr, 1, true},              // ESC: memory only
        {"\n", 0xE000, nullptr, 0, true},
        {"", 0xE000, nullptr, 0, true},                  // end of input
        {"k\x01\n", 0xE000, nullptr, 0, false},          // 0x01 switches the question off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        DbFixture db;
        BoxOnPage glyph(kCross);
        DiagCapture diag;
        EXPECT_EQ(answer(&db, &glyph, c.typed), c.result);
        EXPECT_NE(diag.text().find("The above pattern was not recognized.\n"), std::string::npos);
        EXPECT_EQ(db.patterns().size(), c.patterns);
        EXPECT_EQ((db.job->options.mode & MODE_EXTEND_DB) != 0, c.still_asking);
        const std::string list = ocrtest::read_text_file(db.dir + "db.lst");
        if (!c.list_suffix) {
            EXPECT_EQ(list, "");
            continue;
        }
        ASSERT_EQ(list.size(), 20u + strlen(c.list_suffix)) << list;
        char code[5];
        snprintf(code, sizeof code, "%04x", c.result == '_' ? (unsigned char)c.typed[0] : c.result);  // a string: its first byte
        EXPECT_EQ(list.substr(0, 8), "db_" + std::string(code) + "_");
        EXPECT_EQ(list.substr(16, 4), ".pbm");
        EXPECT_EQ(list.substr(20), c.list_suffix);
        // The picture on disk is the box's frame as binary PBM, dark = 1.
        EXPECT_EQ(ocrtest::read_text_file(db.dir + list.substr(0, 20)), pbm(kCross));
    }
}

TEST(DatabaseTest, TaughtPatternsAreFoundAgain) {
    DbFixture db;
    DiagCapture diag;
    {
        BoxOnPage glyph(kCross);
        EXPECT_EQ(answer(&db, &glyph, "k\n"), 'k');
    }  // the page is gone; the pattern in memory keeps its own pixels
    BoxOnPage again(kCross, 40, 20);
    db.job->options.mode = MODE_DATABASE;
    EXPECT_EQ(ocr_db(db.job, &again.box), 'k');

    // Two answers in the same second get two pictures; a new run loads both.
    BoxOnPage bar(kBar);
    EXPECT_EQ(answer(&db, &bar, "k\n"), 'k');
    DbFixture fresh;
    fresh.job->options.database_path = db.dir.c_str();
    ASSERT_EQ(load_db(fresh.job), 0);
    ASSERT_EQ(fresh.patterns().size(), 2u);
    BoxOnPage bar2(kBar, 5, 5), cross2(kCross, 50, 5);
    EXPECT_EQ(pattern_distance(fresh.patterns()[0]->image, fresh.patterns()[0], cross2.box.image, &cross2.box, 128), 0);
    EXPECT_EQ(pattern_distance(fresh.patterns()[1]->image, fresh.patterns()[1], bar2.box.image, &bar2.box, 128), 0);
}

TEST(DatabaseTest, StoreFailures) {
    DbFixture db;
    db.job->options.database_path = "/nonexistent-ravlo-db/";
    BoxOnPage glyph(kCross);
    setac(nullptr, &glyph.box, 'k', 100);
    DiagCapture diag;
    EXPECT_EQ(store_db(db.job, &glyph.box), 1);
    EXPECT_NE(diag.text().find(" could not access /nonexistent-ravlo-db/db.lst\n"), std::string::npos);
    // The answer still counts in memory.
    clear_candidates(&glyph.box);
    EXPECT_EQ(answer(&db, &glyph, "k\n"), 'k');
    EXPECT_EQ(db.patterns().size(), 1u);
}

TEST(DatabaseTest, ConsolePicture) {
    BoxOnPage glyph(kBar, 30, 15);
    glyph.page.fill_rect(5, 15, 6, 22);  // ink left of the box
    glyph.box.m1 = 13, glyph.box.m2 = 15, glyph.box.m3 = 22, glyph.box.m4 = 25;
    setac(nullptr, &glyph.box, 'l', 97);
    JobFixture fixture;
    fixture.job()->options.cs = 128;
    DiagCapture diag;
    print_box_environment(fixture.job(), &glyph.box);
    const std::string text = diag.text();
    EXPECT_NE(text.find("\n# show box     x=   30   15 d=   6   8 r= 2 0"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# list box char:  l(97)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# show pattern x=    5   13 d=  56  13 t= 1 1\n"), std::string::npos) << text;
    // Row 15 (the top, also m2): outside ink 'O', box ink '#', box light '.'.
    const std::string row15 = "OO" + std::string(23, ',') + "..##.." + std::string(25, ',') + "<-\n";
    EXPECT_NE(text.find(row15), std::string::npos) << text;
    const std::string row13 = "\n" + std::string(56, ',') + "< \n";
    EXPECT_NE(text.find(row13), std::string::npos) << text;
}

}  // namespace

namespace {

// Rows scaled up by a whole factor, so the glyph is no dust on a page.
std::vector<std::string> scaled(const std::vector<std::string>& rows, int factor) {
    std::vector<std::string> out;
    for (const std::string& r : rows) {
        std::string wide;
        for (char c : r) wide += std::string(factor, c);
        for (int i = 0; i < factor; i++) out.push_back(wide);
    }
    return out;
}

}  // namespace

TEST(DatabaseTest, RecognitionPassAsksTheDatabase) {
    testutil::TempDir tmp;
    const std::vector<std::string> glyph = scaled(kCross, 4);
    ocrtest::write_bytes(tmp.file("cross.pbm"), pbm(glyph));
    ocrtest::write_bytes(tmp.file("db.lst"), "cross.pbm Q\n");
    // The page: the glyph with a margin around it.
    std::vector<std::string> page(glyph.size() + 40, std::string(glyph[0].size() + 40, '.'));
    for (size_t y = 0; y < glyph.size(); y++) page[y + 20].replace(20, glyph[y].size(), glyph[y]);
    ocrtest::write_bytes(tmp.file("page.pbm"), pbm(page));
    const std::string dir = "'" + tmp.path().string() + "/'";
    std::string out, err;
    // Without the built-in recognizers only the database can name the glyph.
    ASSERT_EQ(ocrtest::run_ocr("-m 258 -p " + dir + " '" + tmp.file("page.pbm") + "'", &out, &err), 0) << err;
    EXPECT_NE(out.find('Q'), std::string::npos) << out;
    // Without the database either (and without the trained classifier) nothing names it.
    ASSERT_EQ(ocrtest::run_ocr("-m 768 -p " + dir + " '" + tmp.file("page.pbm") + "'", &out, &err), 0) << err;
    EXPECT_EQ(out.find('Q'), std::string::npos) << out;
    EXPECT_NE(out.find('_'), std::string::npos) << out;
}
