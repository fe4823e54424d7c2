#include "kit/Exif.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace kit {

namespace {

uint16_t bigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The segments of a JPEG file the record needs, found by walking its markers up to the first scan.
struct JpegSegments {
    const uint8_t* exif = nullptr;  // payload of the first APP1 "Exif" segment, header included
    size_t exifSize = 0;
    const uint8_t* comment = nullptr;
    size_t commentSize = 0;
    int process = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int components = 0;
};

bool isStartOfFrame(uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool scanJpegSegments(const uint8_t* data, size_t size, JpegSegments& out) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t pos = 2;
    while (pos < size) {
        // Like the decoder, skip stray bytes before a marker and any fill bytes.
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) break;
        const uint8_t code = data[pos++];
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length field
        if (code == 0xD9 || code == 0xDA) break;  // end of image, start of scan
        if (size - pos < 2) break;
        const size_t length = bigEndian16(data + pos);
        if (length < 2) break;
        const uint8_t* payload = data + pos + 2;
        // A segment cut short by the end of the file still gives what it holds.
        const size_t payloadSize = std::min(length - 2, size - pos - 2);
        if (code == 0xE1 && !out.exif && payloadSize > 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
            out.exif = payload;
            out.exifSize = payloadSize;
        } else if (code == 0xFE && !out.comment) {
            out.comment = payload;
            out.commentSize = payloadSize;
        } else if (isStartOfFrame(code) && !out.process) {
            out.process = code;
            if (payloadSize >= 6) {
                out.frameHeight = bigEndian16(payload + 1);
                out.frameWidth = bigEndian16(payload + 3);
                out.components = payload[5];
            }
        }
        if (length > size - pos) break;
        pos += length;
    }
    return true;
}

// Text up to the first NUL, without trailing blanks.
std::string cleanText(const uint8_t* text, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(text, 0, size));
    std::string s(reinterpret_cast<const char*>(text), end ? size_t(end - text) : size);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
    return s;
}

std::string limitedComment(const uint8_t* text, size_t size) {
    size_t n = std::min(size, ExifInfo::kMaxCommentLength);
    // Do not leave half a UTF-8 sequence at the cut.
    if (n < size)
        while (n > 0 && (text[n] & 0xC0) == 0x80) --n;
    return cleanText(text, n);
}

float finite(double v) { return std::isfinite(v) && std::fabs(v) < 3.0e38 ? float(v) : 0.0f; }

int32_t clampedInt(double v) {
    if (!(v > -2147483648.0)) return std::isnan(v) ? 0 : INT32_MIN;
    return v < 2147483647.0 ? int32_t(v) : INT32_MAX;
}

struct ExifDataRelease {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

// Typed reads from the entries libexif found; each checks the entry's format and size.
class ExifTags {
public:
    explicit ExifTags(ExifData* data) : data_(data), order_(exif_data_get_byte_order(data)) {}

    bool any() const {
        for (ExifContent* content : data_->ifd)
            if (content && content->count > 0) return true;
        return false;
    }

    // Looks in the tag's own folder first, then in the main and EXIF folders, where odd writers
    // put it; never in the thumbnail's.
    ExifEntry* find(ExifIfd home, ExifTag tag) const {
        for (ExifIfd ifd : {home, EXIF_IFD_0, EXIF_IFD_EXIF}) {
            if (!data_->ifd[ifd]) continue;
            ExifEntry* e = exif_content_get_entry(data_->ifd[ifd], tag);
            if (e && e->data && e->components > 0 &&
                e->size >= exif_format_get_size(e->format) * e->components)
                return e;
        }
        return nullptr;
    }

    // Any numeric entry as a number; rationals with a zero denominator count as absent.
    bool number(ExifIfd home, ExifTag tag, double& out) const {
        const ExifEntry* e = find(home, tag);
        if (!e) return false;
        const uint8_t* p = e->data;
        switch (e->format) {
            case EXIF_FORMAT_BYTE: out = p[0]; return true;
            case EXIF_FORMAT_SBYTE: out = int8_t(p[0]); return true;
            case EXIF_FORMAT_SHORT: out = exif_get_short(p, order_); return true;
            case EXIF_FORMAT_SSHORT: out = exif_get_sshort(p, order_); return true;
            case EXIF_FORMAT_LONG: out = exif_get_long(p, order_); return true;
            case EXIF_FORMAT_SLONG: out = exif_get_slong(p, order_); return true;
            case EXIF_FORMAT_RATIONAL: {
                const ExifRational r = exif_get_rational(p, order_);
                if (r.denominator == 0) return false;
                out = double(r.numerator) / r.denominator;
                return true;
            }
            case EXIF_FORMAT_SRATIONAL: {
                const ExifSRational r = exif_get_srational(p, order_);
                if (r.denominator == 0) return false;
                out = double(r.numerator) / r.denominator;
                return true;
            }
            default: return false;
        }
    }

