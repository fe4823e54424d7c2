/*
 * Shared steps for operations that work on grey levels, channels or black and white results.
 * Readers turn rows of different depths into indices, grey or BGR bytes, and writers put new
 * colours back. Where a selection covers part of an indexed image, PaletteSlots looks for palette
 * entries that can change without altering unselected pixels; when they run out,
 * recolourSelectedIndices() returns false and applyBlackWhite() goes on in 24 bits. Loops run by
 * forEachRowBand() may use several threads, each band touching its own rows.
 */
#include "kit/ops/PixelMap.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "kit/ops/Colour.h"

namespace kit::detail {

namespace {

// The reserved byte is left out of the comparison.
bool sameColour(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Palette entries for the new colours of selected pixels of an indexed image. Entries that
// unselected pixels use are kept; the others may be given new colours.
class PaletteSlots {
public:
    // Needs an indexed image with a selection: the mask, one byte per pixel without row padding,
    // is read unchecked. An index used on both sides of the selection is marked in both arrays.
    explicit PaletteSlots(const Image& image) : count_(image.numColors()) {
        for (uint32_t i = 0; i < count_; ++i) palette_[i] = image.paletteColor(i);
        const uint32_t width = image.width(), bpp = image.bpp();
        const uint8_t* mask = image.selectionMask();
        for (uint32_t y = 0; y < image.height(); ++y) {
            const uint8_t* row = image.row(y);
            const uint8_t* m = mask + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) (m[x] ? inside_ : taken_)[indexAt(row, bpp, x)] = true;
        }
    }
    bool usedInside(uint32_t index) const { return inside_[index]; }
    // An entry holding `colour`, or -1 when the palette is full.
    int slotFor(Rgb colour) {
        // Sharing a taken entry uses up nothing, so it is tried first. Next comes a free entry
        // that already has the colour, and only then is another free entry overwritten.
        for (uint32_t j = 0; j < count_; ++j)
            if (taken_[j] && sameColour(palette_[j], colour)) return int(j);
        for (uint32_t j = 0; j < count_; ++j)
            if (!taken_[j] && sameColour(palette_[j], colour)) return take(j, colour);
        for (uint32_t j = 0; j < count_; ++j)
            if (!taken_[j]) return take(j, colour);
        return -1;
    }
    // Until this call the new colours exist only in the copy, so a caller that runs out of entries
    // can give up with the image's palette unchanged.
    void commit(Image& image) const { image.setPalette(palette_.data(), count_); }

private:
    // Marking the entry keeps later calls from overwriting it. It keeps its own reserved byte.
    int take(uint32_t j, Rgb colour) {
        taken_[j] = true;
        colour.reserved = palette_[j].reserved;
        palette_[j] = colour;
        return int(j);
    }

    uint32_t count_;
    std::array<Rgb, 256> palette_{};
    bool inside_[256] = {};
    // Entries used by unselected pixels or already handed out by take().
    bool taken_[256] = {};
};

}  // namespace

bool requireImage(Image& image, const char* op) {
    if (image.isValid() && image.width() > 0 && image.height() > 0) return true;
    char text[kErrorTextSize];
    std::snprintf(text, sizeof text, "%s: invalid image", op);
    return image.fail(text);
}

bool failStopped(Image& image, const char* op) {
    char text[kErrorTextSize];
    std::snprintf(text, sizeof text, "%s: stopped", op);
    return image.fail(text);
}

// In an indexed image a valid transparent index decides through its palette entry; otherwise the
// stored transparent colour is returned.
Rgb transparentColour(const Image& image) {
    if (image.bpp() <= 8 && image.transIndex() >= 0 && uint32_t(image.transIndex()) < image.numColors())
        return image.paletteColor(uint32_t(image.transIndex()));
    return image.transColor();
}

// Writes one byte per pixel, so out needs room for `width` bytes. The leftmost pixel sits in the
// highest bits: a 4-bit byte 0xA3 gives 10, then 3. Depths other than 8 and 4 are read as 1 bit.
void unpackIndices(const uint8_t* row, uint32_t bpp, uint32_t width, uint8_t* out) {
    if (bpp == 8) {
        std::copy(row, row + width, out);
    } else if (bpp == 4) {
        for (uint32_t x = 0; x + 1 < width; x += 2) {
            out[x] = row[x >> 1] >> 4;
            out[x + 1] = row[x >> 1] & 0x0f;
        }
        // With an odd width the pair loop stops one pixel short; the last one is in the high half
        // of its byte.
        if (width & 1) out[width - 1] = row[width >> 1] >> 4;
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Entries past the palette's end stay 0, so the result can be indexed with an arbitrary byte.
std::array<uint8_t, 256> paletteGreyLevels(const Image& image) {
    std::array<uint8_t, 256> grey{};
    for (uint32_t i = 0; i < image.numColors() && i < 256; ++i) grey[i] = greyLevel(image.paletteColor(i));
    return grey;
}

// paletteGrey comes from paletteGreyLevels() and is passed in so that it is built once per image,
// not per row. It is not used at 24 bits.
void readGreyRow(const Image& image, uint32_t y, const std::array<uint8_t, 256>& paletteGrey, uint8_t* out) {
    const uint8_t* p = image.row(y);
    const uint32_t width = image.width();
    if (image.bpp() == 24) {
        greyLevels(p, width, out);
    } else if (image.bpp() == 8) {
        for (uint32_t x = 0; x < width; ++x) out[x] = paletteGrey[p[x]];
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = paletteGrey[indexAt(p, image.bpp(), x)];
    }
}

// Needs room for 3 × width bytes in out, written without row padding.
void readBgrRow(const Image& image, uint32_t y, uint8_t* out) {
    const uint8_t* p = image.row(y);
    const uint32_t width = image.width();
    if (image.bpp() == 24) {
        std::copy(p, p + size_t(width) * 3, out);
        return;
    }
    const Rgb* palette = image.palette();
    for (uint32_t x = 0; x < width; ++x, out += 3) {
        const Rgb c = palette[indexAt(p, image.bpp(), x)];
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
    }
}

// Counts only selected pixels if there is a selection. Returns false when stopped by the escape
// flag, and counts then covers only the bands that were finished.
bool countGreyLevels(Image& image, uint64_t counts[256]) {
    std::fill(counts, counts + 256, 0);
    const uint32_t width = image.width();
    const uint8_t* mask = image.selectionMask();
    const auto paletteGrey = paletteGreyLevels(image);
    std::mutex lock;
    return forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        // Two tables taken in turn, so that runs of one level do not wait on the same counter.
        std::vector<uint32_t> own(512, 0);
        std::vector<uint8_t> grey(width);
        for (uint32_t y = first; y < last; ++y) {
            readGreyRow(image, y, paletteGrey, grey.data());
            const uint8_t* m = mask ? mask + size_t(y) * width : nullptr;
            uint32_t x = 0;
            if (!m) {
                for (; x + 1 < width; x += 2) {
                    ++own[grey[x]];
                    ++own[256 + grey[x + 1]];
                }
            }
            // Without a mask this picks up the odd last pixel: at width 5 the pairs cover 0 to 3
            // and this takes 4. With a mask it does the whole row.
            for (; x < width; ++x)
                if (!m || m[x]) ++own[grey[x]];
        }
        // Bands count into their own tables and add them under the lock once at the end, so
        // threads do not contend for each pixel.
        std::lock_guard<std::mutex> hold(lock);
        for (int i = 0; i < 256; ++i) counts[i] += uint64_t(own[i]) + own[256 + i];
    });
}

// Gives selected pixels of index i the colour newColour[i]. If index 3 is used inside and outside
// the selection, entry 3 keeps its colour and the selected pixels move to another entry. All slots
// are found before a pixel is written, so a false return leaves the image as it was.
bool recolourSelectedIndices(Image& image, const std::array<Rgb, 256>& newColour) {
    PaletteSlots slots(image);
    uint8_t remap[256] = {};
    for (uint32_t i = 0; i < image.numColors(); ++i) {
        if (!slots.usedInside(i)) continue;
        const int slot = slots.slotFor(newColour[i]);
        if (slot < 0) return false;
        remap[i] = static_cast<uint8_t>(slot);
    }
    const uint32_t width = image.width(), bpp = image.bpp();
    const uint8_t* mask = image.selectionMask();
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        const uint8_t* m = mask + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            if (m[x]) setIndexAt(row, bpp, x, remap[indexAt(row, bpp, x)]);
    }
    slots.commit(image);
    return true;
}

