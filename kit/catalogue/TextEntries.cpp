// Catalogue entry of text drawing.
#include <string>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/text/TextDraw.h"

namespace kit {
namespace {

using namespace entries;

// Turns the arguments of the text entry into a TextInfo record and has it drawn on the image. The
// enumerators are argument positions, so their order must equal that of the parameter list in
// addTextOperations. runText starts from the default record, overwrites the fields the entry
// offers, and converts colours and UTF-8 text to the forms the record uses.
enum TextParam { kX, kY, kSize, kColour, kAlign, kSmooth, kOpaque, kBackground, kOpacity, kRound, kText };

// COLORREF (0x00BBGGRR) of a catalogue colour.
uint32_t colorref(Rgb c) { return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16; }

// Narrow UTF-8 text into the record's wide field (code points past 0xFFFF as pairs).
void setUtf8(char16_t (&field)[4096], const std::string& text) {
    size_t out = 0;
    // Room is kept for a surrogate pair and the closing zero: the last pass starts at 4093 at most
    // and fills 4093 and 4094, leaving 4095. Longer text is cut.
    for (size_t i = 0; i < text.size() && out + 2 < 4096;) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 for sequences of 2, 3 or 4 bytes. A
        // sequence cut off by the end of the text is used as far as it goes.
        uint32_t c = extra ? b & (0x3F >> extra) : b;
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k) c = c << 6 | (text[i + size_t(k)] & 0x3F);
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction and becomes 0xD83D, 0xDE00.
            field[out++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            field[out++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            field[out++] = char16_t(c);
        }
    }
    field[out] = 0;
}

bool runText(OpIo& io, const OpArgs& a) {
    TextInfo info;
    // Must come first, as it would otherwise overwrite the fields set below.
    textInfoDefaults(info);
    // Without a text argument the default text stays.
    if (a.isGiven(kText)) setUtf8(info.text, a.text(kText));
    // Negative as in the Windows LOGFONT convention, where it asks for character height and not
    // cell height.
    info.font.height = -a.integer(kSize);
    info.textColor = colorref(a.colour(kColour));
    info.align = a.code(kAlign);
    info.smooth = a.flag(kSmooth);
    info.opaque = a.flag(kOpaque);
    info.backgroundColor = colorref(a.colour(kBackground));
    info.opacity = float(a[kOpacity]);
    info.roundRadius = uint8_t(a.integer(kRound));
    return drawText(io.image, a.integer(kX), a.integer(kY), info);
}

}  // namespace

void addTextOperations(std::vector<Operation>& catalogue) {
    catalogue.push_back(
        {"text",
         "draw text; X, Y place the top edge and, by the alignment, the left edge, centre or right edge",
         {integer("x", "X", "column the alignment refers to", 0, -kBig, kBig),
          integer("y", "Y", "row of the top edge, from the top", 0, -kBig, kBig),
          integer("size", "Size", "character height in pixels", 36, 1, 2000),
          colour("colour", "Color...", "text colour", 0xFFFFA0),
          choice("align", "Alignment", "how the lines stand at X", 1,
                 {{"to left", kAlignLeft}, {"centered", kAlignCentre}, {"to right", kAlignRight}}),
          flag("smooth", "Antialias", "1 smooths the glyph edges", true),
          flag("background", "Text has background", "1 fills a box behind the text", true),
          colour("bgcolour", "Color...", "background colour", 0x0050A0),
          number("opacity", "Opacity", "0 or 1 solid box; between, the share of the old pixels kept", 0, 0, 1),
          integer("round", "Round radius", "corner radius in percent of the box height", 20, 0, 50),
          {"text", "Text", "the text; \\n in it does not break lines, use separate runs", ParamType::Text, 0}},
         2,
         runText});
}

}  // namespace kit
