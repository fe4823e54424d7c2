// Text drawing: fontconfig picks the font file, FreeType lays out and renders the glyphs.
#include "kit/ops/text/TextDraw.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// Measures text of one or more lines and draws it into a 24-bit image. A font request becomes a
// file through fontconfig and a sized face through FreeType; the text is then split into lines
// whose widths give the block's size. Drawing goes through the glyphs again with a pen, renders
// each one and blends its coverage into the pixels, over an optional box. Measuring and drawing
// share the font and layout steps. The small deleters let smart pointers release the C libraries'
// handles on each way out.
struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
// Serves both the pattern built for the request and the match that fontconfig returns, since the
// caller owns both.
struct PatternDone {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone>;
using Pattern = std::unique_ptr<FcPattern, PatternDone>;

// fontconfig's default configuration is shared by the process; its first load is not
// thread-safe.
std::mutex& fontMutex() {
    // A local static is initialised once even if several threads arrive together.
    static std::mutex mutex;
    return mutex;
}

// Converts zero-terminated UTF-16 to UTF-8, the form in which fontconfig takes names.
std::string utf8(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        uint32_t c = *text;
        // A surrogate pair makes one code point: D83D DE00 becomes 1F600. Looking at text[1] stays
        // within the string, because the terminating zero fails the test.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*++text) - 0xDC00);
        // The lead byte tells the length and each later byte carries six bits: E9 becomes C3 A9.
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000) out += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return out;
}

// Lines of code points, split at line feeds (a carriage return before one is dropped).
std::vector<std::u32string> lines(const char16_t* text) {
    // Starting with one empty line keeps back() valid and makes empty text count as one line. A
    // line feed at the end adds an empty line too.
    std::vector<std::u32string> out(1);
    for (; *text; ++text) {
        char32_t c = *text;
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*++text) - 0xDC00);
        if (c == U'\r' && text[1] == u'\n') continue;
        if (c == U'\n') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// The order of the members matters: they are destroyed in reverse, so the face goes before the
// library. FT_Done_FreeType also destroys the library's faces, and a face released after it would
// be freed twice.
struct Font {
    Library library;
    Face face;
};

// Fills `font` and returns true only when a face is open and sized. After a failure, whatever was
// opened stays owned by `font` and is released with it.
bool openFont(const LogFont& logFont, Font& font) {
    std::string file;
    int index = 0;
    {
        // The lock covers the fontconfig calls only; FreeType works on a library of its own for
        // each font.
        std::lock_guard lock(fontMutex());
        Pattern pattern(FcPatternCreate());
        if (!pattern) return false;
        const std::string family = utf8(logFont.faceName);
        // Without a name no family is requested, and fontconfig's substitutions supply one.
        if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, logFont.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, logFont.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        // Both substitutions have to be done before the match, which relies on a completed
        // pattern.
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result;
        Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
        FcChar8* path = nullptr;
        if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch) return false;
        // The path belongs to the match, which is destroyed at the end of this block, so it is
        // copied.
        file = reinterpret_cast<const char*>(path);
        // One file can hold several faces. Without an index in the match, the first is used.
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return false;
    font.library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face)) return false;
    font.face.reset(face);
    // A negative height is the character size itself and a positive one is taken as a cell height,
    // of which four fifths remain: -20 gives 20 pixels, 20 gives 16, and 0 gives 16 as the
    // default.
    const int pixels = logFont.height < 0 ? -logFont.height : logFont.height > 0 ? logFont.height * 4 / 5 : 16;
    return FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::clamp(pixels, 1, 2000))) == 0;
}

// All sizes are whole pixels. widths[i] belongs to lines[i], and width is the largest of them.
struct Layout {
    std::vector<std::u32string> lines;
    std::vector<int32_t> widths;
    int32_t lineHeight = 0, ascender = 0, width = 0, height = 0;
};

