// The engine entry: options, the page loop, progress output, and ravlo-ocr end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/progress.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;
using ocrtest::run_ocr;

namespace {

// The job keeps pointers into its arguments, so every argument vector lives to the end.
int parse(ocr_job* job, const std::vector<std::string>& given) {
    // A std::list does not move its elements when it grows, so texts handed to earlier jobs keep
    // their addresses.
    static std::list<std::vector<std::string>> kept;
    std::vector<std::string>& args = kept.emplace_back(given);
    // This must come before the pointers are collected, since inserting at the front shifts the
    // strings.
    args.insert(args.begin(), "ravlo-ocr");
    std::vector<char*> argv;
    // No null pointer closes the array, so the parser has to go by the count it is given.
    for (std::string& a : args) argv.push_back(a.data());
    return parse_options(job, (int)argv.size(), argv.data());
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the last match began, so overlapping matches count
    // too: aa is found twice in aaa.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(OcrOptions, ValuesAndRepeatedBits) {
    JobFixture f;
    DiagCapture diag;
    // Covers three ways of repeating an option: -v and -m gather their values (1 and 32 give 33, 2
    // and 4 give 6), while the second -l replaces the 50 of the first.
    const std::vector<std::string> args = {"-f", "SGML", "-v", "1", "-v", "32", "-m", "2", "-m", "4", "-l", "50",
                                     "-d", "3",  "-s", "7", "-c", "ab", "-C", "0-9", "-n", "1", "-a", "80",
                                     "-u", "?", "-p", "./db/", "first.pgm", "-i", "second.pgm", "-q", "x", "-l"};
    EXPECT_EQ(parse(f.job(), args), OPTIONS_OK);
    const job_options& o = f.job()->options;
    EXPECT_EQ(o.output_format, FMT_SGML);
    EXPECT_EQ(o.verbose, 33);
    EXPECT_EQ(o.mode, 6);
    EXPECT_EQ(o.cs, 0);  // a final "-l" takes the empty text
    EXPECT_EQ(o.dust_size, 3);
    EXPECT_EQ(o.space_width, 7);
    EXPECT_STREQ(o.char_list, "ab");
    EXPECT_STREQ(o.char_filter, "0-9");
    EXPECT_EQ(o.only_numbers, 1);
    EXPECT_EQ(o.certainty, 80);
    EXPECT_STREQ(o.unrecognized_marker, "?");
    EXPECT_STREQ(o.database_path, "./db/");
    EXPECT_STREQ(f.job()->input_name, "x");  // "-q" is unknown; its would-be value is a name, the last wins
    EXPECT_EQ(diag.text(), "# unknown option use -h for help\n");
}

TEST(OcrOptions, FormatsMustMatchExactly) {
    JobFixture f;
    DiagCapture diag;
    // A format in the wrong case is no error: parsing succeeds with a warning and the format stays
    // at its default, UTF-8.
    EXPECT_EQ(parse(f.job(), {"-f", "xml", "-"}), OPTIONS_OK);
    EXPECT_EQ(f.job()->options.output_format, FMT_UTF8);
    EXPECT_EQ(diag.text(), "Warning: unknown format (-f xml)\n");
    EXPECT_STREQ(f.job()->input_name, "-");
    // The order has to follow the numbers of the FMT_ constants, because the index is compared
    // with the parsed format.
    const char* words[] = {"ISO8859_1", "TeX", "HTML", "XML", "SGML", "UTF8", "ASCII"};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(parse(f.job(), {"-f", words[i]}), OPTIONS_OK);
        EXPECT_EQ(f.job()->options.output_format, i);
    }
}

