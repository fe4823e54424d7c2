// The add-on of an EAN/UPC symbol whose own bars did not make a row of bars: a blur can merge
// its one-module bars into fewer than six boxes. The boxes right of the symbol, within the
// add-on's reach and as tall as bars, are read together as one add-on.
#include <cstdlib>
#include <cstring>

#include "Ocr/barcode/barcode.h"
#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

bool has_element(const char_box* b, const char* type) {
    return b->num_ac > 0 && b->alt_strings[0] && strncmp(b->alt_strings[0], type, strlen(type)) == 0;
}

bool is_unclassified(const char_box* b) { return b->c == UNKNOWN || b->c == PICTURE; }

// The reach of an add-on right of the symbol: its gap (7 to 12 modules) and its 47 modules at
// most, over the symbol's rows and a quarter of its height below them.
struct addon_area {
    int x0, x1, y0, y1, min_height;
    bool holds(const char_box* b) const {
        return b->x0 >= x0 && b->x1 <= x1 && b->y0 >= y0 && b->y1 <= y1 && b->y1 - b->y0 + 1 >= min_height;
    }
};

addon_area area_right_of(const char_box* upc) {
    const int w = upc->x1 - upc->x0 + 1, h = upc->y1 - upc->y0 + 1;
    const int module = w / 95 > 0 ? w / 95 : 1;
    return {upc->x1 + 1, upc->x1 + 62 * module, upc->y0, upc->y1 + h / 4, h / 3};
}

// Reads the add-on right of one symbol; true when one was found and put into the boxes.
bool read_addon(ocr_job* job, const char_box* upc) {
    const addon_area a = area_right_of(upc);
    for_each_data(&job->boxes, char_box, b) if (b != upc && has_element(b, "<barcode type=\"UPC_addon\"") &&
                                                b->x0 > upc->x1 && b->x0 <= a.x1) return false;
    char_box frame;
    int parts = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b == upc || !is_unclassified(b) || !a.holds(b)) continue;
        if (parts++ == 0) frame.x0 = b->x0, frame.x1 = b->x1, frame.y0 = b->y0, frame.y1 = b->y1;
        if (b->x0 < frame.x0) frame.x0 = b->x0;
        if (b->x1 > frame.x1) frame.x1 = b->x1;
        if (b->y0 < frame.y0) frame.y0 = b->y0;
        if (b->y1 > frame.y1) frame.y1 = b->y1;
    }
    if (parts == 0) return false;
    frame.image = &job->page;
    char* text = decode_barcode(&frame, job->options.cs);
    const bool found = text && strncmp(text, "<barcode type=\"UPC_addon\"", 25) == 0;
    if (job->options.verbose) diag("\n# ... add-on search at %3d %3d: %s", frame.x0, frame.y0, found ? text : "none");
    if (found) {
        char_box* keep = nullptr;
        for_each_data(&job->boxes, char_box, b) {
            if (b == upc || !is_unclassified(b) || !a.holds(b)) continue;
            if (!keep) {
                keep = b;
                continue;
            }
            list_remove(&job->boxes, b);
            box_free(b);
        }
        keep->x0 = frame.x0, keep->x1 = frame.x1, keep->y0 = frame.y0, keep->y1 = frame.y1;
        keep->c = PICTURE;
        clear_candidates(keep);
        setas(job, keep, text, 99);
    }
    free(text);
    return found;
}

}  // namespace

int find_missing_addons(ocr_job* job) {
    int found = 0;
    for_each_data(&job->boxes, char_box, b) if (has_element(b, "<barcode type=\"UPC\"")) found += read_addon(job, b);
    return found;
}