    void set(ExifIfd home, ExifTag tag, float& field) const {
        double v;
        if (number(home, tag, v)) field = finite(v);
    }
    void set(ExifIfd home, ExifTag tag, int32_t& field) const {
        double v;
        if (number(home, tag, v)) field = clampedInt(v);
    }

    std::string text(ExifIfd home, ExifTag tag) const {
        const ExifEntry* e = find(home, tag);
        if (!e || (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED)) return {};
        return cleanText(e->data, e->size);
    }

    // SubjectDistance: all ones in the numerator means infinity.
    bool distance(float& out) const {
        const ExifEntry* e = find(EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE);
        if (!e || e->format != EXIF_FORMAT_RATIONAL) return false;
        const ExifRational r = exif_get_rational(e->data, order_);
        if (r.numerator == 0xFFFFFFFFu) {
            out = -1.0f;
            return true;
        }
        if (r.denominator == 0) return false;
        out = finite(double(r.numerator) / r.denominator);
        return true;
    }

    ExifByteOrder order() const { return order_; }

private:
    ExifData* data_;
    ExifByteOrder order_;
};

// Bounds-checked reads of a TIFF-style block (maker notes are small IFDs of their own).
struct TiffView {
    const uint8_t* data;
    size_t size;
    bool bigEndian;

    bool u16(size_t at, uint32_t& v) const {
        if (at > size || size - at < 2) return false;
        v = bigEndian ? uint32_t(data[at] << 8 | data[at + 1]) : uint32_t(data[at + 1] << 8 | data[at]);
        return true;
    }
    bool u32(size_t at, uint32_t& v) const {
        uint32_t a, b;
        if (!u16(at, a) || !u16(at + 2, b)) return false;
        v = bigEndian ? a << 16 | b : b << 16 | a;
        return true;
    }
};

// One IFD entry: where its value lives (inline in the IFD or at an offset) is left to the caller.
struct IfdEntry {
    uint32_t type = 0;
    uint32_t count = 0;
    size_t valueField = 0;  // position of the 4-byte value/offset field in the IFD's view
};

bool findIfdEntry(const TiffView& view, size_t ifd, uint32_t tag, IfdEntry& out) {
    uint32_t n;
    if (!view.u16(ifd, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = ifd + 2 + size_t(i) * 12;
        uint32_t t;
        if (!view.u16(at, t) || !view.u16(at + 2, out.type) || !view.u32(at + 4, out.count)) return false;
        if (t == tag) {
            out.valueField = at + 8;
            return true;
        }
    }
    return false;
}

// Canon: CameraSettings (tag 1) item 3 is the quality: 1 economy, 2 normal, 3 fine, 5 superfine.
// The maker note is an IFD whose value offsets count from the start of the EXIF TIFF block.
int canonQualityLevel(const TiffView& note, const TiffView& tiff) {
    IfdEntry e;
    if (!findIfdEntry(note, 0, 1, e) || e.type != 3 || e.count < 4) return 0;
    uint32_t offset, quality;
    if (!note.u32(e.valueField, offset) || !tiff.u16(size_t(offset) + 6, quality)) return 0;
    switch (quality) {
        case 1: return 1;
        case 2: return 2;
        case 3:
        case 5: return 4;
        default: return 0;
    }
}

// Nikon (format 3): "Nikon\0" + version, then a TIFF header of its own; tag 4 is the quality text.
int nikonQualityLevel(const uint8_t* data, size_t size) {
    if (size < 18 || std::memcmp(data, "Nikon\0", 6) != 0 || data[6] != 2) return 0;
    const TiffView note{data + 10, size - 10, data[10] == 'M'};
    uint32_t ifd;
    IfdEntry e;
    if (!note.u32(4, ifd) || !findIfdEntry(note, ifd, 4, e) || e.type != 2 || e.count == 0) return 0;
    size_t at = e.valueField;
    if (e.count > 4) {
        uint32_t offset;
        if (!note.u32(e.valueField, offset)) return 0;
        at = offset;
    }
    if (at >= note.size) return 0;
    const std::string quality = cleanText(note.data + at, std::min<size_t>(e.count, note.size - at));
    if (quality.rfind("BASIC", 0) == 0) return 1;
    if (quality.rfind("NORMAL", 0) == 0) return 2;
    if (quality.rfind("FINE", 0) == 0) return 4;
    return 0;
}

int makerNoteQualityLevel(const ExifTags& tags, const std::string& make, const uint8_t* tiff, size_t tiffSize) {
    const ExifEntry* note = tags.find(EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE);
    if (!note) return 0;
    if (make.rfind("Canon", 0) == 0) {
        const bool bigEndian = tags.order() == EXIF_BYTE_ORDER_MOTOROLA;
        return canonQualityLevel(TiffView{note->data, note->size, bigEndian}, TiffView{tiff, tiffSize, bigEndian});
    }
    if (make.rfind("NIKON", 0) == 0) return nikonQualityLevel(note->data, note->size);
    return 0;
}

// Inches per unit of the EXIF ResolutionUnit (2 inch, 3 cm); anything else counts as inches.
float inchesPerResolutionUnit(double unit) {
    if (unit == 3) return 1.0f / 2.54f;
    if (unit == 4) return 1.0f / 25.4f;
    return 1.0f;
}

// Millimetres per unit of FocalPlaneResolutionUnit; like camera tools, 1 is taken as inches.
double millimetresPerFocalPlaneUnit(double unit) {
    if (unit == 3) return 10.0;
    if (unit == 4) return 1.0;
    if (unit == 5) return 0.001;
    return 25.4;
}

int whiteBalanceFromLightSource(int lightSource) {
    switch (lightSource) {
        case 9:    // fine weather
        case 18:   // standard light B, noon sun
        case 19:   // standard light C, average daylight
        case 20:   // D55
        case 21:   // D65
        case 22:   // D75
        case 23: return 1;  // D50
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: return 2;  // the fluorescent kinds
        case 17:            // standard light A, a tungsten lamp
        case 24: return 3;  // ISO studio tungsten
        default: return lightSource;
    }
}

// `segment` is the APP1 payload: "Exif\0\0" and the TIFF block, as libexif takes it.
void readExifBlock(const uint8_t* segment, size_t size, ExifInfo& out) {
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return;
    // Read the block as it is: following the specification would add made-up default entries.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), segment, static_cast<unsigned int>(size));
    const uint8_t* tiff = segment + 6;
    const size_t tiffSize = size - 6;
    const ExifTags tags(data.get());
    if (!tags.any()) return;
    out.hasExif = true;

    out.cameraMake = tags.text(EXIF_IFD_0, EXIF_TAG_MAKE);
    out.cameraModel = tags.text(EXIF_IFD_0, EXIF_TAG_MODEL);
    out.dateTime = tags.text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    if (out.dateTime.empty()) out.dateTime = tags.text(EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    if (out.dateTime.empty()) out.dateTime = tags.text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED);
    if (const ExifEntry* v = tags.find(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION))
        out.version = cleanText(v->data, std::min<size_t>(v->size, 4));

    double exifWidth = 0, exifHeight = 0;
    tags.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, exifWidth);
    tags.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, exifHeight);
    if (exifWidth >= 1 && exifHeight >= 1) {
        out.width = clampedInt(exifWidth);
        out.height = clampedInt(exifHeight);
    }

