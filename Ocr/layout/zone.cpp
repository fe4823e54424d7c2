// Layout analysis: cuts the page along wide empty columns and rows into text blocks.
#include <algorithm>
#include <climits>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/layout/detect.h"

namespace {

// Splits a region into text blocks by recursive cuts and hands the final blocks to detect_lines1.
// The function zone shrinks its window to the boxes inside, then cuts along a wide empty stripe or
// the edge of a picture and calls itself for both parts; columns cuts between left and right
// alone, and only where both sides look like columns of text. Both rely on widest_gap for the
// stripes and filter the job's shared box list by window. Left goes before right and top before
// bottom, which sets the order in which lines are found, and a negative result from the first part
// skips the second.
struct gap {
    int size = 0;
    int middle = 0;
    bool found = false;
};

// For every box S: the empty run after S up to the nearest box C that reaches further
// (C.end > S.end), i.e. min(C.start) - 1 - S.end; the largest such run is kept.
gap widest_gap(std::vector<std::pair<int, int>> spans /* start, end */) {
    gap best;
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // min_start[i] is the smallest start from position i on. As the spans are sorted by end, these
    // are the ones reaching at least as far; INT_MAX at the end means none.
    std::vector<int> min_start(spans.size() + 1, INT_MAX);
    for (size_t i = spans.size(); i-- > 0;) min_start[i] = std::min(min_start[i + 1], spans[i].first);
    for (size_t i = 0; i < spans.size(); i++) {
        const int end = spans[i].second;
        // Skips spans with the same end, which do not reach further. For (0,10), (5,10), (20,30)
        // the run after 10 has size 20-1-10=9 and its middle at 15.
        const size_t after = std::upper_bound(spans.begin(), spans.end(), end,
                                              [](int v, const auto& s) { return v < s.second; }) - spans.begin();
        if (min_start[after] == INT_MAX) continue;
        // Overlapping spans make this zero or negative and can still set found, so callers have to
        // test the size as well.
        const int size = min_start[after] - 1 - end;
        if (!best.found || size > best.size) {
            best.size = size;
            best.middle = (end + 1 + min_start[after] - 1) / 2;
            best.found = true;
        }
    }
    return best;
}

}  // namespace

int columns(ocr_job* job, int x0, int y0, int dx, int dy, int depth) {
    std::vector<std::pair<int, int>> spans;
    int top = INT_MAX, bottom = INT_MIN;
    long sum_w = 0, sum_h = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == PICTURE || b->x0 < x0 || b->x1 >= x0 + dx || b->y0 < y0 || b->y1 >= y0 + dy) continue;
        // Specks are ignored, so that dirt between two columns does not close the gap.
        if (b->y1 - b->y0 + 1 <= 4) continue;
        spans.push_back({b->x0, b->x1});
        sum_w += b->x1 - b->x0 + 1;
        sum_h += b->y1 - b->y0 + 1;
        top = std::min(top, b->y0);
        bottom = std::max(bottom, b->y1);
    }
    const int n = (int)spans.size();
    // With fewer than 40 glyphs the shares below say little; such a window goes to line detection
    // whole, as does one at depth 8.
    if (depth < 8 && n >= 40) {
        const int width = (int)(sum_w / n), height = (int)(sum_h / n);
        const gap g = widest_gap(spans);
        // A column gap is a stripe that no glyph crosses, several glyphs wide; each side holds
        // a good share of the glyphs over a good part of the text's height.
        if (g.found && g.size >= 3 * width && g.size >= height) {
            int left = 0, right = 0, left_top = INT_MAX, left_bottom = INT_MIN, right_top = INT_MAX,
                right_bottom = INT_MIN;
            for_each_data(&job->boxes, char_box, b) {
                if (b->c == PICTURE || b->x0 < x0 || b->x1 >= x0 + dx || b->y0 < y0 || b->y1 >= y0 + dy) continue;
                if (b->y1 - b->y0 + 1 <= 4) continue;
                // No counted box crosses the stripe, so comparing its right edge with the middle
                // puts it clearly on one side.
                if (b->x1 < g.middle) {
                    left++;
                    left_top = std::min(left_top, b->y0);
                    left_bottom = std::max(left_bottom, b->y1);
                } else {
                    right++;
                    right_top = std::min(right_top, b->y0);
                    right_bottom = std::max(right_bottom, b->y1);
                }
            }
            const int text_height = bottom - top + 1;
            // Each side needs a fifth of the glyphs and a third of the text height: 20 of 100
            // glyphs and 300 of 900 rows. This keeps a narrow margin of numbers or a short note
            // from counting as a column.
            if (5 * left >= n && 5 * right >= n && 3 * (left_bottom - left_top + 1) >= text_height &&
                3 * (right_bottom - right_top + 1) >= text_height) {
                if (job->options.verbose) diag("\n# column gap of %d at x=%d", g.size, g.middle);
                // The left window ends just before g.middle and the right one starts there, so no
                // box falls into both.
                const int r = columns(job, x0, y0, g.middle - x0, dy, depth + 1);
                return r < 0 ? r : columns(job, g.middle, y0, x0 + dx - g.middle, dy, depth + 1);
            }
        }
    }
    return detect_lines1(job, x0, y0, dx, dy);
}