// Adds up advances and kerning in FreeType's units of 1/64 pixel and rounds only the total,
// upwards: 130 units become 3 pixels. Rounding each glyph would let errors pile up along the line.
int32_t lineWidth(FT_Face face, const std::u32string& line) {
    int64_t pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : line) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        // Glyph 0 stands for a missing character and takes no part in kerning.
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern)) pen += kern.x;
        }
        if (!FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) pen += face->glyph->advance.x;
        previous = glyph;
    }
    return int32_t((pen + 63) >> 6);
}

Layout layOut(FT_Face face, const TextInfo& info) {
    Layout layout;
    layout.lines = lines(info.text);
    // Adding 63 before the shift rounds up, so a fraction of a pixel doesn't make lines overlap.
    layout.lineHeight = int32_t((face->size->metrics.height + 63) >> 6);
    layout.ascender = int32_t((face->size->metrics.ascender + 63) >> 6);
    for (const auto& line : layout.lines) {
        layout.widths.push_back(lineWidth(face, line));
        layout.width = std::max(layout.width, layout.widths.back());
    }
    layout.height = layout.lineHeight * int32_t(layout.lines.size());
    return layout;
}

// For anchor 100 and width 41, centring starts at 80 and right alignment at 59; other values of
// align start at the anchor.
int32_t alignedStart(int32_t anchor, int32_t width, int32_t align) {
    if (align == kAlignCentre) return anchor - width / 2;
    if (align == kAlignRight) return anchor - width;
    return anchor;
}

// Mixes `colour` (blue, green, red) into the pixel at top-down (x, y) by coverage / 255.
void blendPixel(Image& image, int32_t x, int32_t y, const int colour[3], int coverage) {
    // Negative coordinates are ruled out before the conversion to unsigned below. Glyphs may
    // therefore hang over any side of the image.
    if (x < 0 || y < 0 || x >= int32_t(image.width()) || y >= int32_t(image.height()) || coverage <= 0) return;
    // Rows are stored from the bottom: in an image 100 high, y = 0 is row 99. The factor 3
    // requires a 24-bit image.
    uint8_t* p = image.row(image.height() - 1 - uint32_t(y)) + size_t(x) * 3;
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + (colour[c] - p[c]) * coverage / 255);
}

// The box behind the text, its corners cut by circles of the given radius.
void fillBox(Image& image, int32_t left, int32_t top, int32_t width, int32_t height, int32_t radius,
             const int colour[3], float opacity) {
    const bool solid = opacity <= 0 || opacity >= 1;
    const int keep = solid ? 0 : int(std::lround(opacity * 256));
    // At most half of the shorter side, so that the corner squares don't overlap.
    radius = std::min({radius, width / 2, height / 2});
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            // Distance into a corner's square, measured from the corner circle's centre.
            const int32_t dx = i < radius ? radius - i : i >= width - radius ? i - (width - 1 - radius) : 0;
            const int32_t dy = j < radius ? radius - j : j >= height - radius ? j - (height - 1 - radius) : 0;
            // Only inside a corner's square are both distances nonzero. With radius 10 the
            // outermost pixel has 10 and 10, and 200 > 100 leaves it out; three pixels further in
            // both ways, 49 + 49 = 98 keeps it.
            if (dx && dy && dx * dx + dy * dy > radius * radius) continue;
            const int32_t x = left + i, y = top + j;
            if (x < 0 || y < 0 || x >= int32_t(image.width()) || y >= int32_t(image.height())) continue;
            uint8_t* p = image.row(image.height() - 1 - uint32_t(y)) + size_t(x) * 3;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(solid ? colour[c] : (p[c] * keep + colour[c] * (256 - keep)) >> 8);
        }
}

// Red sits in the lowest byte, while pixels start with blue: 00FF8000 gives blue 255, green 128,
// red 0.
void colourOf(uint32_t colorref, int out[3]) {
    out[0] = int(colorref >> 16 & 0xFF);  // blue
    out[1] = int(colorref >> 8 & 0xFF);   // green
    out[2] = int(colorref & 0xFF);        // red
}

}  // namespace

