// The camera record of a JPEG file: what its EXIF block says about the shot, plus the coding
// process and comment taken from the file's own markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

struct ExifInfo {
    bool hasExif = false;  // the file carries a readable EXIF block

    std::string cameraMake;
    std::string cameraModel;
    std::string dateTime;  // as the camera wrote it ("YYYY:MM:DD HH:MM:SS"): original, else file time
    std::string version;   // EXIF version, e.g. "0220"

    int32_t width = 0;  // EXIF pixel dimensions, else the frame's
    int32_t height = 0;
    // Resolution unit in inches, so that xResolution / resolutionUnit is dots per inch
    // (1 for inch or no unit, 0.3937 for cm, 0.03937 for mm). Never zero.
    float resolutionUnit = 1.0f;
    float xResolution = 0;
    float yResolution = 0;
    int32_t orientation = 0;  // 1..8 as in EXIF, 0 not given
    int32_t isColor = 1;      // 1 colour, 0 black and white (one component in the frame)

    int32_t flash = -1;          // -1 unknown, else the fired bit (0 or 1)
    float focalLength = 0;       // mm
    float ccdWidth = 0;          // mm, from the focal plane resolution and the pixel width
    float exposureTime = 0;      // s
    float brightness = 0;        // APEX
    float aperture = 0;          // f-number
    float distance = 0;          // subject distance in m; -1 infinite, 0 not given
    int32_t isoEquivalent = 0;
    float exposureBias = 0;      // EV
    // From the EXIF LightSource: 0 not given, 1 daylight (also fine weather and the daylight
    // standard illuminants), 2 fluorescent (every kind), 3 tungsten/incandescent (also standard
    // light A); any other source keeps its EXIF code (4 flash, 10 cloudy, 11 shade, 255 other).
    int32_t whiteBalance = 0;
    int32_t meteringMode = 0;     // EXIF code, 0 not given
    int32_t exposureProgram = 0;  // EXIF code, 0 not given
    int32_t jpegQualityLevel = 0;  // 1 basic, 2 normal, 4 fine when a maker note tells; else 0

    int32_t process = 0;  // start-of-frame marker code: 0xC0 baseline, 0xC2 progressive, ...
    std::string comment;  // first COM segment, at most kMaxCommentLength bytes

    static constexpr size_t kMaxCommentLength = 1000;
};

// Fills `out` from the bytes of a JPEG file. The process, comment, frame size and colour flag
// come from the markers even without EXIF. Returns out.hasExif; damaged or hostile blocks give
// what could be read and never read outside `data`.
bool readExif(const uint8_t* data, size_t size, ExifInfo& out);

}  // namespace kit