// Adds the "stopped" message only if the escape flag is set; for other failures it just returns
// false.
bool raiseTo24(Image& image, const char* op) {
    if (image.bpp() == 24) return true;
    if (increaseBpp(image, 24)) return true;
    if (image.escaped()) return failStopped(image, op);
    return false;
}

// Tables are in the byte order of a pixel: blue, green, red. Indexed or selected images go through
// mapColours(); the code after that handles whole 24-bit images.
bool mapChannels(Image& image, const char* op, const ChannelTables& tables) {
    if (!requireImage(image, op)) return false;
    const auto change = [&tables](Rgb c) { return Rgb{tables[0][c.blue], tables[1][c.green], tables[2][c.red], 0}; };
    if (image.bpp() <= 8 || image.hasSelection()) return mapColours(image, op, change);
    // The transparent colour goes through the same tables as the pixels, so that it still matches
    // the ones it marked.
    if (image.transIndex() >= 0) image.setTransColor(change(image.transColor()));
    const uint32_t width = image.width();
    bool done;
    // Compares the tables' contents, so three separate but equal tables take the fast loop too.
    if (tables[0] == tables[1] && tables[1] == tables[2]) {
        // One table for every byte: the tightest loop.
        const uint8_t* table = tables[0].data();
        done = forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
            // Locals, not reads through the closure, which byte stores would force again each step.
            const uint8_t* const t = table;
            const uint32_t n = width * 3;
            for (uint32_t y = first; y < last; ++y) {
                uint8_t* p = image.row(y);
                for (uint32_t i = 0; i < n; ++i) p[i] = t[p[i]];
            }
        });
    } else {
        const uint8_t* b = tables[0].data();
        const uint8_t* g = tables[1].data();
        const uint8_t* r = tables[2].data();
        done = forEachSelectedPixel24(image, [=](uint8_t* p) {
            p[0] = b[p[0]];
            p[1] = g[p[1]];
            p[2] = r[p[2]];
        });
    }
    return done || failStopped(image, op);
}