TEST(OcrOptions, StreamsAndHelp) {
    JobFixture f;
    testutil::TempDir dir;
    DiagCapture diag;
    // None of these failures stops the parsing: each leaves one message, and output stays on
    // stdout when the file cannot be opened.
    EXPECT_EQ(parse(f.job(), {"-o", "-", "-e", "-", "-o", "/nonexistent-dir/out.txt", "-x", "/nonexistent-dir/p"}),
              OPTIONS_OK);
    EXPECT_EQ(f.job()->out, stdout);
    EXPECT_EQ(diag.text(),
              "stderr redirection not possible without unistd.h\n"
              "stdout redirection to /nonexistent-dir/out.txt failed\n"
              "could not open /nonexistent-dir/p for progress output\n");
    EXPECT_EQ(parse(f.job(), {"-o", dir.file("out.txt")}), OPTIONS_OK);
    EXPECT_NE(f.job()->out, stdout);
    // Marks a stream that the job opened itself, in contrast to stdout, which belongs to the
    // process.
    EXPECT_TRUE(f.job()->out_owned);
    EXPECT_EQ(parse(f.job(), {"--help"}), OPTIONS_STOP);
    EXPECT_EQ(parse(f.job(), {"page.pgm", "-h", "-f", "XML"}), OPTIONS_STOP);
    // An empty command line also stops, and points to -h. Together with the two help requests
    // above, that makes the three banners counted below.
    EXPECT_EQ(parse(f.job(), {}), OPTIONS_STOP);
    const std::string t = diag.text();
    EXPECT_EQ(count(t, " Optical Character Recognition --- ravlo-ocr 1.0\n"), 3);
    EXPECT_NE(t.find(" use option -h for help\n"), std::string::npos);
    EXPECT_NE(t.find(" using: ravlo-ocr [options] pnm_file_name  # use - for stdin\n"), std::string::npos);
    EXPECT_NE(t.find(" -a num    - value of certainty (in percent, 0..100, default=95)\n"), std::string::npos);
    EXPECT_NE(t.find("\tdjpeg -pnm -gray text.jpg | ravlo-ocr -  # use jpeg-file via pipe\n\n"), std::string::npos);
    EXPECT_EQ(t.find(" -n "), std::string::npos);  // accepted, but not in the usage
    // The captured text was copied to t before this call, so a banner printed here cannot disturb
    // the count above.
    EXPECT_EQ(show_banner(2), OPTIONS_FAIL);
}

// ravlo-ocr picks the program that reads the input before the engine parses the options:
// the input it finds must be the one the engine then reads.
TEST(OcrOptions, InputNamedIsTheOneTheOptionsRead) {
    const struct {
        std::vector<std::string> args;
        const char* input;
    } cases[] = {{{"page.pgm"}, "page.pgm"},
                 {{"-i", "a.png", "b.pgm"}, "b.pgm"},
                 {{"a.png", "-i", "b.pgm"}, "b.pgm"},
                 {{"-v", "1", "-f", "XML", "c.tif"}, "c.tif"},
                 {{"-"}, "-"},
                 {{"-c", "e.png"}, "-"},        // an option's value is no input
                 {{"-q", "d.pgm"}, "d.pgm"},    // an unknown option takes no value
                 {{"-m", "512", "-i"}, ""}};
    // Both readers of the command line are held to the same expected name, so a change to the
    // option rules in one of them has to be made in the other. A new job for each case keeps a
    // name from an earlier case from slipping through.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        JobFixture f;
        DiagCapture diag;
        ASSERT_EQ(parse(f.job(), c.args), OPTIONS_OK);
        EXPECT_STREQ(f.job()->input_name, c.input);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "ravlo-ocr");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // Unlike the parser, this one gets no job; it works from the arguments alone.
        EXPECT_STREQ(input_named((int)argv.size(), argv.data()), c.input);
    }
}

TEST(OcrProgress, ReportsAreThrottledAndFormatted) {
    testutil::TempDir dir;
    const std::string path = dir.file("progress.txt");
    ASSERT_EQ(progress_open(path.c_str(), nullptr), 0);
    progress_counter* c = progress_counter_new("stage", 100);
    progress_step(10, c);  // less than 7 seconds since the last report: nothing
    EXPECT_EQ(ocrtest::read_text_file(path), "");
    EXPECT_EQ(c->skip, 1);  // quick steps double the skip
    // Moving the stored times back replaces waiting: last_time gets past the seven second limit,
    // and start sets the elapsed time that the report prints.
    c->last_time -= 20;     // twenty seconds later
    c->start -= 20;
    progress_step(50, c);
    EXPECT_EQ(c->last, 50);
    // The second time is the estimated total: 20 seconds for 50 of 100 steps gives 20 * 100 / 50 =
    // 40. The file is read while progress is still open, so a report has to be written out at
    // once.
    EXPECT_EQ(ocrtest::read_text_file(path), " progress stage    50 / 100  time[s]    20 /    40  (skip=0)\n");
    progress_step(50, c);  // no advance: nothing
    progress_counter_free(c);
    progress_close();
    EXPECT_EQ(progress_open("", nullptr), 0);  // an empty name keeps progress off
}

