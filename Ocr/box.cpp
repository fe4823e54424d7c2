// Box records: creation, copies, merging and trimming.
#include "Ocr/box.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Ocr/diag.h"

// Creates, copies and frees box records, and keeps their outlines consistent when boxes are joined
// or trimmed. A box's outlines lie one after another in a single point array and frame_end marks
// where each stops, so removing points means moving those ends too. Merging thins points with
// reduce_vectors until both boxes fit one array, then builds the result in local arrays and copies
// it into the target. Trimming rebuilds the outlines the same way, against a frame the caller has
// already set.
char_box* box_create() { return new (std::nothrow) char_box; }

char_box* box_copy(const char_box* b) {
    char_box* copy = new (std::nothrow) char_box(*b);
    if (!copy) return nullptr;
    // The member-wise copy shares its string pointers with b; without duplicates box_free would
    // release the same string twice. The image stays shared, as boxes don't own it.
    for (int i = 0; i < kCandidateSlots; i++)
        if (b->alt_strings[i]) copy->alt_strings[i] = strdup(b->alt_strings[i]);
    return copy;
}

void box_free(char_box* b) {
    if (!b) return;
    for (int i = 0; i < kCandidateSlots; i++) free(b->alt_strings[i]);
    delete b;
}

void box_free_datum(void* b) { box_free((char_box*)b); }

