/*
 * Turns a decoded camera record into labelled text lines. exifSummary walks the fields in a fixed
 * order and appends to one string, through appendf for formatted numbers and directly for texts.
 * For many fields a zero or empty value leaves the line out, while the image size, the encoding
 * and the closing line break are written for every record.
 */
#include "app/core/ExifSummary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace ravlo {
namespace {

// A line longer than 255 characters is cut to fit the buffer; the record's own texts, whose length
// is not known, do not go through here.
void appendf(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// The cases are JPEG start-of-frame markers, in the range 0xC0 to 0xCF. 196, 200 and 204 have no
// case because JPEG does not use these codes for frames.
const char* processName(int marker) {
    switch (marker) {
    case 192: return "Baseline\n";
    case 193: return "Extended sequential\n";
    case 194: return "Progressive\n";
    case 195: return "Lossless\n";
    case 197: return "Differential sequential\n";
    case 198: return "Differential progressive\n";
    case 199: return "Differential lossless\n";
    case 201: return "Extended sequential, arithmetic coding\n";
    case 202: return "Progressive, arithmetic coding\n";
    case 203: return "Lossless, arithmetic coding\n";
    case 205: return "Differential sequential, arithmetic coding\n";
    case 206: return "Differential progressive, arithmetic coding\n";
    case 207: return "Differential lossless, arithmetic coding\n";
    default: return "Unknown\n";
    }
}

// Every line of the comment gets the label; a line break at the very end starts no new one.
void appendComment(std::string& out, const std::string& text) {
    const std::string comment = text.substr(0, kit::ExifInfo::kMaxCommentLength);
    out += "Comment      : ";
    for (size_t i = 0; i < comment.size(); ++i) {
        if (comment[i] == '\n') {
            // With "a\nb\n" the first break starts a second labelled line and the last one only
            // ends it.
            out += i + 1 < comment.size() ? "\nComment      : " : "\n";
        } else {
            out += comment[i];
        }
    }
}

}  // namespace

std::string exifSummary(const kit::ExifInfo& e) {
    std::string out;
    if (!e.cameraMake.empty()) out += "Camera make  : " + e.cameraMake + "\nCamera model : " + e.cameraModel + "\n";
    if (!e.dateTime.empty()) out += "Date/Time    : " + e.dateTime + "\n";
    if (!e.version.empty()) out += "Exif version : " + e.version + "\n";
    appendf(out, "Width x Height   : %d x %d\n", e.width, e.height);
    // Testing the unit keeps a zero from becoming the divisor.
    if (e.resolutionUnit != 0 && e.xResolution != 0) appendf(out, "X resolution (dpi) : %5.1f\n", double(e.xResolution / e.resolutionUnit));
    if (e.resolutionUnit != 0 && e.yResolution != 0) appendf(out, "Y resolution (dpi) : %5.1f\n", double(e.yResolution / e.resolutionUnit));
    // Orientation 1 is the normal upright position, so only 2 and above get a line.
    if (e.orientation > 1) appendf(out, "Orientation  : %d\n", e.orientation);
    if (e.isColor == 0) out += "Color/bw     : Black and white\n";
    // Zero still gives a line, with "No"; a negative value leaves it out.
    if (e.flash >= 0) appendf(out, "Flash used   : %s\n", e.flash ? "Yes" : "No");
    if (e.focalLength != 0) {
        appendf(out, "Focal length : %4.1fmm", double(e.focalLength));
        // Scales to the 36 mm frame width of 35mm film: 10 mm on a 7.2 mm wide sensor gives 10 /
        // 7.2 * 36 = 50.
        if (e.ccdWidth != 0) appendf(out, "  (35mm equivalent: %dmm)", int(std::lround(e.focalLength / e.ccdWidth * 36)));
        out += "\n";
    }
    if (e.ccdWidth != 0) appendf(out, "CCD width    : %4.2fmm\n", double(e.ccdWidth));
    if (e.exposureTime != 0) {
        appendf(out, "Exposure time:%6.3f s ", double(e.exposureTime));
        // Up to half a second the time is also shown as a fraction: 0.008 s gives 1/125.
        if (e.exposureTime <= 0.5f) appendf(out, " (1/%d)", int(std::lround(1.0 / e.exposureTime)));
        out += "\n";
    }
    if (e.brightness != 0) appendf(out, "Brightness : %6.3f\n", double(e.brightness));
    if (e.aperture != 0) appendf(out, "Aperture     : f/%3.1f\n", double(e.aperture));
    if (e.distance != 0) {
        // A negative distance stands for infinity; zero gives no line at all.
        if (e.distance >= 0) appendf(out, "Focus dist.  : %4.2fm\n", double(e.distance));
        else out += "Focus dist.  : Infinite\n";
    }
    if (e.isoEquivalent != 0) appendf(out, "ISO equiv.   : %2d\n", e.isoEquivalent);
    if (e.exposureBias != 0) appendf(out, "Exposure bias:%4.2f\n", double(e.exposureBias));
    switch (e.whiteBalance) {
    case 0: break;
    case 1: out += "Whitebalance : sunny\n"; break;
    case 2: out += "Whitebalance : fluorescent\n"; break;
    case 3: out += "Whitebalance : incandescent\n"; break;
    default: out += "Whitebalance : cloudy\n"; break;
    }
    switch (e.meteringMode) {
    case 2: out += "Metering Mode: center weight\n"; break;
    case 3: out += "Metering Mode: spot\n"; break;
    case 5: out += "Metering Mode: matrix\n"; break;
    default: break;
    }
    switch (e.exposureProgram) {
    case 2: out += "Exposure     : program (auto)\n"; break;
    case 3: out += "Exposure     : aperture priority (semi-auto)\n"; break;
    case 4: out += "Exposure     : shutter priority (semi-auto)\n"; break;
    default: break;
    }
    switch (e.jpegQualityLevel) {
    case 1: out += "Jpeg Quality : basic\n"; break;
    case 2: out += "Jpeg Quality : normal\n"; break;
    case 4: out += "Jpeg Quality : fine\n"; break;
    default: break;
    }
    out += "Encoding      : ";
    out += processName(e.process);
    if (!e.comment.empty()) appendComment(out, e.comment);
    // Ends the last comment line, or adds a blank line when the text already ended with a break,
    // as it does without a comment.
    out += "\n";
    return out;
}

}  // namespace ravlo