// Needs no image, and sets the width and height only on success.
bool measureText(const TextInfo& info, uint32_t& width, uint32_t& height) {
    Font font;
    if (!openFont(info.font, font)) return false;
    const Layout layout = layOut(font.face.get(), info);
    width = uint32_t(layout.width);
    height = uint32_t(layout.height);
    return true;
}

// Here y counts down from the top of the image to the top of the text, and x is the left edge,
// centre or right edge of the block, depending on the alignment.
bool drawText(Image& image, int32_t x, int32_t y, const TextInfo& info) {
    if (!detail::requireImage(image, "DrawText")) return false;
    Font font;
    // Opened before the image is raised to 24 bits, so a missing font leaves its format unchanged.
    if (!openFont(info.font, font)) return image.fail("DrawText: no font");
    if (image.bpp() != 24 && !detail::raiseTo24(image, "DrawText")) return false;
    FT_Face face = font.face.get();
    const Layout layout = layOut(face, info);
    // A block that would begin left of the image is moved to column 0: centred at 10 with width
    // 100, it starts at 0 instead of -40.
    const int32_t left = std::max(0, alignedStart(x, layout.width, info.align));
    if (info.opaque) {
        int background[3];
        colourOf(info.backgroundColor, background);
        // The radius is a percentage of the block's height: 25 at height 40 gives 10 pixels.
        const int32_t radius = layout.height * std::clamp<int32_t>(info.roundRadius, 0, 50) / 100;
        // The box comes first so that the ink lands on top of it.
        fillBox(image, left, y, layout.width, layout.height, radius, background, info.opacity);
    }
    int ink[3];
    colourOf(info.textColor, ink);
    const FT_Int32 loadFlags = FT_LOAD_RENDER | (info.smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        // The difference of the two starts is the line's indent within the block. For a block of
        // 100 and a line of 40 it is 30 when centred, 60 when right-aligned and 0 when
        // left-aligned.
        const int32_t lineLeft = left + alignedStart(0, layout.widths[l], info.align) -
                                 alignedStart(0, layout.width, info.align);
        const int32_t baseline = y + int32_t(l) * layout.lineHeight + layout.ascender;
        // The pen keeps 1/64 pixels across the line, and only the position of each bitmap is cut
        // to whole pixels.
        int64_t pen = int64_t(lineLeft) << 6;
        FT_UInt previous = 0;
        for (char32_t c : layout.lines[l]) {
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            if (previous && glyph && FT_HAS_KERNING(face)) {
                FT_Vector kern;
                if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern)) pen += kern.x;
            }
            previous = glyph;
            // A glyph that fails to load is skipped without an advance, as in lineWidth.
            if (FT_Load_Glyph(face, glyph, loadFlags)) continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            // bitmap_top counts upwards from the baseline, hence the subtraction with y running
            // down.
            const int32_t gx = int32_t(pen >> 6) + slot->bitmap_left, gy = baseline - slot->bitmap_top;
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                // Rows lie pitch bytes apart, which can be more than the width because of padding.
                const uint8_t* line = bitmap.buffer + int64_t(row) * bitmap.pitch;
                for (uint32_t col = 0; col < bitmap.width; ++col) {
                    // Monochrome bitmaps pack eight pixels to a byte, the leftmost in the highest
                    // bit: column 10 is bit 5 of byte 1. Multiplying by 255 brings them to the
                    // same scale as grey coverage.
                    const int coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                             ? ((line[col >> 3] >> (7 - (col & 7))) & 1) * 255
                                             : line[col];
                    blendPixel(image, gx + int32_t(col), gy + int32_t(row), ink, coverage);
                }
            }
            pen += slot->advance.x;
        }
    }
    return true;
}

}  // namespace kit
