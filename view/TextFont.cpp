/*
 * Converts fonts and colours both ways between the stored record and Qt. Heights are written back
 * as negative pixel counts and weights as 400 or 700, so other values do not survive a round trip.
 */
#include "view/TextFont.h"

#include <algorithm>

namespace ravlo {

// 0x00FF8000 gives red 0, green 128 and blue 255.
QColor colourOfColorref(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

uint32_t colorrefOf(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

QFont fontOfRecord(const kit::LogFont& font) {
    QFont f(QString::fromUtf16(font.faceName));
    // Both signs count as pixels; zero becomes 16, since Qt refuses a pixel size of 0.
    f.setPixelSize(font.height < 0 ? -font.height : font.height > 0 ? font.height : 16);
    f.setBold(font.weight >= 700);
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeOut != 0);
    return f;
}

void setRecordFont(kit::LogFont& font, const QFont& qfont) {
    // At most 31 units are kept, so the terminator lands at index 31 at the latest.
    const QString family = qfont.family().left(31);
    qsizetype i = 0;
    for (; i < family.size(); ++i) font.faceName[i] = family.at(i).unicode();
    font.faceName[i] = 0;
    // pixelSize() is -1 for a font set in points; 12 points then give 16.5, cut to 16.
    const int pixels = qfont.pixelSize() > 0 ? qfont.pixelSize() : int(qfont.pointSizeF() * 96 / 72 + 0.5);
    font.height = -std::max(1, pixels);
    font.weight = qfont.bold() ? 700 : 400;
    font.italic = qfont.italic();
    font.underline = qfont.underline();
    font.strikeOut = qfont.strikeOut();
}

}  // namespace ravlo
