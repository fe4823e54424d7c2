// The job record and the engine entry: options, the page loop and the text output.
#include "Ocr/job.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Ocr/box.h"
#include "Ocr/database/database.h"
#include "Ocr/diag.h"
#include "Ocr/input/pnm.h"
#include "Ocr/progress.h"

// Carries a job from option setup through page recognition to text output and cleanup. The command
// entries loop over pages: set up, read, recognise, write, release, for as long as the reader
// reports more. The in-memory entry copies one picture into the same job record, runs the same
// recognition and appends the lines to a string. The pattern database is loaded once and outlives
// the pages, while boxes, text lines and pixels belong to one page. job_setup must come first,
// since the later steps clear the lists it prepares.
void job_setup(ocr_job* job) {
    job->input_name = "-";
    job->options = job_options();
    job->out = stdout;
    job->out_owned = false;
    list_setup(&job->pattern_db);
    list_setup(&job->boxes);
    list_setup(&job->text_lines);
    job->lines.entries = 0;
    job->lines.dx = 1024;
    job->lines.dy = 0;
    job->pages_done = 0;
}

// Overwrites the pixel pointers without freeing them, so the previous page must already have gone
// through job_release_page.
void job_setup_page(ocr_job* job) {
    job->page = pixel_map();
    list_clear_all(&job->boxes, box_free_datum);
    list_clear_all(&job->text_lines, free);
    job->sumX = job->sumY = job->numC = 0;
    job->sheared_rows.clear();
    job->lines.entries = 0;
    job->lines.dy = 0;
    job->nrun = 0;
    job->debug_page = pixel_map();
    job->avX = 5;
    job->avY = 8;
}

void job_release_page(ocr_job* job) {
    // Both records may share one buffer; dropping the second pointer keeps it from being freed
    // twice.
    if (job->debug_page.data == job->page.data) job->debug_page.data = nullptr;
    list_clear_all(&job->boxes, box_free_datum);
    free(job->page.data);
    free(job->debug_page.data);
    // Fresh records let job_release run this again after the page loop without freeing the same
    // pixels twice.
    job->page = pixel_map();
    job->debug_page = pixel_map();
}

// Frees what the call still holds and gives the host its streams back untouched.
void job_release(ocr_job* job) {
    job_release_page(job);
    list_clear_all(&job->text_lines, free);
    list_clear_all(&job->pattern_db, free_pattern);
    progress_close();
    pnm_stream_reset();
    if (job->out_owned) fclose(job->out);
    else if (job->out) fflush(job->out);
    job->out = nullptr;
    job->out_owned = false;
    if (job->log) {
        // Diagnostics are detached from the log before it closes, so that no later message goes to
        // a closed stream.
        set_diag_stream(nullptr);
        fclose(job->log);
        job->log = nullptr;
    }
}

int read_page(ocr_job* job) {
    if (job->reader && job->reader->read) {
        const int r = job->reader->read(job->reader->context, job->input_name, &job->page, job->options.verbose);
        // Any other answer is final, errors included: a failed host read does not fall back to the
        // readers below.
        if (r != READ_OWN_READERS) return r;
    }
    if (strstr(job->input_name, ".pcx")) {
        int r = read_pcx(job->input_name, &job->page, job->options.verbose);
        return r < 0 ? r : 0;
    }
    return read_pnm(job->input_name, &job->page, job->options.verbose);
}

// One finished line as it is written out: HTML ends it with a break, every format but XML
// with a new line.
static std::string line_as_written(const ocr_job* job, const char* text) {
    std::string line = text;
    if (job->options.output_format == FMT_HTML) line += "<br />";
    if (job->options.output_format != FMT_XML) line += '\n';
    return line;
}

// A failed write does not stop the loop, and the list is emptied either way; the caller learns of
// the failure only from the -1.
int write_text_lines(ocr_job* job) {
    FILE* out = job->out;
    bool ok = true;
    for_each_data(&job->text_lines, char, text) {
        if (fputs(line_as_written(job, text).c_str(), out) < 0) ok = false;
        if (fflush(out) != 0) ok = false;
    }
    list_clear_all(&job->text_lines, free);
    if (!ok) diag("write error on the text output\n");
    return ok ? 0 : -1;
}

int ocr_recognize(const grey_picture& picture, const job_options& options, std::string* text) {
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.stride < picture.width) return -1;
    // Widened before multiplying: 70000 x 70000 is 4.9 billion, which would overflow a 32-bit int.
    if ((long long)picture.width * picture.height > ocr_max_page_bytes) {
        diag("picture too large (%dx%d)\n", picture.width, picture.height);
        return -1;
    }
    ocr_job* job = new (std::nothrow) ocr_job;
    if (!job) return -1;
    job_setup(job);
    job->options = options;
    const int outer_verbose = set_diag_verbose(options.verbose);  // a caller's job gets its own back
    // With no output stream, job_release neither flushes nor closes the caller's standard output.
    job->out = nullptr;
    job_setup_page(job);
    // Holds the failure code in advance: -2 for a failed database load, otherwise -1, which stands
    // if the allocation below fails.
    int r = (job->options.mode & MODE_DATABASE) && load_db(job) < 0 ? -2 : -1;
    job->page.data = r == -2 ? nullptr : (uint8_t*)malloc((size_t)picture.width * picture.height);
    if (job->page.data) {
        job->page.width = picture.width;
        job->page.height = picture.height;
        job->page.bpp = 1;
        // Copying by rows drops the padding: with width 100 and stride 104, row 2 moves from
        // offset 208 to 200.
        for (int y = 0; y < picture.height; y++)
            memcpy(job->page.data + (size_t)y * picture.width, picture.pixels + (size_t)y * picture.stride,
                   (size_t)picture.width);
        r = pgm2asc_main(job);
        if (r >= 0)
            for_each_data(&job->text_lines, char, line) text->append(line_as_written(job, line));
    }
    job_release(job);
    set_diag_verbose(outer_verbose);
    delete job;
    return r < 0 ? r : 0;
}

int ocr_main(int argc, char** argv) { return ocr_main_with_reader(argc, argv, nullptr); }

int ocr_main_with_reader(int argc, char** argv, const page_reader* reader) {
    ocr_job* job = new (std::nothrow) ocr_job;
    if (!job) {
        diag("malloc failed!\n");
        return -1;
    }
    job_setup(job);
    job->reader = reader;
    int r = 0;
    const int options = parse_options(job, argc, argv);
    const int outer_verbose = set_diag_verbose(job->options.verbose);
    if (options != OPTIONS_OK) {
        r = options == OPTIONS_STOP ? 0 : -1;
    } else {
        // A database whose list names an unreadable picture ends the run; a missing one does not.
        if ((job->options.mode & MODE_DATABASE) && load_db(job) < 0) r = -1;
        while (r >= 0) {
            job_setup_page(job);
            if (job->options.verbose) print_option_summary(job);
            r = read_page(job);
            if (r < 0) break;
            // Kept apart from r, which still has to tell whether another page follows.
            int page = pgm2asc_main(job);
            // Runs even when recognition failed, so lines finished before the error are still
            // written; the recognition error then takes precedence over a write error.
            int written = write_text_lines(job);
            job_release_page(job);
            if (page < 0 || written < 0) {
                r = page < 0 ? page : written;
                break;
            }
            if (r != READ_MORE) break;
        }
    }
    job_release(job);
    set_diag_verbose(outer_verbose);
    delete job;
    return r < 0 ? r : 0;
}