struct Cli : ::testing::Test {
    testutil::TempDir dir;
    std::string out, err;
    std::string page(const std::string& name, const std::string& text, int size = 20) {
        const std::string p = ocrtest::render_text(dir.path().string(), name, text, ocrtest::font_path("DejaVuSans.ttf"), size);
        // ASSERT macros work only in functions returning void, so a failed rendering is recorded
        // here and the empty path goes back to the caller.
        EXPECT_FALSE(p.empty());
        return p;
    }
};

TEST_F(Cli, XmlOfARenderedPageHasOneLineElementPerTextLine) {
    const std::string p = page("page", "First line of the page\nsecond line, a little longer\nthird line\nand the fourth");
    ASSERT_EQ(run_ocr("-i '" + p + "' -f XML -v 1", &out, &err), 0);
    EXPECT_EQ(count(out, "<line "), 4);
    EXPECT_EQ(count(out, "</line>"), 4);
    // Looks at the character before each line break. A break inside the recognized text would
    // follow a letter or a space and fail here.
    for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1))
        EXPECT_EQ(out[at - 1], '>');  // no line breaks besides those after the elements
    ocrtest::write_bytes(dir.file("page.xml"), out);
    // Python's parser exits with a nonzero status if the output is not well-formed XML, which
    // counting elements cannot show.
    EXPECT_EQ(testutil::run("python3 -c \"import sys, xml.dom.minidom as m; m.parse(sys.argv[1])\" '" +
                            dir.file("page.xml") + "'"),
              0);
    // These are fragments of the log at verbosity 1, searched for separately, so their order is
    // not checked. The options line also pins the defaults, such as -a 95 and -d -1.
    for (const char* line : {"# options are: -l 0 -s 0 -v 1 -c _ -m 0 -d -1 -n 0 -a 95 -C \"\"\n",
                             "# file: " , "# using unicode\n", "# PNM P5 h*w=", "# thresholding new_threshold= 160\n",
                             "# scan_boxes nC= ", "# rotation angle (x,y,maxr,num)",
                             "# detect.c detect_text_lines (vvv=16 for more info)\n", " num_lines= 4",
                             "# check for word pitch", "# debug: unknown= ", "# context correction if !(mode&32)\n",
                             "# debug: (_)= "})
        EXPECT_NE(err.find(line), std::string::npos) << line;
}

TEST_F(Cli, HtmlLinesEndWithBreaks) {
    const std::string p = page("page", "one line\nanother line");
    ASSERT_EQ(run_ocr("-f HTML '" + p + "'", &out, &err), 0);
    EXPECT_EQ(count(out, "<br />\n"), 2);
    // Seven characters are the break tag and its newline, so nothing may follow the last line's
    // break.
    EXPECT_EQ(out.substr(out.size() - 7), "<br />\n");
}

