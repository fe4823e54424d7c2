// The recognition pass: every box not yet known well enough goes through the built-in
// recognizers (and the pattern database when it is in use).
#include "Ocr/recognize/recognition.h"

#include "Ocr/database/database.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/recognize/ocr0.h"
#include "Ocr/output/output.h"
#include "Ocr/progress.h"

namespace {

// A box counts as settled only when it holds a character, has at least one alternative, and its
// first alternative weighs at least certainty: with certainty 95, a weight of 95 passes and 94
// does not. num_ac is tested before alt_weights[0], so the weight of an empty list never decides.
bool needs_recognition(const char_box* b, int certainty) {
    return b->c == UNKNOWN || b->num_ac == 0 || b->alt_weights[0] < certainty;
}

}  // namespace

int char_recognition(ocr_job* job, int mode) {
    pixel_map* page = &job->page;
    const int verbose = job->options.verbose, certainty = job->options.certainty, cs = job->options.cs;
    (void)page;
    if (verbose) {
        int unknown = 0, pictures = 0;
        for_each_data(&job->boxes, char_box, b) {
            if (b->c == UNKNOWN) unknown++;
            if (b->c == PICTURE) pictures++;
        }
        diag("# char recognition");
        diag(" unknown= %d picts= %d boxes= %d\n# ", unknown, pictures, job->boxes.n);
    }
    if (job->boxes.n == 0) return 0;
    progress_counter* pc = progress_counter_new("char_recognition", job->boxes.n);
    int handled = 0, unidentified = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == PICTURE) continue;
        // Starts from what the box already holds, so a box that passes both tests below is tallied
        // by its present character.
        int code = b->c;
        if (!(mode & MODE_NO_BUILTIN) && needs_recognition(b, certainty)) code = whatletter(job, b, cs);
        // Asked again rather than remembered from the line above: a box that has reached the
        // certainty by now is not looked up in the database.
        if ((mode & MODE_DATABASE) && needs_recognition(b, certainty)) code = ocr_db(job, b);
        if (verbose & 8) {
            diag("\n# code= %04lx %c", (unsigned long)code, code < 255 ? code : '_');
            dump_box(job, b);
        }
        progress_step(handled, pc);
        handled++;
        if (code == UNKNOWN) unidentified++;
    }
    progress_counter_free(pc);
    if (verbose) diag(" %d of %d chars unidentified\n", unidentified, handled);
    return 0;
}
