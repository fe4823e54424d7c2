// Removal stages: dust specks, pictures and frames, and the fine dust left after line detection.
#include <cstdlib>

#include "Ocr/clean/clean.h"
#include "Ocr/diag.h"
#include "Ocr/progress.h"

namespace {

// Cleans the box list of things that are not characters, in stages that lean on each other's
// counters. Dust removal comes first and keeps numC, sumX and sumY in step with the list, because
// the picture search divides by them to get the average size. Boxes far above that size are marked
// as pictures, and a later stage deletes or merges the marked ones. The last stage reads the line
// rows in m4, so it needs line detection to have run.
constexpr int kDustHistogram = 220;  // areas counted for the automatic dust size

// Unlinks the box before releasing it and leaves numC and the sums alone, so a caller that needs
// them exact must adjust them itself, reading the box's size first.
void free_box(ocr_job* job, char_box* b) {
    list_remove(&job->boxes, b);
    box_free(b);
}

int width_of(const char_box* b) {
    return b->x1 - b->x0 + 1;
}
int height_of(const char_box* b) {
    return b->y1 - b->y0 + 1;
}

// Covers the full rectangle with both edges included, not just the pixels of the speck.
void paint_light(pixel_map* p, const char_box* b) {
    for (int y = b->y0; y <= b->y1; y++)
        for (int x = b->x0; x <= b->x1; x++) put_pixel_bits(p, x, y, 0, kOutsideGrey);
}

// Picks the dust size from the area histogram: the first size whose count stops falling off
// like random specks do, at most the size from the mean character.
int auto_dust_size(const int* c, int n, int dust_size, bool verbose) {
    // Size 0 is never tested, and the size that stops the loop is kept as a character, hence the i
    // - 1 at the end. With n 50, a limit of 8 and counts 40, 10, 3, 4, 9 for sizes 1 to 5, size 2
    // stops the loop because 4 + 9 reaches 10 + 3, and the result is 1.
    int i = 1;
    for (;; i++) {
        // Keeps the reads up to c[i + 3] inside the histogram; a search that gets this far returns
        // 216.
        if (i + 4 >= kDustHistogram) {
            i++;
            break;
        }
        if (verbose) diag("\n# dust size histogram %3d %5d", i, c[i]);
        // A size at least as frequent as the n tall boxes counts as dust whatever the other tests
        // say, even beyond the limit.
        if (c[i] < n && (i >= dust_size || c[i] == 0 || c[i + 2] + c[i + 3] >= c[i] + c[i + 1] ||
                         (1024 * c[i] < c[i - 1] && 2 * c[i + 1] >= c[i]))) {
            if (verbose) diag(" break");
            break;
        }
    }
    if (verbose)
        for (int j = i + 1, lines = 0; j < kDustHistogram && lines < 20; j++)
            if (c[j] != c[j - 1]) {
                diag("\n# dust size histogram %3d %5d", j, c[j]);
                lines++;
            }
    return i - 1;
}

}  // namespace

