// The text tool's settings record: the text, a logical font description and how the text is
// drawn. Field meanings follow the logical-font record that font pickers commonly use.
#pragma once

#include <cstdint>

namespace kit {

struct LogFont {
    int32_t height = 0;  // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};
};

enum TextAlign : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

struct TextInfo {
    char16_t text[4096] = {};
    LogFont font;
    uint32_t textColor = 0;        // 0x00BBGGRR
    int32_t align = kAlignLeft;
    uint8_t smooth = 0;
    uint8_t opaque = 0;
    uint32_t backgroundColor = 0;  // 0x00BBGGRR
    float opacity = 0;             // 0 = fully opaque background, 1 = invisible
    uint8_t outline = 0;
    uint8_t roundRadius = 0;       // percent of the text height
};

// Copies a narrow string into a fixed wide field, always terminated.
template <size_t N>
void setText(char16_t (&field)[N], const char* text) {
    size_t i = 0;
    for (; text[i] && i + 1 < N; ++i) field[i] = static_cast<unsigned char>(text[i]);
    field[i] = 0;
}

// The kit's starting values of the record.
inline void textInfoDefaults(TextInfo& info) {
    info = TextInfo{};
    info.font.height = -36;
    info.font.weight = 400;
    info.font.charSet = 238;
    info.font.quality = 2;
    setText(info.font.faceName, "Arial");
    setText(info.text, "Sample Text 01234");
    info.textColor = 0xA0FFFF;
    info.backgroundColor = 0xA05000;
    info.smooth = 1;
    info.opaque = 1;
    info.opacity = 0.0f;
    info.outline = 0;
    info.roundRadius = 20;
    info.align = kAlignCentre;
}

}  // namespace kit
