// Helpers of the recognizer tests: finding a box on an analysed page, giving it reference
// lines, and running one recognizer group on it the way classify_glyph does.
#pragma once

#include <cstdint>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/job.h"
#include "Ocr/recognize/ocr0.h"

namespace ocr0test {

// The first box whose frame holds (x, y), or null.
inline char_box* box_at(ocr_job* job, int x, int y) {
    for (list_node* n = job->boxes.start.next; n && n != &job->boxes.stop; n = n->next) {
        char_box* b = (char_box*)n->data;
        if (x >= b->x0 && x <= b->x1 && y >= b->y0 && y <= b->y1) return b;
    }
    return nullptr;
}

// Every box of the job, in list order.
inline std::vector<char_box*> all_boxes(ocr_job* job) {
    std::vector<char_box*> out;
    for (list_node* n = job->boxes.start.next; n && n != &job->boxes.stop; n = n->next) out.push_back((char_box*)n->data);
    return out;
}

inline void set_lines(char_box* b, int m1, int m2, int m3, int m4) {
    b->m1 = m1, b->m2 = m2, b->m3 = m3, b->m4 = m4;
}

// A copy of the box's frame out of its page, as whatletter cuts it (without foreign ink).
struct glyph_copy {
    std::vector<uint8_t> data;
    pixel_map map;
    explicit glyph_copy(const char_box* b) {
        const int dx = b->x1 - b->x0 + 1, dy = b->y1 - b->y0 + 1;
        data.resize((size_t)dx * dy);
        map.data = data.data();
        copybox(b->image, b->x0, b->y0, dx, dy, &map, dx * dy);
    }
};

// Runs one group on the box (without the punctuation tests and the rest of the chain).
inline int run_group(int (*group)(glyph_context*), char_box* b, int cs) {
    glyph_copy g(b);
    glyph_context ctx;
    if (make_glyph_context(nullptr, b, &g.map, cs, &ctx) < 0) return UNKNOWN;
    return group(&ctx);
}

}  // namespace ocr0test