int remove_dust(ocr_job* job) {
    job_options& o = job->options;
    const bool verbose = o.verbose != 0;
    pixel_map* p = &job->page;
    int histogram[kDustHistogram] = {};
    int n = 0;
    long sum_h = 0, sum_w = 0;
    for_each_data(&job->boxes, char_box, b) {
        // A negative area marks a hole, which would distort both the mean size and the histogram.
        if (b->num_frames < 1 || b->frame_area[0] < 0) continue;
        // Boxes of up to three rows are left out of the mean, so that specks don't drag down the
        // size they are judged by.
        if (height_of(b) > 3) {
            n++;
            sum_h += height_of(b);
            sum_w += width_of(b);
        }
        if (b->frame_area[0] < kDustHistogram) histogram[b->frame_area[0]]++;
    }
    const int numC_before = job->numC;
    // A negative setting asks for automatic detection and is overwritten in the job's options. If
    // no box is tall enough it stays negative, and the removal below then deletes nothing, since
    // no absolute area is that small.
    if (o.dust_size < 0 && n > 0) {
        const int my = (int)(sum_h / n), mx = (int)(sum_w / n);
        // About one thirty-second of the mean box area, rounded: 20 by 30 gives (600 + 16) / 32 =
        // 19. This is the limit handed to the histogram search.
        o.dust_size = my < 10 ? 1 : (my * mx + 16) / 32;
        if (verbose) {
            diag("# remove.c remove_dust(): ");
            diag("\n# dust size detection, vol num obj=%d maxDust=%d mpixel= %3d mxy= %2d %2d", n,
                 o.dust_size, my * mx, mx, my);
        }
        o.dust_size = auto_dust_size(histogram, n, o.dust_size, verbose);
        if (verbose)
            diag("\n# auto dust size = %d nC= %3d .. %3d avD= %2d %2d .. %2d %2d\n", o.dust_size, numC_before,
                 n, job->numC ? (job->sumX + job->numC / 2) / job->numC : 0,
                 job->numC ? (job->sumY + job->numC / 2) / job->numC : 0, mx, my);
    }
    if (o.dust_size != 0) {
        if (verbose) {
            const long long pixels = p->width > 0 && p->height > 0 ? (long long)p->width * p->height : 1;
            const long long c1 = histogram[1];
            diag("# remove dust of size %2d", o.dust_size);
            diag(" histo=%d,%d(?=%lld),%d(?=%lld),...\n# ...", histogram[1], histogram[2], c1 * c1 / pixels,
                 histogram[3], c1 * c1 * c1 / pixels / pixels);
        }
        int removed = 0;
        for_each_data(&job->boxes, char_box, b) {
            // The absolute value lets small holes go as well as small specks.
            if (b->num_frames < 1 || abs(b->frame_area[0]) > o.dust_size) continue;
            job->numC--;
            job->sumX -= width_of(b);
            job->sumY -= height_of(b);
            // A hole's frame holds the ink around it: painting it would cut into its glyph.
            if (b->frame_area[0] >= 0) paint_light(p, b);
            free_box(job, b);
            removed++;
        }
        if (verbose) diag(" %3d cluster removed, nC= %3d\n", removed, job->numC);
    }
    // Light specks inside big glyphs: a light pixel walled in by ink on four sides.
    const int cs = o.cs;
    // Filling can't spread: a filled pixel already had ink on all four sides, so a gap of two
    // light pixels stays open. The loops leave out the box's edge, which keeps every neighbour
    // they read inside the box.
    int specks = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->num_frames < 1 || b->frame_area[0] < 0 || b->x1 - b->x0 <= 16 || b->y1 - b->y0 <= 30) continue;
        for (int y = b->y0 + 1; y < b->y1; y++)
            for (int x = b->x0 + 1; x < b->x1; x++) {
                if (pixel_at(p, x, y) < cs) continue;
                if (pixel_at(p, x - 1, y) < cs && pixel_at(p, x + 1, y) < cs && pixel_at(p, x, y - 1) < cs &&
                    pixel_at(p, x, y + 1) < cs) {
                    put_pixel_bits(p, x, y, 0, 0);
                    specks++;
                }
            }
    }
    if (verbose) diag("# ... %3d white pixels removed, cs=%d nC= %3d\n", specks, cs, job->numC);
    return 0;
}

int find_pictures(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    if (job->numC == 0) {
        if (verbose) diag("# detect.c L%d Warning: numC=0\n", __LINE__);
        return -1;
    }
    // Rounded to the nearest whole number: a sum of 205 over 10 boxes gives 21. With numC 0 the
    // function has already returned and the averages keep their old values.
    job->avX = (job->sumX + job->numC / 2) / job->numC;
    job->avY = (job->sumY + job->numC / 2) / job->numC;
    if (verbose) diag("# detect.c L%d pictures, frames, mXmY= %d %d ... ", __LINE__, job->avX, job->avY);
    int found = 0;
    for_each_data(&job->boxes, char_box, big) {
        if (big->c == PICTURE) continue;
        // One dimension is enough, so a long thin rule qualifies as well as a large block.
        if (width_of(big) <= 4 * job->avX && height_of(big) <= 4 * job->avY) continue;
        // A big box among more than four boxes of its height and level is a line of big text.
        const int d = big->y1 - big->y0, reach = (d + 1) / 2;
        // The box counts itself, so four similar neighbours save it. For y1 - y0 of 100 they need
        // a value from 50 to 200, with top and bottom within 50 rows. Boxes already marked as
        // pictures don't count.
        int alike = 0;
        for_each_data(&job->boxes, char_box, other) {
            if (other->c == PICTURE) continue;
            const int e = other->y1 - other->y0;
            if (2 * d >= e && 2 * e >= d && abs(other->y0 - big->y0) <= reach &&
                abs(other->y1 - big->y1) <= reach)
                alike++;
        }
        if (alike > 4) continue;
        big->c = PICTURE;
        found++;
    }
    if (verbose) diag(" %d - boxes %d\n", found, job->numC - found);
    // The averages above were taken while the newly marked boxes still passed for characters.
    update_averages(job);
    return 0;
}

namespace {

void picture_status(ocr_job* job, const char* tail) {
    int pictures = 0, other = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == PICTURE)
            pictures++;
        else
            other++;
    }
    diag(" status: pictures= %d  other= %d  nC= %d\n%s", pictures, other, job->numC, tail);
}

// From half to double the average each way: with averages 20 and 30, widths 10 to 40 and heights
// 15 to 60.
bool character_sized(const ocr_job* job, const char_box* b) {
    const int w = width_of(b), h = height_of(b);
    return 2 * w >= job->avX && w <= 2 * job->avX && 2 * h >= job->avY && h <= 2 * job->avY;
}

bool dark_corner(const pixel_map* p, int x, int y, int cs) {
    return pixel_at(p, x, y) < cs;
}

}  // namespace

