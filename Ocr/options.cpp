// Command-line options of the engine, the banner, the usage text and the option summary.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/progress.h"

namespace {

// The index of a name becomes output_format, so reordering changes what -f selects. The search in
// parse_options counts to seven and must grow with this table.
const char* const kFormatNames[] = {"ISO8859_1", "TeX", "HTML", "XML", "SGML", "UTF8", "ASCII"};

// The C library's decimal conversion: leading digits, 0 for none.
int number_of(const char* text) {
    // Parsing stops at the first non-digit, so "12abc" gives 12. The clamp matters where long is
    // wider than int: 99999999999 becomes INT_MAX instead of losing its upper bits.
    long v = strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// The name "-" keeps the present output. The new file is opened before the old one is closed, so a
// failed open leaves the job with a usable stream.
void open_text_output(ocr_job* job, const char* name) {
    if (strcmp(name, "-") == 0) return;
    FILE* f = fopen(name, "w");
    if (!f) {
        diag("stdout redirection to %s failed\n", name);
        return;
    }
    // Closes just a stream that an earlier -o opened; one the job was handed stays open.
    if (job->out_owned) fclose(job->out);
    job->out = f;
    job->out_owned = true;
}

void open_log(ocr_job* job, const char* name) {
    if (strcmp(name, "-") == 0) {
        diag("stderr redirection not possible without unistd.h\n");
        return;
    }
    FILE* f = fopen(name, "w");
    if (!f) {
        diag("stderr redirection to %s failed\n", name);
        return;
    }
    // Nothing may call diag between this close and set_diag_stream, since it could still be
    // writing to the closed file.
    if (job->log) fclose(job->log);
    job->log = f;
    set_diag_stream(f);
}

}  // namespace

// A nonzero flags adds the help hint, and bit 2 turns the result from OPTIONS_STOP into
// OPTIONS_FAIL. Thus 1, used for a call without arguments, prints the hint and stops normally.
int show_banner(int flags) {
    diag(" Optical Character Recognition --- ravlo-ocr 1.0\n"
         " part of Ravlo, the image viewer and editor\n"
         " reads PNM and PCX pages, writes text in seven formats\n");
    if (flags) diag(" use option -h for help\n");
    return (flags & 2) ? OPTIONS_FAIL : OPTIONS_STOP;
}

int show_usage() {
    show_banner(0);
    diag(" using: ravlo-ocr [options] pnm_file_name  # use - for stdin\n"
         " options (see the ravlo-ocr manual page for more details):\n"
         " -h, --help\n"
         " -i name   - input image file (pnm,pgm,pbm,ppm,pcx,...)\n"
         " -o name   - output file  (redirection of stdout)\n"
         " -e name   - logging file (redirection of stderr)\n"
         " -x name   - progress output to fifo (see manual)\n"
         " -p name   - database path including final slash (default is ./db/)\n");
    diag(" -f fmt    - output format (ISO8859_1 TeX HTML XML UTF8 ASCII)\n"
         " -l num    - threshold grey level 0<160<=255 (0 = autodetect)\n"
         " -d num    - dust_size (remove small clusters, -1 = autodetect)\n"
         " -s num    - spacewidth/dots (0 = autodetect)\n"
         " -v num    - verbose (see manual page)\n"
         " -c string - list of chars (debugging, see manual)\n"
         " -C string - char filter (ex. hexdigits: 0-9A-Fx, only ASCII)\n"
         " -m num    - operation modes (bitpattern, see manual)\n");
    diag(" -a num    - value of certainty (in percent, 0..100, default=95)\n"
         " -u string - output this string for every unrecognized character\n");
    diag(" examples:\n"
         "\travlo-ocr -m 4 text1.pbm                # do layout analyzis\n"
         "\travlo-ocr -m 130 -p ./database/ text1.pbm  # extend database\n"
         "\tdjpeg -pnm -gray text.jpg | ravlo-ocr -  # use jpeg-file via pipe\n\n");
    diag(" manual page: man 1 ravlo-ocr\n");
    return OPTIONS_STOP;
}

void print_option_summary(const ocr_job* job) {
    const job_options& o = job->options;
    show_banner(0);
    diag("# compiled: " __DATE__ "\n");
    // The two strings may be null when their options were not given, and null is not a valid
    // argument for %s.
    diag("# options are: -l %d -s %d -v %d -c %s -m %d -d %d -n %d -a %d -C \"%s\"\n", o.cs, o.space_width, o.verbose,
         o.char_list ? o.char_list : "", o.mode, o.dust_size, o.only_numbers, o.certainty,
         o.char_filter ? o.char_filter : "");
    diag("# file: %s\n", job->input_name);
    diag("# using unicode\n");
}

namespace {

// Option letters; all but h take the next argument as their value.
constexpr const char* kOptionLetters = "ioexpfldsvcCmnauh";

}  // namespace

// Finds the input name without changing a job or opening files. It must step over option values
// just as parse_options does: in "-l 128 page.pbm" the 128 is skipped and page.pbm is returned.
// The last name wins, and "-" is the default.
const char* input_named(int argc, char** argv) {
    const char* input = "-";
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == 0) {
            input = a;
            continue;
        }
        // strchr also matches the terminating zero, so the test for a lone "-" has to come first.
        // An unknown letter or h consumes no value.
        if (!strchr(kOptionLetters, a[1]) || a[1] == 'h') continue;
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (a[1] == 'i') input = value;
    }
    return input;
}