// Index 0 is black and 1 is white, which applyBlackWhite() relies on when it reads the bits. If
// creation fails, its error is passed on to the image.
bool makeBlackWhite(Image& image, Image& blackWhite) {
    if (!blackWhite.create(image.width(), image.height(), 1)) return image.fail(blackWhite.lastError());
    blackWhite.setPaletteColor(0, rgb(0, 0, 0));
    blackWhite.setPaletteColor(1, rgb(255, 255, 255));
    return true;
}

// blackWhite must have the size of the image. Without a selection it replaces the pixels outright.
// With one, only selected pixels change: through two palette entries in an indexed image, or as
// 24-bit pixels if the palette has no room for both.
bool applyBlackWhite(Image& image, Image&& blackWhite, const char* op) {
    if (!image.hasSelection()) {
        image.setTransIndex(-1);  // a transparent entry or colour means nothing in black and white
        image.replacePixelsKeepPlanes(std::move(blackWhite));
        return true;
    }
    const uint32_t width = image.width();
    const uint8_t* mask = image.selectionMask();
    if (image.bpp() <= 8) {
        PaletteSlots slots(image);
        const int black = slots.slotFor(rgb(0, 0, 0));
        const int white = slots.slotFor(rgb(255, 255, 255));
        // If either colour found no entry, the slots are dropped uncommitted and the image is
        // raised with its old palette.
        if (black >= 0 && white >= 0) {
            const uint32_t bpp = image.bpp();
            for (uint32_t y = 0; y < image.height(); ++y) {
                uint8_t* row = image.row(y);
                const uint8_t* bw = blackWhite.row(y);
                const uint8_t* m = mask + size_t(y) * width;
                for (uint32_t x = 0; x < width; ++x)
                    if (m[x]) setIndexAt(row, bpp, x, uint8_t(indexAt(bw, 1, x) ? white : black));
            }
            slots.commit(image);
            return true;
        }
        if (!raiseTo24(image, op)) return false;
        // Fetched again because the earlier pointer dates from before the depth change.
        mask = image.selectionMask();
    }
    const bool done = forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) {
            uint8_t* p = image.row(y);
            const uint8_t* bw = blackWhite.row(y);
            const uint8_t* m = mask + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x, p += 3)
                if (m[x]) p[0] = p[1] = p[2] = indexAt(bw, 1, x) ? 255 : 0;
        }
    });
    return done || failStopped(image, op);
}

}  // namespace kit::detail