int remove_pictures(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    const int cs = job->options.cs;
    if (verbose) {
        diag("# Ocr/remove remove pictures\n# ...");
        picture_status(job, "# ...");
    }
    if (job->numC >= 9) {
        int deleted = 0;
        for_each_data(&job->boxes, char_box, pic) {
            if (pic->c != PICTURE || pic->num_ac > 0 || !pic->image) continue;
            // Only a picture over half the page both ways can be a table frame; if more than eight
            // other boxes touch it, the frame goes and its contents stay.
            if (2 * width_of(pic) <= pic->image->width || 2 * height_of(pic) <= pic->image->height) continue;
            int touching = 0;
            for_each_data(&job->boxes, char_box, other) if (other != pic && boxes_touch(other, pic))
                touching++;
            if (touching <= 8) continue;
            free_box(job, pic);
            deleted++;
        }
        if (verbose) diag(" deleted= %d pictures (table frames)\n# ...", deleted);
    }
    if (job->numC >= 2) {
        int deleted = 0;
        for_each_data(&job->boxes, char_box, pic) {
            if (pic->c != PICTURE || !pic->image) continue;
            const pixel_map* p = pic->image;
            if (2 * width_of(pic) > p->width && 2 * height_of(pic) > p->height) continue;
            // Typical of a dark scan margin: a strip down the left side meets the top, left and
            // bottom borders, which makes three, and has ink in its corners.
            const int borders =
                (pic->y0 == 0) + (pic->x1 == p->width - 1) + (pic->x0 == 0) + (pic->y1 == p->height - 1);
            const int corners = dark_corner(p, pic->x0, pic->y0, cs) + dark_corner(p, pic->x1, pic->y0, cs) +
                                dark_corner(p, pic->x0, pic->y1, cs) + dark_corner(p, pic->x1, pic->y1, cs);
            if (borders <= 2 || corners <= 2) continue;
            free_box(job, pic);
            deleted++;
        }
        if (verbose) diag(" deleted= %d pictures (on border)\n# ...", deleted);
    }
    int nested = 0;
    // A merge enlarges r, which may then reach pictures it missed before, so passes repeat until
    // one changes nothing. Each change frees a box, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for_each_data(&job->boxes, char_box, r) {
            if (r->c != PICTURE || r->num_ac > 0) continue;
            for_each_data(&job->boxes, char_box, s) {
                if (s == r || s->c != PICTURE || s->num_ac > 0) continue;
                if (!boxes_touch(s, r) && !boxes_touch(r, s)) continue;
                // A picture of character size that merely touches r is kept, as it may be a
                // letter; one lying within r is absorbed.
                if (character_sized(job, s) && !box_within(s, r)) continue;
                if (s->x0 < r->x0) r->x0 = s->x0;
                if (s->x1 > r->x1) r->x1 = s->x1;
                if (s->y0 < r->y0) r->y0 = s->y0;
                if (s->y1 > r->y1) r->y1 = s->y1;
                free_box(job, s);
                nested++;
                changed = true;
            }
        }
    }
    if (verbose) {
        diag(" deleted= %d nested pictures\n# ...", nested);
        for_each_data(&job->boxes, char_box, b) if (b->c == PICTURE)
            diag(" found picture at %4d %4d size %4d %4d\n# ...", b->x0, b->y0, width_of(b), height_of(b));
        picture_status(job, "");
    }
    return 0;
}

int remove_dust2(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    if (verbose) diag("# detect dust (avX,nC), ... ");
    int far_out = 0, specks = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (job->numC <= 1) break;
        if (b->c != UNKNOWN || b->m4 != 0 || !b->image) continue;
        const int page_h = b->image->height;
        // Tests for 1.5 times the mean height without dividing: with 100 boxes and a height sum of
        // 2000, boxes of 30 rows or more stay.
        if (2L * job->numC * height_of(b) >= 3L * job->sumY) continue;
        // Only boxes wholly in the top or bottom quarter of the page are candidates.
        if (!(4 * b->y1 < page_h || 4 * b->y0 > 3 * page_h)) continue;
        free_box(job, b);
        job->numC--;
        far_out++;
    }
    progress_counter* pc = progress_counter_new("remove_dust2", job->boxes.n);
    int done = 0;
    for_each_data(&job->boxes, char_box, b) {
        progress_step(done++, pc);
        if (b->c == PICTURE || b->x1 - b->x0 > 1 || b->y1 - b->y0 > 1) continue;
        bool near = false;
        for_each_data(&job->boxes, char_box, o) {
            // Other tiny boxes can't vouch for a speck, or a cloud of dust would protect itself.
            if (o == b || (o->x1 - o->x0 + 1 < 3 && o->y1 - o->y0 + 1 <= 2)) continue;
            // Near means within 1.5 times the other box's width and height of its centre, so dots
            // and accents beside a letter survive. For columns 100 to 119 the centre is 109 and
            // the distance must be under 30.
            if (2 * abs((o->x0 + o->x1) / 2 - b->x0) < 3 * (o->x1 - o->x0) + 3 &&
                2 * abs((o->y0 + o->y1) / 2 - b->y0) < 3 * height_of(o)) {
                near = true;
                break;
            }
        }
        if (near) continue;
        free_box(job, b);
        specks++;
    }
    progress_counter_free(pc);
    if (verbose) diag(" %3d + %3d boxes deleted, nC= %d ?\n", far_out, specks, job->numC);
    return 0;
}