int zone(ocr_job* job, int x0, int y0, int dx, int dy, int depth) {
    pixel_map* page = &job->page;
    const bool verbose = job->options.verbose != 0;
    if (dx <= 0 || dy <= 0) return 0;
    const int H = page->height;
    // Ignores thin strips at the top and bottom edge of the page: with H=2560, a window ending
    // before row 20 yields nothing.
    if ((y0 == 0 && y0 + dy < H / 128) || (y0 > H - H / 128 && y0 + dy >= H)) return 0;
    if (depth > 1000) return -1;
    if (verbose) diag("\n# r=%2d ", depth);
    // Shrink to the boxes wholly inside.
    int zx0 = INT_MAX, zy0 = INT_MAX, zx1 = INT_MIN, zy1 = INT_MIN;
    long sum_h = 0, sum_w = 0;
    int n = 0;
    for_each_data(&job->boxes, char_box, b) {
        // Pictures widen the shrunk window but stay out of the averages taken below.
        if (b->x0 < x0 || b->x1 >= x0 + dx || b->y0 < y0 || b->y1 >= y0 + dy) continue;
        zx0 = std::min(zx0, b->x0);
        zy0 = std::min(zy0, b->y0);
        zx1 = std::max(zx1, b->x1);
        zy1 = std::max(zy1, b->y1);
        if (b->c != PICTURE && b->y1 - b->y0 + 1 > 4) {
            sum_h += b->y1 - b->y0 + 1;
            sum_w += b->x1 - b->x0 + 1;
            n++;
        }
    }
    // Also guards the divisions by n. A window holding nothing but pictures and specks ends here.
    if (n == 0) return 0;
    x0 = zx0;
    y0 = zy0;
    dx = zx1 - zx0 + 1;
    dy = zy1 - zy0 + 1;
    const int e = (int)(sum_h / n), f = (int)(sum_w / n);

    int cut = 0, at = 0;  // 1: across x (at a column), 2: across y (at a row)
    // Deeper than this no cut is looked for, and the window is taken as one block.
    if (depth <= 7) {
        std::vector<std::pair<int, int>> columns, rows;
        for_each_data(&job->boxes, char_box, b) {
            if (b->x0 < x0 || b->x1 >= x0 + dx || b->y0 < y0 || b->y1 >= y0 + dy) continue;
            // Boxes up to half the mean height, such as dots and commas, must not fill a gap
            // between blocks. With e=20, heights up to 10 are left out.
            if (b->c == PICTURE || 2 * (b->y1 - b->y0 + 1) <= e) continue;
            columns.push_back({b->x0, b->x1});
            rows.push_back({b->y0, b->y1});
        }
        const gap gx = widest_gap(columns), gy = widest_gap(rows);
        const int gw = gx.found ? gx.size : 0, gh = gy.found ? gy.size : 0;
        // A cut between columns needs a gap wider than a mean glyph and more than twice the row
        // gap, in a zone over five times as tall as the gap or with a far smaller row gap. For
        // f=15, gw=60, gh=20, dy=800: 60 > 15, 40 < 60 and 300 < 800, so it cuts.
        if (gx.found && gw > f && 2 * gh < gw && (5 * gw < dy || (10 * gh < gw && gh > 0))) {
            cut = 1;
            at = gx.middle;
        } else if (gy.found && 5 * gh < dx && gh > e) {
            // Rows are the second choice: the gap must exceed the mean glyph height and stay under
            // a fifth of the zone's width.
            cut = 2;
            at = gy.middle;
        }
        // A picture cuts its zone along its own edge.
        for_each_data(&job->boxes, char_box, b) {
            if (b->c != PICTURE || b->x0 < x0 || b->x1 >= x0 + dx || b->y0 < y0 || b->y1 >= y0 + dy) continue;
            const int pw = b->x1 - b->x0 + 1, ph = b->y1 - b->y0 + 1;
            int pcut = 0, pat = 0;
            // The picture spans the zone's width but for fewer than four pixels. The cut goes
            // below it if more than four rows remain there, otherwise above; the next branch does
            // the same for height with right and left.
            if (pw + 4 > dx) {
                if (b->y1 < y0 + dy - 1 - 4) pcut = 2, pat = b->y1 + 1;
                else if (b->y0 > y0 + 4) pcut = 2, pat = b->y0 - 1;
            } else if (ph + 4 > dy) {
                if (b->x1 < x0 + dx - 1 - 4) pcut = 1, pat = b->x1 + 1;
                else if (b->x0 > x0 + 4) pcut = 1, pat = b->x0 - 1;
            }
            if (pcut) {
                // Overrides a cut found from the gaps, and the first such picture in the list
                // decides.
                cut = pcut;
                at = pat;
                break;
            }
        }
    }
    if (verbose) diag(" i=%d", cut);
    if (cut) {
        if (verbose) diag(" divide at %s x=%4d y=%4d dx=%4d dy=%4d", cut == 1 ? "x" : "y", cut == 1 ? at : x0,
                          cut == 2 ? at : y0, dx, dy);
        int r;
        if (cut == 1) {
            // Both parts include the line at the cut. A box that crosses it lies wholly in neither
            // and drops out of the further search.
            r = zone(job, x0, y0, at - x0 + 1, dy, depth + 1);
            if (r >= 0) r = zone(job, at, y0, x0 + dx - at, dy, depth + 1);
        } else {
            r = zone(job, x0, y0, dx, at - y0 + 1, depth + 1);
            if (r >= 0) r = zone(job, x0, at, dx, y0 + dy - at, depth + 1);
        }
        return r;
    }
    if (dx < kLeastZone.cols || dy < kLeastZone.rows) {
        if (verbose) diag(" empty box");
        return 0;
    }
    if (verbose) diag(" box detected at %4d %4d %4d %4d", x0, y0, dx, dy);
    for (int x = x0; x < x0 + dx; x++) {
        put_pixel_bits(page, x, y0, 255, 16);
        put_pixel_bits(page, x, y0 + dy - 1, 255, 16);
    }
    for (int y = y0; y < y0 + dy; y++) {
        put_pixel_bits(page, x0, y, 255, 16);
        put_pixel_bits(page, x0 + dx - 1, y, 255, 16);
    }
    // Passes the shrunk window, so line detection starts at the outermost boxes and not at the
    // cut.
    return detect_lines1(job, x0, y0, dx, dy);
}