    double unit = 2;
    tags.number(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, unit);
    out.resolutionUnit = inchesPerResolutionUnit(unit);
    tags.set(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, out.xResolution);
    tags.set(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, out.yResolution);
    tags.set(EXIF_IFD_0, EXIF_TAG_ORIENTATION, out.orientation);

    double flash;
    if (tags.number(EXIF_IFD_EXIF, EXIF_TAG_FLASH, flash)) out.flash = clampedInt(flash) & 1;
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, out.focalLength);
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, out.exposureTime);
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_BRIGHTNESS_VALUE, out.brightness);
    double aperture;
    if (tags.number(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, aperture) && aperture > 0)
        out.aperture = finite(aperture);
    else if (tags.number(EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, aperture) && aperture < 64)
        out.aperture = finite(std::exp2(aperture / 2));  // APEX: Av = 2 log2(N)
    tags.distance(out.distance);
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, out.isoEquivalent);
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE, out.exposureBias);
    double lightSource;
    if (tags.number(EXIF_IFD_EXIF, EXIF_TAG_LIGHT_SOURCE, lightSource))
        out.whiteBalance = whiteBalanceFromLightSource(clampedInt(lightSource));
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, out.meteringMode);
    tags.set(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, out.exposureProgram);

    // CCD width = sensor pixels across / focal plane pixels per unit; the focal plane resolution
    // describes the sensor's long side, so take the larger dimension.
    double planeResolution;
    const double across = std::max(out.width, out.height);
    if (across >= 1 && tags.number(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, planeResolution) &&
        planeResolution > 0) {
        double planeUnit = 2;
        tags.number(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, planeUnit);
        out.ccdWidth = finite(across * millimetresPerFocalPlaneUnit(planeUnit) / planeResolution);
    }
    out.jpegQualityLevel = makerNoteQualityLevel(tags, out.cameraMake, tiff, tiffSize);
}

}  // namespace

bool readExif(const uint8_t* data, size_t size, ExifInfo& out) {
    out = ExifInfo{};
    JpegSegments segments;
    if (!scanJpegSegments(data, size, segments)) return false;
    out.process = segments.process;
    out.width = segments.frameWidth;
    out.height = segments.frameHeight;
    if (segments.components == 1) out.isColor = 0;
    if (segments.comment) out.comment = limitedComment(segments.comment, segments.commentSize);
    if (segments.exif) readExifBlock(segments.exif, segments.exifSize, out);
    return out.hasExif;
}

}  // namespace kit