// Applies the arguments from left to right, so a later one overrides an earlier one unless its
// values are combined. A help option returns at once, with the effects of the options before it
// already in place.
int parse_options(ocr_job* job, int argc, char** argv) {
    if (argc < 2) return show_banner(1);
    job_options& o = job->options;
    const char* progress_name = nullptr;  // opened once "-o" has chosen the text output
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "--help") == 0) return show_usage();
        if (a[0] != '-' || a[1] == 0) {
            job->input_name = a;
            continue;
        }
        const char letter = a[1];
        // The argument after an unknown letter is not skipped, so it is read next as an option or
        // input name of its own.
        if (!strchr(kOptionLetters, letter)) {
            diag("# unknown option use -h for help\n");
            continue;
        }
        if (letter == 'h') return show_usage();
        // Only the letter after the dash is examined; the value is the next argument, even if that
        // starts with a dash. The bound check keeps a final option from reading past argv.
        const char* value = i + 1 < argc ? argv[++i] : "";
        switch (letter) {
            case 'i': job->input_name = value; break;
            case 'o': open_text_output(job, value); break;
            case 'e': open_log(job, value); break;
            case 'x':
                progress_name = value;
                break;
            case 'p': o.database_path = value; break;
            case 'f': {
                // Stays -1 without an exact, case-sensitive match, and then the earlier format is
                // kept.
                int format = -1;
                for (int k = 0; k < 7; k++)
                    if (strcmp(value, kFormatNames[k]) == 0) format = k;
                if (format < 0) diag("Warning: unknown format (-f %s)\n", value);
                else o.output_format = format;
                break;
            }
            case 'l': o.cs = number_of(value); break;
            case 'd': o.dust_size = number_of(value); break;
            case 's': o.space_width = number_of(value); break;
            // Bits accumulate over repeated options, as for -m below: "-m 4 -m 2" gives mode 6,
            // while the other numeric options keep the last value.
            case 'v': o.verbose |= number_of(value); break;
            case 'c': o.char_list = value; break;
            case 'C': o.char_filter = value; break;
            case 'm': o.mode |= number_of(value); break;
            case 'n': o.only_numbers = number_of(value); break;
            case 'a': o.certainty = number_of(value); break;
            case 'u': o.unrecognized_marker = value; break;
        }
    }
    // Waiting until the loop ends lets -x stand before -o and still receive the final job->out. A
    // run that stops for help does not open the progress output.
    if (progress_name) progress_open(progress_name, job->out);
    return OPTIONS_OK;
}
