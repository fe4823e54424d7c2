// The profile's keys with their defaults, and the conversions between stored numbers and the
// program's values. No window code here; app/Settings.cpp reads and writes them.
#pragma once

#include <string>

namespace ravlo {

struct ProfileKey {
    const char* section;
    const char* key;
    int defaultValue;  // ignored for string keys
    const char* defaultText = nullptr;  // string keys only
};

namespace profile {
inline constexpr ProfileKey kMaximized{"Screen", "maximized", 0};
inline constexpr ProfileKey kLeft{"Screen", "left", 0};
inline constexpr ProfileKey kTop{"Screen", "top", 0};
inline constexpr ProfileKey kRight{"Screen", "right", 850};
inline constexpr ProfileKey kBottom{"Screen", "bottom", 650};
inline constexpr ProfileKey kDocType{"General", "DocType", 0};
inline constexpr ProfileKey kMenuStyle{"General", "MenuStyle", 1};
inline constexpr ProfileKey kJpegQualityI{"Options", "JpegQualityI", 90};
inline constexpr ProfileKey kJpegQualityF{"Options", "JpegQualityF", 0};
inline constexpr ProfileKey kJpegOptions{"Options", "JpegOptions", 0};
inline constexpr ProfileKey kRawOptions{"Options", "RawOptions", 0};
inline constexpr ProfileKey kFaceName{"TextTool", "lfFaceName", 0, "Times New Roman"};
inline constexpr ProfileKey kCharSet{"TextTool", "lfCharSet", 238};
inline constexpr ProfileKey kWeight{"TextTool", "lfWeight", 0};
inline constexpr ProfileKey kItalic{"TextTool", "lfItalic", 0};
inline constexpr ProfileKey kUnderline{"TextTool", "lfUnderline", 0};
inline constexpr ProfileKey kTextColor{"TextTool", "fcolor", 0xA0FFFF};
inline constexpr ProfileKey kBackColor{"TextTool", "bcolor", 0xA05000};
inline constexpr ProfileKey kOpaque{"TextTool", "opaque", 1};
inline constexpr ProfileKey kOpacity{"TextTool", "opacity", 0};
inline constexpr ProfileKey kRoundRadius{"TextTool", "roundradius", 25};
inline constexpr ProfileKey kAntialias{"TextTool", "antialias", 1};
// Seconds Capture waits before it takes the picture, so menus and windows can be arranged.
inline constexpr ProfileKey kCaptureDelay{"Capture", "delay", 0};
}  // namespace profile

// JPEG quality kept as a whole part and thousandths.
inline float jpegQualityFromProfile(int whole, int thousandths) {
    return static_cast<float>(whole) + static_cast<float>(thousandths) * 0.001f;
}
struct SplitQuality {
    int whole;
    int thousandths;
};
inline SplitQuality jpegQualityToProfile(float quality) {
    int whole = static_cast<int>(quality);
    return {whole, static_cast<int>((quality - static_cast<float>(whole)) * 1000.0f + 0.5f)};
}

// Background opacity: percent in the profile, a fraction in the text record.
inline float opacityFromProfile(int percent) { return static_cast<float>(percent) / 100.0f; }
inline int opacityToProfile(float opacity) { return static_cast<int>(opacity * 100.0f); }

// The stored window corner never lies beyond 100 pixels from the screen's right or bottom edge.
inline int clampWindowEdge(int value, int screenExtent) { return value > screenExtent - 100 ? screenExtent - 100 : value; }

}  // namespace ravlo