// Removes the outline point whose loss changes the shape least.
int reduce_vectors(char_box* b) {
    const int total = total_points(b);
    // Point 0 is no candidate for removal, so 0 means nothing was removed, and merge_boxes leaves
    // its loop on it.
    if (total < 3) return 0;
    int best = -1;
    double best_score = 0;
    for (int i = 1; i <= total - 2; i++) {
        const double ax = b->outline[i][0] - b->outline[i - 1][0], ay = b->outline[i][1] - b->outline[i - 1][1];
        const double bx = b->outline[i + 1][0] - b->outline[i][0], by = b->outline[i + 1][1] - b->outline[i][1];
        const double g = ax * bx + ay * by, la = ax * ax + ay * ay, lb = bx * bx + by * by;
        double score = 0;  // a repeated point costs nothing
        if (la * lb > 0) {
            // The quotient is the signed squared cosine of the turn, so h runs from 0 for straight
            // on to 2 for a reversal. Steps (3,0) and (2,0) score 0; steps (3,0) and (0,2) give h
            // = 1 and score 9 * 4 = 36.
            const double h = fabs(g * fabs(g) / (la * lb) - 1);
            score = h * h * h * h * la * lb;
        }
        if (best < 0 || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    for (int i = best; i < total - 1; i++) {
        b->outline[i][0] = b->outline[i + 1][0];
        b->outline[i][1] = b->outline[i + 1][1];
    }
    // Ends are exclusive, so an outline stopping right before the removed point keeps its end:
    // with best = 4, ends 4 and 9 become 4 and 8.
    for (int k = 0; k < b->num_frames; k++)
        if (b->frame_end[k] > best) b->frame_end[k]--;
    return best;
}

static bool frames_overlap(const char_box* a, const char_box* b) {
    return a->x0 <= b->x1 && b->x0 <= a->x1 && a->y0 <= b->y1 && b->y0 <= a->y1;
}

static long frame_area_of(const char_box* b) { return (long)(b->x1 - b->x0 + 1) * (b->y1 - b->y0 + 1); }

// Returns 1 only for a null box. The other box is neither freed nor unlinked here, yet its dots
// and points may change.
int merge_boxes(char_box* target, char_box* other) {
    if (!target || !other) return 1;
    const bool other_is_base = frame_area_of(other) > frame_area_of(target);
    char_box* base = other_is_base ? other : target;
    char_box* added = other_is_base ? target : other;
    if (!frames_overlap(target, other)) {
        target->num_boxes += other->num_boxes;
        // Target counts as a dot if it starts above other and ends within its top quarter: for
        // rows 10 to 30 the bound is 60 / 4 = 15, so target must end by row 14. This needs both
        // frames as they were before joining.
        if (4 * target->y1 < other->y1 + 3 * other->y0 && target->y0 < other->y0) other->dots++;
    } else {
        target->num_boxes = target->num_boxes > other->num_boxes ? target->num_boxes : other->num_boxes;
        target->num_subboxes = base->num_subboxes;
    }
    target->dots += other->dots;
    if (other->x0 < target->x0) target->x0 = other->x0;
    if (other->x1 > target->x1) target->x1 = other->x1;
    if (other->y0 < target->y0) target->y0 = other->y0;
    if (other->y1 > target->y1) target->y1 = other->y1;
    while (total_points(target) + total_points(other) > kMaxFramePoints) {
        if (!reduce_vectors(total_points(target) >= total_points(other) ? target : other)) break;
    }
    // Build the joined outlines apart, since target may be either source.
    int points[kMaxFramePoints][2], area[kMaxFrames], perimeter[kMaxFrames], end[kMaxFrames];
    int frames = 0, used = 0;
    // The larger box goes first, so if kMaxFrames runs out it is the smaller one that loses
    // outlines.
    const char_box* sources[2] = {base, added};
    for (const char_box* s : sources) {
        for (int k = 0; k < s->num_frames; k++) {
            if (frames >= kMaxFrames) {
                if (diag_verbose()) diag("\nDBG merge_boxes MaxNumFrames reached");
                goto done;
            }
            for (int i = frame_start(s, k); i < s->frame_end[k] && used < kMaxFramePoints; i++) {
                points[used][0] = s->outline[i][0];
                points[used][1] = s->outline[i][1];
                used++;
            }
            area[frames] = s->frame_area[k];
            perimeter[frames] = s->frame_perimeter[k];
            end[frames] = used;
            frames++;
        }
    }
done:
    target->num_frames = frames;
    memcpy(target->outline, points, sizeof(int) * 2 * used);
    memcpy(target->frame_area, area, sizeof(int) * frames);
    memcpy(target->frame_perimeter, perimeter, sizeof(int) * frames);
    memcpy(target->frame_end, end, sizeof(int) * frames);
    return 0;
}

// After the caller shrank the frame: drops outlines that lie wholly outside it and clamps
// the point where an outline leaves the frame, deleting the outside points after it.
int cut_box(char_box* b) {
    if (diag_verbose()) diag("\n cut box x= %3d %3d", b->x0, b->y0);
    auto inside = [b](int i) {
        return b->outline[i][0] >= b->x0 && b->outline[i][0] <= b->x1 && b->outline[i][1] >= b->y0 &&
               b->outline[i][1] <= b->y1;
    };
    int points[kMaxFramePoints][2], area[kMaxFrames], perimeter[kMaxFrames], end[kMaxFrames];
    int frames = 0, used = 0;
    for (int k = 0; k < b->num_frames; k++) {
        const int first = frame_start(b, k), last = b->frame_end[k];
        bool any_inside = false;
        for (int i = first; i < last; i++) any_inside = any_inside || inside(i);
        if (!any_inside) continue;
        bool previous_inside = false;
        for (int i = first; i < last; i++) {
            const bool in = inside(i);
            // Keeps each inside point and the first outside one after it, pulled onto the frame
            // edge: with x1 = 10 and all rows inside, columns 8, 12, 14, 9 become 8, 10, 9. At
            // most one point is written per point read, so the local array can't overflow.
            if (in || previous_inside) {
                int x = b->outline[i][0], y = b->outline[i][1];
                x = x < b->x0 ? b->x0 : x > b->x1 ? b->x1 : x;
                y = y < b->y0 ? b->y0 : y > b->y1 ? b->y1 : y;
                points[used][0] = x;
                points[used][1] = y;
                used++;
            }
            previous_inside = in;
        }
        area[frames] = b->frame_area[k];
        perimeter[frames] = b->frame_perimeter[k];
        end[frames] = used;
        frames++;
    }
    b->num_frames = frames;
    memcpy(b->outline, points, sizeof(int) * 2 * used);
    memcpy(b->frame_area, area, sizeof(int) * frames);
    memcpy(b->frame_perimeter, perimeter, sizeof(int) * frames);
    memcpy(b->frame_end, end, sizeof(int) * frames);
    return 0;
}
