// Conversions between the text tool's records and Qt: COLORREF colours (0x00BBGGRR) and the
// logical font description, for the text dialog, the Float Text box and the colour pane.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

#include "kit/TextInfo.h"

namespace ravlo {

QColor colourOfColorref(uint32_t colorref);
uint32_t colorrefOf(const QColor& colour);

// The record's face, height (negative: character height in pixels), weight and effects.
QFont fontOfRecord(const kit::LogFont& font);
// Writes a Qt font into the record; a size in points counts at 96 dots per inch.
void setRecordFont(kit::LogFont& font, const QFont& qfont);

}  // namespace ravlo