TEST_F(Cli, OutputFileStandardInputAndExitStatus) {
    const std::string p = page("page", "some words here");
    ASSERT_EQ(run_ocr("-o '" + dir.file("text.txt") + "' '" + p + "'", &out, &err), 0);
    // With -o the text goes to the file alone, and standard output stays empty.
    EXPECT_EQ(out, "");
    const std::string text = ocrtest::read_text_file(dir.file("text.txt"));
    EXPECT_EQ(text.substr(text.size() - 1), "\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 2);  // three words
    ASSERT_EQ(testutil::run("'" + std::string(RAVLO_OCR) + "' - < '" + p + "' > '" + dir.file("stdin.txt") + "' 2>/dev/null"), 0);
    EXPECT_EQ(ocrtest::read_text_file(dir.file("stdin.txt")), text);
    // Status 1 is kept for real failures. The help request and the empty command line below, which
    // stop the option parser, end with 0.
    EXPECT_EQ(run_ocr("'" + dir.file("missing.pgm") + "'", &out, &err), 1);
    EXPECT_NE(err.find("opening file"), std::string::npos);
    EXPECT_EQ(run_ocr("-h", &out, &err), 0);
    EXPECT_NE(err.find(" -u string - output this string for every unrecognized character\n"), std::string::npos);
    EXPECT_EQ(run_ocr("", &out, &err), 0);
    EXPECT_NE(err.find(" use option -h for help\n"), std::string::npos);
}

TEST_F(Cli, SeveralImagesInOneStreamAndEmptyPages) {
    const std::string a = page("a", "first page"), b = page("b", "second page text");
    const std::string both = dir.file("both.pgm");
    // Images simply follow one another in the stream. The last is a 4 by 4 header with its 16
    // white bytes.
    ocrtest::write_bytes(both, ocrtest::read_text_file(a) + ocrtest::read_text_file(b) + "P5 4 4 255\n" +
                                   std::string(16, '\xff'));
    ASSERT_EQ(run_ocr("-f XML -v 1 '" + both + "'", &out, &err), 0);
    EXPECT_EQ(count(out, "<page "), 2);  // the third page is white
    // A page without boxes ends only its own processing; it prints no page element, and the run
    // still succeeds.
    EXPECT_EQ(count(err, "# no boxes found - stopped\n"), 1);
    EXPECT_EQ(count(err, "# PNM P5"), 3);
    // A page that cannot be read ends the run with a failure after the pages before it.
    const std::string broken = dir.file("broken.pgm");
    // After the first image the reader expects another header and meets PX instead.
    ocrtest::write_bytes(broken, ocrtest::read_text_file(a) + "PX");
    EXPECT_EQ(run_ocr("-f XML '" + broken + "'", &out, &err), 1);
    EXPECT_EQ(count(out, "<page "), 1);
    EXPECT_NE(err.find("bad magic bytes"), std::string::npos);
}

TEST_F(Cli, DebugImages) {
    const std::string p = page("page", "debug me");
    // Verbosity 33 is 32, which writes the debug images, plus 1 for the log lines checked below.
    // The images get bare names, so the program runs in the temporary directory.
    ASSERT_EQ(run_ocr("-v 33 '" + p + "'", &out, &err, dir.path().string()), 0);
    for (const char* name : {"out10.ppm", "out20.ppm", "out30.ppm"}) {
        const std::string image = ocrtest::read_text_file(dir.file(name));
        EXPECT_EQ(image.substr(0, 3), "P6\n") << name;
        // Takes the first five characters of the name, out10 from out10.ppm, because the log gives
        // it without the extension.
        EXPECT_NE(err.find(std::string("# writing ") + std::string(name, 5) + "[.png] xy= "), std::string::npos);
    }
    EXPECT_NE(err.find("# mark lines for out10.ppm\n"), std::string::npos);
    const std::string white = dir.file("white.pgm");
    ocrtest::write_bytes(white, "P5 8 8 255\n" + std::string(64, '\xff'));
    ASSERT_EQ(run_ocr("-v 32 white.pgm", &out, &err, dir.path().string()), 0);
    // The nine characters reach into the maximum value, so the header must give the 8 by 8 size of
    // the input.
    EXPECT_EQ(ocrtest::read_text_file(dir.file("out01.ppm")).substr(0, 9), "P6\n8 8\n25");
}

TEST_F(Cli, PagesInTheKitsFormatsReadLikeTheirPnm) {
    const std::string p = page("page", "Formats of the kit\nread like grey maps", 24);
    std::string want;
    ASSERT_EQ(run_ocr("'" + p + "'", &want, &err), 0);
    // Makes sure the reference holds real words; otherwise the comparisons below could pass on two
    // equally useless results.
    ASSERT_NE(want.find("kit"), std::string::npos) << want;
    const std::string png = dir.file("page.png"), jpg = dir.file("page.jpg"), tif = dir.file("pages.tif");
    // JPEG is lossy, so the page's pixels may differ slightly while the text must not. Naming the
    // page twice makes a TIFF file with two pages.
    ASSERT_EQ(testutil::run("convert '" + p + "' '" + png + "' && convert '" + p + "' -quality 95 '" + jpg +
                            "' && convert '" + p + "' '" + p + "' '" + tif + "'"),
              0);
    for (const std::string& file : {png, jpg}) {
        EXPECT_EQ(run_ocr("'" + file + "'", &out, &err), 0) << err;
        EXPECT_EQ(out, want) << file;
    }
    // Every page of the TIFF file, read as the pages of a PNM stream are.
    const std::string stream = dir.file("pages.pgm");
    ocrtest::write_bytes(stream, ocrtest::read_text_file(p) + ocrtest::read_text_file(p));
    std::string both;
    ASSERT_EQ(run_ocr("'" + stream + "'", &both, &err), 0);
    EXPECT_EQ(run_ocr("'" + tif + "'", &out, &err), 0) << err;
    EXPECT_EQ(out, both);
    // Two pages of two lines each give four line ends, so a reader that stopped after the first
    // page would be caught.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
    // A damaged file gives the kit's reason and a failure; nothing is written for it.
    const std::string broken = dir.file("broken.png");
    // The eight byte PNG signature is correct and only the 40 bytes after it are junk, so the
    // failure arises while decoding the image.
    ocrtest::write_bytes(broken, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'));
    EXPECT_EQ(run_ocr("'" + broken + "'", &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("ravlo-ocr: " + broken + ": "), std::string::npos) << err;
}

TEST(OcrMain, PictureInMemoryReadsLikeItsFile) {
    testutil::TempDir dir;
    const std::string p = ocrtest::render_text(dir.path().string(), "page", "A page held in memory\nby its host",
                                               ocrtest::font_path("DejaVuSans.ttf"), 24);
    ASSERT_FALSE(p.empty());
    std::string want, err;
    ASSERT_EQ(ocrtest::run_ocr("-f HTML '" + p + "'", &want, &err), 0);
    JobFixture loaded;
    ASSERT_TRUE(loaded.load(p));
    const pixel_map& m = loaded.job()->page;
    // Rows further apart than the width, as a host's buffer may keep them.
    const int stride = m.width + 3;
    std::vector<uint8_t> pixels((size_t)stride * m.height, 0);
    // The loaded page has its rows directly after one another, so source and target offsets
    // differ.
    for (int y = 0; y < m.height; y++) memcpy(&pixels[(size_t)y * stride], m.data + (size_t)y * m.width, m.width);
    job_options options;
    options.output_format = FMT_HTML;
    std::string text;
    // Returns the level that was set before, which is put back below so that later tests do not
    // inherit level 1.
    const int outer_verbose = set_diag_verbose(1);  // the caller's own job's level
    EXPECT_EQ(ocr_recognize({pixels.data(), m.width, m.height, stride}, options, &text), 0);
    EXPECT_EQ(diag_verbose(), 1);  // is back afterwards
    set_diag_verbose(outer_verbose);
    EXPECT_EQ(text, want);
    std::string none;
    EXPECT_LT(ocr_recognize({nullptr, 10, 10, 10}, options, &none), 0);
    // A stride below the width would make rows overlap, so it is refused, as null pixels are.
    EXPECT_LT(ocr_recognize({pixels.data(), m.width, m.height, m.width - 1}, options, &none), 0);
    EXPECT_EQ(none, "");
}

TEST(OcrMain, RunsInsideAHostWithoutTouchingItsStreams) {
    testutil::TempDir dir;
    const std::string page = dir.file("page.pgm");
    // 20 by 10 pixels are 200 bytes, all white, so the run succeeds without finding any text.
    ocrtest::write_bytes(page, "P5 20 10 255\n" + std::string(200, '\xff'));
    for (int run = 0; run < 2; run++) {  // a second run works like the first
        const std::string out = dir.file("out" + std::to_string(run) + ".txt");
        const std::string log = dir.file("log" + std::to_string(run) + ".txt");
        std::vector<std::string> args = {"Ravlo", "-i", page, "-o", out, "-e", log, "-f", "UTF8"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        EXPECT_EQ(ocr_main((int)argv.size(), argv.data()), 0);
        EXPECT_EQ(diag_verbose(), 0);
        // The log appears in the file although no verbosity was asked for. With every pixel at 255
        // the range is 255..255, which the threshold of 160 lies outside, so it is reset.
        EXPECT_EQ(ocrtest::read_text_file(log),
                  "NOT NORMAL, thresholdValue = 160\n"
                  "# thresholdValue out of range 255..255, reset to 255\n"
                  "# no boxes found - stopped\n");
        EXPECT_EQ(ocrtest::read_text_file(out), "");
    }
    // Asking for the descriptor of a closed stream gives -1, so this would notice an engine that
    // closed the host's stdout while releasing its own output file.
    EXPECT_NE(fileno(stdout), -1);  // the host's streams are still open
    EXPECT_NE(fileno(stderr), -1);
    std::vector<std::string> args = {"Ravlo", "-e", dir.file("log.txt"), dir.file("missing.pgm")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The caller gets a negative value, whereas the program reports a missing file as exit status
    // 1.
    EXPECT_LT(ocr_main((int)argv.size(), argv.data()), 0);  // a reader error is a failure, not an exit
}

}  // namespace
