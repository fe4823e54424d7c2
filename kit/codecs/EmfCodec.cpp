// Enhanced metafile (EMF), read by our own renderer: the header gives the picture's frame, which
// is drawn at 96 dpi on white; the common drawing records are played in order through the device
// context's state (objects, mapping, world transform, paths, a clip rectangle). Records we do not
// draw are skipped. Read only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/MetafileCanvas.h"
#include "kit/ops/text/TextDraw.h"

namespace kit {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr double kOutputDpi = 96.0;
// Both picture sides are held to this limit, whether they come from the header or from a caller. A
// side of 16384 is accepted and 16385 is refused.
constexpr uint32_t kMaxSide = 16384;

// The numeric order matters to play(). The 16-bit forms 85 to 89 follow the same sequence as 2 to
// 6, and everything from 85 up in that group is taken to hold 16-bit points. Reordering or
// renumbering entries would break the arithmetic and the comparisons there.
enum Record : uint32_t {
    kHeader = 1, kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6,
    kPolyPolyline = 7, kPolyPolygon = 8, kSetWindowExt = 9, kSetWindowOrg = 10, kSetViewportExt = 11,
    kSetViewportOrg = 12, kEof = 14, kSetPixel = 15, kSetMapMode = 17, kSetBkMode = 18,
    kSetPolyFillMode = 19, kSetTextAlign = 22, kSetTextColor = 24, kSetBkColor = 25, kMoveTo = 27,
    kIntersectClipRect = 30, kScaleViewportExt = 31, kScaleWindowExt = 32, kSaveDc = 33, kRestoreDc = 34,
    kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37, kCreatePen = 38,
    kCreateBrush = 39, kDeleteObject = 40, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kArc = 45,
    kChord = 46, kPie = 47, kLineTo = 54, kArcTo = 55, kSetArcDirection = 57, kBeginPath = 59,
    kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kStrokeAndFillPath = 63, kStrokePath = 64,
    kSelectClipPath = 67, kAbortPath = 68, kFillRgn = 71, kPaintRgn = 74, kExtSelectClipRgn = 75,
    kBitBlt = 76, kStretchBlt = 77, kSetDiBitsToDevice = 80, kStretchDiBits = 81, kCreateFont = 82,
    kExtTextOutA = 83, kExtTextOutW = 84, kPolyBezier16 = 85, kPolygon16 = 86, kPolyline16 = 87,
    kPolyBezierTo16 = 88, kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91,
    kCreateMonoBrush = 93, kCreateDibPatternBrush = 94, kExtCreatePen = 95,
};

// Filled in two steps: parseHeader() sets all but the last two fields, and sizeAt96Dpi() derives
// width and height from box and the pixels per millimetre. The player keeps a reference to it for
// the handle limit and the metric mapping modes.
struct EmfHeader {
    int32_t bounds[4];  // device pixels, inclusive
    int32_t frame[4];   // hundredths of a millimetre, inclusive
    uint32_t handles = 0;
    double pixelsPerMmX = 0, pixelsPerMmY = 0;  // of the reference device
    double box[4] = {0, 0, 1, 1};               // device pixels that make the picture
    uint32_t width = 0, height = 0;             // of the picture at 96 dpi
};

int32_t i32(const uint8_t* p) { return int32_t(le32(p)); }
uint32_t u32(const uint8_t* p) { return le32(p); }
int16_t i16(const uint8_t* p) { return int16_t(le16(p)); }
// The four bytes are copied rather than read through a cast pointer, because a record gives no
// alignment guarantee for a float and such a cast would break the aliasing rules.
float f32(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
Rgb colorRef(uint32_t c) { return rgb(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)); }

// The picture's size in pixels at 96 dpi from its box on the reference device.
bool sizeAt96Dpi(EmfHeader& h) {
    // Device pixels become millimetres, then inches, then pixels at 96 dpi. A box 400 pixels wide
    // on a device with 4 pixels per millimetre is 100 mm, which is 377.95 and rounds to 378.
    const double w = std::round((h.box[2] - h.box[0]) / h.pixelsPerMmX / 25.4 * kOutputDpi);
    const double high = std::round((h.box[3] - h.box[1]) / h.pixelsPerMmY / 25.4 * kOutputDpi);
    // Written as a negated condition so that a NaN side, for which each comparison is false, is
    // refused as well. The test must come before the conversions to unsigned below.
    if (!(w >= 1 && high >= 1 && w <= kMaxSide && high <= kMaxSide)) return false;
    h.width = uint32_t(w);
    h.height = uint32_t(high);
    return true;
}

// Returns false for data that is too short, has the wrong first record or signature, or describes
// an empty box. It reads only the header record and leaves width and height to sizeAt96Dpi().
// Everything read here lies in the first 88 bytes, which the first check guarantees.
bool parseHeader(const uint8_t* data, size_t size, EmfHeader& h) {
    if (size < 88 || u32(data) != kHeader || u32(data + 40) != kEmfSignature) return false;
    const uint32_t recordSize = u32(data + 4);
    // playRecords() starts at this length without checking it again, so it must lie inside the
    // data. Otherwise its first subtraction of the position from the size would wrap around.
    if (recordSize < 88 || recordSize > size) return false;
    for (int i = 0; i < 4; ++i) {
        h.bounds[i] = i32(data + 8 + 4 * i);
        h.frame[i] = i32(data + 24 + 4 * i);
    }
    h.handles = uint16_t(data[56] | data[57] << 8);
    const int32_t devW = i32(data + 72), devH = i32(data + 76), mmW = i32(data + 80), mmH = i32(data + 84);
    // A reference device without a size is taken as a 96 dpi screen.
    h.pixelsPerMmX = devW > 0 && mmW > 0 ? double(devW) / mmW : kOutputDpi / 25.4;
    // A device 1600 pixels and 400 mm wide gives 4 pixels per millimetre. Each axis falls back by
    // itself, so a missing height does not discard a usable width.
    h.pixelsPerMmY = devH > 0 && mmH > 0 ? double(devH) / mmH : kOutputDpi / 25.4;
    // The frame gives the picture; files whose frame is empty have at least their bounds.
    if (h.frame[2] > h.frame[0] && h.frame[3] > h.frame[1]) {
        // The frame is in hundredths of a millimetre: an edge at 5000 is 50 mm, which is device
        // pixel 200 at 4 pixels per millimetre.
        h.box[0] = h.frame[0] / 100.0 * h.pixelsPerMmX;
        h.box[1] = h.frame[1] / 100.0 * h.pixelsPerMmY;
        h.box[2] = h.frame[2] / 100.0 * h.pixelsPerMmX;
        h.box[3] = h.frame[3] / 100.0 * h.pixelsPerMmY;
    } else {
        h.box[0] = h.bounds[0];
        h.box[1] = h.bounds[1];
        // The bounds include their last pixel, so bounds of 0 to 99 make a box 100 wide. The sum
        // is done in double because adding 1 to the largest int32 would overflow.
        h.box[2] = double(h.bounds[2]) + 1;
        h.box[3] = double(h.bounds[3]) + 1;
    }
    return h.box[2] > h.box[0] && h.box[3] > h.box[1];
}

// A 2-D affine map: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    PointF apply(PointF p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
    // This map after `first`.
    Affine after(const Affine& first) const {
        // The order of composition matters. With this map scaling by 2 and `first` shifting by 3,
        // the result has dx = 3 * 2 + 0 = 6, so 0 goes to 6. The other way round it would go to 3.
        return {first.m11 * m11 + first.m12 * m21, first.m11 * m12 + first.m12 * m22,
                first.m21 * m11 + first.m22 * m21, first.m21 * m12 + first.m22 * m22,
                first.dx * m11 + first.dy * m21 + dx, first.dx * m12 + first.dy * m22 + dy};
    }
};

// The colour, dash and width stay as the record gave them. Conversion to pixels waits until
// penWidth() at stroke time, so a pen selected before a mapping change is drawn with the mapping
// in force when it is used.
struct Pen {
    bool visible = true;
    double width = 0;  // logical units; 0 draws one pixel
    bool cosmetic = true;
    uint32_t dash = 0;  // the style's low bits: 1 dash, 2 dot, 3 dash dot, 4 dash dot dot, 8 every other pixel
    Rgb colour{};
};

// Drawn and skipped lengths of a dashed pen, in pen widths (one-pixel pens: in pixels); empty
// for solid lines.
std::vector<double> dashPattern(uint32_t dash, bool onePixel) {
    switch (dash) {
    case 1: return onePixel ? std::vector<double>{18, 6} : std::vector<double>{3, 1};
    case 2: return onePixel ? std::vector<double>{3, 3} : std::vector<double>{1, 1};
    case 3: return onePixel ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3, 1, 1, 1};
    case 4: return onePixel ? std::vector<double>{9, 3, 3, 3, 3, 3} : std::vector<double>{3, 1, 1, 1, 1, 1};
    case 8: return {1, 1};
    default: return {};
    }
}

// The drawn pieces of a line under a dash pattern (lengths in pixels, each above zero). A line
// that would fall into very many pieces is left whole: a hostile file must not take the
// memory, and such dashes are too fine to see anyway.
std::vector<Figure> dashPieces(Figure line, bool closed, const std::vector<double>& pattern) {
    // The closing edge is added as an ordinary segment so that it is dashed too. The pieces, and
    // the line returned whole, can then be stroked as open figures.
    if (closed && !line.empty()) line.push_back(line.front());
    double total = 0, period = 0;
    for (size_t i = 1; i < line.size(); ++i) total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    for (double d : pattern) period += d;
    constexpr double kMostPieces = 10000;
    // The limit counts repeats of the pattern, not single pieces: 30000 pixels under {1, 1} is
    // 15000 repeats, so the line stays whole. A length that is infinite or NaN also ends here,
    // because the loops below could not step along it.
    if (!std::isfinite(total) || total / period > kMostPieces) return {line};
    std::vector<Figure> pieces;
    size_t k = 0;
    // What remains of the current dash or gap. It lives outside the segment loop so that the
    // pattern runs on around corners instead of restarting at each point.
    double left = pattern[0];
    bool on = true;
    Figure current;
    if (!line.empty()) current.push_back(line[0]);
    for (size_t i = 1; i < line.size(); ++i) {
        const PointF a = line[i - 1], b = line[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        double done = 0;
        // The strict comparison keeps segments of zero length out of the loop, so the division by
        // the length below never has a zero divisor.
        while (length - done > left) {
            done += left;
            const PointF p{a.x + (b.x - a.x) * done / length, a.y + (b.y - a.y) * done / length};
            if (on) {
                current.push_back(p);
                pieces.push_back(std::move(current));
            }
            current = {p};
            on = !on;
            k = (k + 1) % pattern.size();
            left = pattern[k];
        }
        // The rest of the segment is used up from the current dash. With a dash of 5 and a segment
        // of 3, 2 are left over for the next segment.
        left -= length - done;
        if (on) current.push_back(b);
    }
    // The size test drops a dash that has only its starting point, as there is nothing to stroke.
    if (on && current.size() > 1) pieces.push_back(std::move(current));
    return pieces;
}

// Copies of a brush share the pattern bitmap through the pointer. A device state, a saved state
// and a Paint made from the brush can therefore outlive the object table entry it came from.
struct Brush {
    enum Style { kSolid, kNull, kHatched, kPattern } style = kSolid;
    Rgb colour{};
    uint32_t hatch = 0;
    std::shared_ptr<Image> pattern;
};

// One slot of the handle table. The kind tells which of the three members counts, and kNone marks
// a slot that is unused or deleted, which changes nothing when it is selected.
struct Object {
    enum Kind { kNone, kPen, kBrush, kFont } kind = kNone;
    Pen pen;
    Brush brush;
    LogFont font;
};

// Everything that saving and restoring the device context covers, copied as a whole. Pen, brush
// and font are copies rather than handles, so deleting or redefining an object leaves the selected
// one intact. The path is kept outside and is not affected by a restore.
struct DcState {
    Pen pen;
    Brush brush;
    LogFont font;
    Rgb textColour{}, backColour = rgb(255, 255, 255);
    bool opaqueBack = true;
    bool winding = false;
    bool clockwise = false;
    uint32_t textAlign = 0;
    uint32_t mapMode = 1;
    double windowOrg[2] = {0, 0}, windowExt[2] = {1, 1}, viewportOrg[2] = {0, 0}, viewportExt[2] = {1, 1};
    Affine world;
    PointF position;  // logical
    // In pixels of the output, unlike the position, so later mapping changes do not move it. No
    // value means no clipping.
    std::optional<ClipBox> clip;
};

// Numbers without a case return an object of kind kNone, so selecting one keeps the current tools.
// The pens keep the default width of 0 and are therefore drawn one pixel wide at any scale.
Object stockObject(uint32_t index) {
    Object o;
    auto brush = [&](Brush::Style style, Rgb c) {
        o.kind = Object::kBrush;
        o.brush.style = style;
        o.brush.colour = c;
    };
    auto pen = [&](bool visible, Rgb c) {
        o.kind = Object::kPen;
        o.pen.visible = visible;
        o.pen.colour = c;
    };
    // Stock handles arrive with the top bit set, which tells them apart from table handles. It is
    // masked off here, so 0x80000005 is case 5, the null brush.
    switch (index & 0x7FFFFFFF) {
    case 0: brush(Brush::kSolid, rgb(255, 255, 255)); break;
    case 1: brush(Brush::kSolid, rgb(192, 192, 192)); break;
    case 2: brush(Brush::kSolid, rgb(128, 128, 128)); break;
    case 3: brush(Brush::kSolid, rgb(64, 64, 64)); break;
    case 4: brush(Brush::kSolid, rgb(0, 0, 0)); break;
    case 5: brush(Brush::kNull, {}); break;
    case 6: pen(true, rgb(255, 255, 255)); break;
    case 7: pen(true, rgb(0, 0, 0)); break;
    case 8: pen(false, {}); break;
    case 18: brush(Brush::kSolid, rgb(255, 255, 255)); break;
    case 19: pen(true, rgb(0, 0, 0)); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        o.kind = Object::kFont;
        o.font.height = -12;
        o.font.weight = 400;
        setText(o.font.faceName, "Sans");
        break;
    default: break;
    }
    return o;
}

class EmfPlayer {
public:
    // `toPicture` maps reference-device pixels to the picture's.
    EmfPlayer(const EmfHeader& header, MetafileCanvas& canvas, const Affine& toPicture)
        : header_(header), canvas_(canvas), device_(toPicture) {
        state_.font = stockObject(13).font;
    }

    // Plays one record; false for a record that does not fit its own size.
    bool play(uint32_t type, const uint8_t* r, size_t size);

private:
    Affine pageToDevice() const;
    // Read from right to left: the world transform first, then the page mapping, then the scale to
    // the picture. It is built from the current state at each call, so a mapping record takes
    // effect without any cached matrix to refresh.
    Affine logicalToOutput() const { return device_.after(pageToDevice()).after(state_.world); }
    PointF toOutput(PointF logical) const { return logicalToOutput().apply(logical); }
    Figure toOutput(const Figure& logical) const;
    double penWidth() const;
    Paint brushPaint() const;
    void drawFigures(const std::vector<Figure>& logical, bool closed, bool filled);
    void strokeFigure(const Figure& out, bool closed);
    void lineTo(const Figure& points);
    bool polyPoints(const uint8_t* r, size_t size, bool small, Figure& points);
    bool polyPolyPoints(const uint8_t* r, size_t size, bool small, std::vector<Figure>& figures);
    Figure ellipseArc(const int32_t box[4], PointF start, PointF end, bool full) const;
    void drawArc(uint32_t type, const uint8_t* r);
    std::shared_ptr<Image> readDib(const uint8_t* r, size_t size, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                                   uint32_t cbBits) const;
    void blit(const uint8_t* r, size_t size, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t offBmi, uint32_t cbBmi,
              uint32_t offBits, uint32_t cbBits, uint32_t rop);
    void text(const uint8_t* r, size_t size, bool wide);
    void applyClip(ClipBox box, bool intersect);
    ClipBox regionBounds(const uint8_t* data, size_t size, bool& ok) const;
    void fillRegion(const uint8_t* data, size_t size, const Paint& paint);
    void restoreClip();
    void closeFigure();

    const EmfHeader& header_;
    MetafileCanvas& canvas_;
    Affine device_;
    std::map<uint32_t, Object> objects_;  // by handle, below the header's handle count
    DcState state_;
    std::vector<DcState> saved_;
    // Path bracket: figures in logical units are transformed when the path is used.
    bool inPath_ = false;
    std::vector<Figure> path_;
    // Runs parallel to path_, one flag per figure. Whoever adds a figure must add a flag too,
    // because lineTo() and closeFigure() look at the last flag whenever path_ is not empty.
    std::vector<bool> pathClosed_;
    // The finished path in output pixels, made when the path bracket ends. Filling, stroking or
    // clipping with it clears it, so one path serves one such record.
    std::vector<Figure> pathOut_;
    std::vector<bool> pathOutClosed_;
};

Affine EmfPlayer::pageToDevice() const {
    const DcState& s = state_;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    case 2: sx = 0.1; sy = -0.1; break;       // 0.1 mm, y up
    case 3: sx = 0.01; sy = -0.01; break;     // 0.01 mm
    case 4: sx = 0.254; sy = -0.254; break;   // 0.01 inch
    case 5: sx = 0.0254; sy = -0.0254; break; // 0.001 inch
    case 6: sx = 25.4 / 1440; sy = -25.4 / 1440; break;
    case 7:
    case 8: {
        // A zero window extent would be a divisor, so the page mapping becomes the identity until
        // usable extents are set.
        if (s.windowExt[0] == 0 || s.windowExt[1] == 0) return {};
        sx = s.viewportExt[0] / s.windowExt[0];
        sy = s.viewportExt[1] / s.windowExt[1];
        if (s.mapMode == 7) {  // isotropic: the smaller scale both ways, signs kept
            // With scales of 4 and -2 the smaller size is 2, giving 2 and -2. Taking the sizes
            // first and putting the signs back keeps an axis that points up pointing up.
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        // The offset makes the window origin land on the viewport origin. With a window origin of
        // 5, a viewport origin of 10 and a scale of 2, dx is 10 - 5 * 2 = 0, and 5 goes to 10.
        return {sx, 0, 0, sy, s.viewportOrg[0] - s.windowOrg[0] * sx, s.viewportOrg[1] - s.windowOrg[1] * sy};
    }
    // Mode 1, and any mode number not listed, maps one unit to one device pixel and applies the
    // origins only. The extents are ignored.
    default: return {1, 0, 0, 1, s.viewportOrg[0] - s.windowOrg[0], s.viewportOrg[1] - s.windowOrg[1]};
    }
    // The metric modes are in millimetres; the reference device has its pixels per millimetre.
    sx *= header_.pixelsPerMmX;
    sy *= header_.pixelsPerMmY;
    return {sx, 0, 0, sy, s.viewportOrg[0] - s.windowOrg[0] * sx, s.viewportOrg[1] - s.windowOrg[1] * sy};
}

Figure EmfPlayer::toOutput(const Figure& logical) const {
    const Affine m = logicalToOutput();
    Figure out;
    out.reserve(logical.size());
    for (const PointF& p : logical) out.push_back(m.apply(p));
    return out;
}

// A width is a single number while the map may scale the axes differently, so the square root of
// the determinant serves as the mean scale. Scales of 2 and 8 give 4, and a pen 3 units wide
// becomes 12 pixels.
double EmfPlayer::penWidth() const {
    if (state_.pen.cosmetic || state_.pen.width <= 0) return 1;
    const Affine m = logicalToOutput();
    const double scale = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
    return state_.pen.width * scale;
}

// The returned function holds copies of the brush and the background settings and does not look at
// the state again. The region fill in play() depends on this when it swaps a brush in just long
// enough to make a paint.
Paint EmfPlayer::brushPaint() const {
    const Brush b = state_.brush;
    const Rgb back = state_.backColour;
    const bool opaque = state_.opaqueBack;
    switch (b.style) {
    case Brush::kHatched:
        return [b, back, opaque](int32_t x, int32_t y) {
            bool on = false;
            switch (b.hatch) {
            case 0: on = y % 8 == 0; break;               // horizontal
            case 1: on = x % 8 == 0; break;               // vertical
            case 2: on = (x - y) % 8 == 0; break;         // down diagonal
            case 3: on = (x + y) % 8 == 0; break;         // up diagonal
            case 4: on = x % 8 == 0 || y % 8 == 0; break; // cross
            default: on = (x - y) % 8 == 0 || (x + y) % 8 == 0; break;
            }
            return on || !opaque ? b.colour : back;
        };
    case Brush::kPattern:
        if (b.pattern && b.pattern->isValid()) {
            return [p = b.pattern](int32_t x, int32_t y) {
                // The pattern repeats from the output's origin, and its rows are counted from the
                // last one. With a pattern 8 rows high, y = 0 reads row 7 and y = 9 reads row 6.
                const uint32_t px = uint32_t(x) % p->width(), py = p->height() - 1 - uint32_t(y) % p->height();
                uint8_t bgr[3];
                const uint8_t* row = p->row(py);
                if (p->bpp() == 24) {
                    std::memcpy(bgr, row + size_t(px) * 3, 3);
                    return rgb(bgr[2], bgr[1], bgr[0]);
                }
                const uint32_t bits = p->bpp();
                // Pixels of less than a byte are packed from the high bits down. At 4 bits, pixel
                // 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half of
                // that byte.
                const uint32_t index = (row[px * bits / 8] >> (8 - bits - (px * bits) % 8)) & ((1u << bits) - 1);
                return p->paletteColor(index);
            };
        }
        // A pattern whose bitmap could not be read is painted as a solid brush in the brush's own
        // colour.
        [[fallthrough]];
    default: {
        const Rgb c = b.colour;
        return [c](int32_t, int32_t) { return c; };
    }
    }
}

// Expects points in output pixels. The current pen decides everything else, including whether
// anything is drawn at all.
void EmfPlayer::strokeFigure(const Figure& out, bool closed) {
    if (!state_.pen.visible) return;
    const double width = penWidth();
    std::vector<double> pattern = dashPattern(state_.pen.dash, width <= 1);
    if (pattern.empty()) return canvas_.stroke(out, closed, width, state_.pen.colour);
    // The pattern is in pen widths, so a dashed pen 4 pixels wide turns {3, 1} into 12 drawn and 4
    // skipped. One-pixel pens keep their lengths, which are already pixels.
    for (double& d : pattern) d *= std::max(1.0, width);
    for (const Figure& piece : dashPieces(out, closed, pattern)) canvas_.stroke(piece, false, width, state_.pen.colour);
}

// Inside a path bracket the figures are stored untransformed and nothing is painted. Whether they
// are filled is then up to the record that uses the path, so the flag is not kept.
void EmfPlayer::drawFigures(const std::vector<Figure>& logical, bool closed, bool filled) {
    if (inPath_) {
        for (const Figure& f : logical) {
            path_.push_back(f);
            pathClosed_.push_back(closed);
        }
        return;
    }
    std::vector<Figure> out;
    for (const Figure& f : logical) out.push_back(toOutput(f));
    // All figures go into one fill so that the fill rule sees them together and an inner polygon
    // can cut a hole in an outer one. The outlines follow afterwards, as the fill would otherwise
    // cover their inner half.
    if (filled && state_.brush.style != Brush::kNull) canvas_.fill(out, state_.winding, brushPaint());
    for (const Figure& f : out) strokeFigure(f, closed);
}

// Points from the current position: drawn at once, or added to the path's open figure.
void EmfPlayer::lineTo(const Figure& points) {
    if (points.empty()) return;
    if (inPath_) {
        // A line in a path needs an open figure to extend. When there is none, or the last one has
        // been closed, a new one starts at the current position.
        if (path_.empty() || pathClosed_.back()) {
            path_.push_back({state_.position});
            pathClosed_.push_back(false);
        }
        path_.back().insert(path_.back().end(), points.begin(), points.end());
    } else {
        Figure line{state_.position};
        line.insert(line.end(), points.begin(), points.end());
        strokeFigure(toOutput(line), false);
    }
    // The position moves both in and out of a path, and stays in logical units. The early return
    // for an empty list keeps it unchanged and makes back() valid here.
    state_.position = points.back();
}

void EmfPlayer::closeFigure() {
    // Only the flag is set and no point is added, so the closing edge is made when the path is
    // stroked. The next lineTo() sees the flag and begins a new figure.
    if (inPath_ && !path_.empty()) pathClosed_.back() = true;
}

// Cubic Bézier segments flattened: the start point, then three points per segment.
Figure flattenBeziers(PointF start, const Figure& controls) {
    Figure out;
    PointF p0 = start;
    for (size_t i = 0; i + 2 < controls.size(); i += 3) {
        const PointF p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        constexpr int kSteps = 16;
        for (int s = 1; s <= kSteps; ++s) {
            const double t = double(s) / kSteps, u = 1 - t;
            out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
        // Each segment begins where the last one ended. At the final step u is 0, so the last
        // point produced is exactly p3 and the pieces join without a gap.
        p0 = p3;
    }
    return out;
}

// The count is checked by dividing the space left, which cannot overflow as multiplying the count
// could. A record of 44 bytes has 16 for points, so it may hold 4 small points or 2 large ones.
bool EmfPlayer::polyPoints(const uint8_t* r, size_t size, bool small, Figure& points) {
    if (size < 28) return false;
    const uint32_t count = u32(r + 24);
    const size_t pointSize = small ? 4 : 8;
    if (count > (size - 28) / pointSize) return false;
    points.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = r + 28 + i * pointSize;
        points[i] = small ? PointF{double(i16(p)), double(i16(p + 2))} : PointF{double(i32(p)), double(i32(p + 4))};
    }
    return true;
}

bool EmfPlayer::polyPolyPoints(const uint8_t* r, size_t size, bool small, std::vector<Figure>& figures) {
    if (size < 32) return false;
    const uint32_t polygons = u32(r + 24), total = u32(r + 28);
    const size_t pointSize = small ? 4 : 8;
    if (polygons > (size - 32) / 4) return false;
    // The points of all figures follow the table of counts as one run. With 3 figures the table
    // ends at 32 + 12 = 44, and `next` walks on from there across the figures.
    const size_t pointsAt = 32 + size_t(polygons) * 4;
    if (total > (size - pointsAt) / pointSize) return false;
    size_t next = 0;
    for (uint32_t k = 0; k < polygons; ++k) {
        const uint32_t n = u32(r + 32 + 4 * k);
        // The separate counts may not add up to more than the total, which is what was checked
        // against the record size. `next` never exceeds the total, so the subtraction cannot wrap.
        // Points beyond the sum of the counts are ignored.
        if (n > total - next) return false;
        Figure f(n);
        for (uint32_t i = 0; i < n; ++i, ++next) {
            const uint8_t* p = r + pointsAt + next * pointSize;
            f[i] = small ? PointF{double(i16(p)), double(i16(p + 2))} : PointF{double(i32(p)), double(i32(p + 4))};
        }
        figures.push_back(std::move(f));
    }
    return true;
}

// The arc of the ellipse in the box from the ray through `start` to the ray through `end`, in the
// arc direction (counter-clockwise as seen unless set otherwise); the whole ellipse with `full`.
Figure EmfPlayer::ellipseArc(const int32_t box[4], PointF start, PointF end, bool full) const {
    const double cx = (double(box[0]) + box[2]) / 2, cy = (double(box[1]) + box[3]) / 2;
    const double rx = std::fabs(double(box[2]) - box[0]) / 2, ry = std::fabs(double(box[3]) - box[1]) / 2;
    double a0 = 0, sweep = 2 * M_PI;
    if (!full) {
        // Finds the ellipse's parameter angle for the ray, not the ray's own angle. Dividing each
        // distance by its radius is replaced by multiplying with the other one, which avoids
        // dividing by zero in a flat box. For a box of 100 by 50, a ray through the top right
        // corner gives 45 degrees. The minus sign is there because y grows downwards.
        a0 = std::atan2(-(start.y - cy) * (rx > 0 ? rx : 1), (start.x - cx) * (ry > 0 ? ry : 1));
        const double a1 = std::atan2(-(end.y - cy) * (rx > 0 ? rx : 1), (end.x - cx) * (ry > 0 ? ry : 1));
        sweep = a1 - a0;
        // The sweep is brought to the sign of the direction. Equal start and end rays give a sweep
        // of 0, which both loops turn into a whole turn, so they draw the full ellipse rather than
        // nothing.
        if (state_.clockwise) {
            while (sweep >= 0) sweep -= 2 * M_PI;
        } else {
            while (sweep <= 0) sweep += 2 * M_PI;
        }
    }
    const int steps = 64;
    Figure f;
    // An arc needs both of its ends and gets 65 points. A whole ellipse gets 64, because the last
    // would repeat the first and the figure is closed by its flag.
    for (int i = 0; i <= steps - (full ? 1 : 0); ++i) {
        const double a = a0 + sweep * i / steps;
        f.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return f;
}

// Reads up to byte 40 of the record, which the caller must have checked. The four kinds share one
// arc: an arc stays open, a chord is closed straight across, a pie is closed through the centre,
// and the fourth joins the arc to the current position and moves it.
void EmfPlayer::drawArc(uint32_t type, const uint8_t* r) {
    int32_t box[4];
    for (int i = 0; i < 4; ++i) box[i] = i32(r + 8 + 4 * i);
    const PointF start{double(i32(r + 24)), double(i32(r + 28))}, end{double(i32(r + 32)), double(i32(r + 36))};
    Figure f = ellipseArc(box, start, end, false);
    if (type == kArc) return drawFigures({f}, false, false);
    if (type == kArcTo) return lineTo(f);
    if (type == kPie) f.push_back({(double(box[0]) + box[2]) / 2, (double(box[1]) + box[3]) / 2});
    drawFigures({f}, true, true);
}

// Returns null when the ranges do not fit the record or the bitmap cannot be decoded. blit() then
// draws nothing, and a pattern brush falls back to its solid colour.
std::shared_ptr<Image> EmfPlayer::readDib(const uint8_t* r, size_t size, uint32_t offBmi, uint32_t cbBmi,
                                          uint32_t offBits, uint32_t cbBits) const {
    // Each length is compared with the space left after its offset, not added to it, because the
    // sum of two large 32-bit values could wrap and appear to fit.
    if (cbBmi < 12 || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits)
        return nullptr;
    // Uncompressed rows must all be there; compressed ones are bounded in size, so a small
    // record cannot ask for a huge bitmap.
    const uint8_t* bmi = r + offBmi;
    const bool core = u32(bmi) == 12;
    if (!core && cbBmi < 40) return nullptr;
    // The short header holds 16-bit sizes and the long one signed 32-bit sizes, where a negative
    // height is a legal row order. The value is widened before taking its size, since the smallest
    // int32 has no positive counterpart in 32 bits.
    const uint64_t width = core ? uint16_t(bmi[4] | bmi[5] << 8) : uint64_t(std::abs(int64_t(i32(bmi + 4))));
    const uint64_t height = core ? uint16_t(bmi[6] | bmi[7] << 8) : uint64_t(std::abs(int64_t(i32(bmi + 8))));
    const uint32_t bits = core ? uint16_t(bmi[10] | bmi[11] << 8) : uint16_t(bmi[14] | bmi[15] << 8);
    const uint32_t compression = core ? 0 : u32(bmi + 16);
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes.
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    if (compression == 0 || compression == 3) {
        if (stride * height > cbBits) return nullptr;
    } else if (width * height > (uint64_t(1) << 24)) {
        return nullptr;
    }
    // The header and the bits make a BMP file once a file header is put in front.
    std::vector<uint8_t> file(14 + size_t(cbBmi) + cbBits);
    // The pixel offset is 14 bytes of file header plus the bitmap header with whatever colour
    // table came with it, as both are copied below in one block. A 40-byte header with 16 colours
    // has cbBmi = 104 and its pixels at 118.
    const uint32_t total = uint32_t(file.size()), pixels = 14 + cbBmi;
    const uint8_t fileHeader[14] = {'B', 'M', uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16),
                                    uint8_t(total >> 24), 0, 0, 0, 0, uint8_t(pixels), uint8_t(pixels >> 8),
                                    uint8_t(pixels >> 16), uint8_t(pixels >> 24)};
    std::memcpy(file.data(), fileHeader, 14);
    std::memcpy(file.data() + 14, r + offBmi, cbBmi);
    if (cbBits) std::memcpy(file.data() + pixels, r + offBits, cbBits);
    auto dib = std::make_shared<Image>();
    if (!bmpCodec().decode(file.data(), file.size(), *dib) || !dib->isValid()) return nullptr;
    return dib;
}

void EmfPlayer::blit(const uint8_t* r, size_t size, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t offBmi,
                     uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, uint32_t rop) {
    // Two opposite corners are mapped and passed on in the order they come out, so a negative
    // width or an axis pointing up reaches the canvas as a second corner before the first.
    const Figure corners = toOutput(Figure{{double(x), double(y)}, {double(x) + w, double(y) + h}});
    if (cbBmi == 0) {
        // No source: the raster operation paints the box with the brush, white or black.
        Paint paint = brushPaint();
        // These two codes are the standard WHITENESS and BLACKNESS operations. Any other code
        // without a source paints with the current brush.
        if (rop == 0x00FF0062) paint = [](int32_t, int32_t) { return rgb(255, 255, 255); };
        if (rop == 0x00000042) paint = [](int32_t, int32_t) { return rgb(0, 0, 0); };
        const Figure box{corners[0], {corners[1].x, corners[0].y}, corners[1], {corners[0].x, corners[1].y}};
        canvas_.fill({box}, false, paint);
        return;
    }
    if (auto dib = readDib(r, size, offBmi, cbBmi, offBits, cbBits))
        canvas_.blit(*dib, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

void EmfPlayer::text(const uint8_t* r, size_t size, bool wide) {
    if (size < 76) return;
    const PointF reference{double(i32(r + 36)), double(i32(r + 40))};
    const uint32_t count = u32(r + 44), offString = u32(r + 48);
    const size_t charSize = wide ? 2 : 1;
    // The string may lie anywhere in the record, so its offset is checked first and the count is
    // then compared with the characters that fit behind it.
    if (offString > size || count > (size - offString) / charSize) return;
    TextInfo info;
    // Longer strings are cut to the buffer, with one place kept for the closing zero. Text in the
    // single-byte form is widened byte by byte, without a code page.
    size_t n = std::min<size_t>(count, std::size(info.text) - 1);
    for (size_t i = 0; i < n; ++i)
        info.text[i] = wide ? char16_t(r[offString + 2 * i] | r[offString + 2 * i + 1] << 8) : char16_t(r[offString + i]);
    info.text[n] = 0;
    if (n == 0) return;
    // The font's height through the mapping; at least a pixel.
    const Affine m = logicalToOutput();
    const double scale = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
    info.font = state_.font;
    double height = state_.font.height * scale;
    // The sign is kept because a negative height in a LogFont asks for character height and a
    // positive one for cell height. Heights below one pixel, 0 included, become 1 or -1.
    if (std::fabs(height) < 1) height = height < 0 ? -1 : 1;
    if (!std::isfinite(height) || std::fabs(height) > 2048) return;
    info.font.height = int32_t(std::lround(height));
    // Packed with red in the low byte, the layout colorRef() unpacks.
    info.textColor = uint32_t(state_.textColour.red) | uint32_t(state_.textColour.green) << 8 |
                     uint32_t(state_.textColour.blue) << 16;
    info.smooth = 1;
    info.opaque = state_.opaqueBack && (u32(r + 52) & 0x2) ? 1 : 0;  // ETO_OPAQUE
    info.backgroundColor = uint32_t(state_.backColour.red) | uint32_t(state_.backColour.green) << 8 |
                           uint32_t(state_.backColour.blue) << 16;
    const uint32_t align = state_.textAlign;
    const bool fromPosition = align & 1;  // TA_UPDATECP
    const PointF at = toOutput(fromPosition ? state_.position : reference);
    uint32_t blockW = 0, blockH = 0;
    // The block has to be measured with the scaled font before the alignment is applied, as
    // centring, right and bottom alignment all move the text by the measured size.
    if (!measureText(info, blockW, blockH)) return;
    double x = at.x, y = at.y;
    // The value for centre contains the bit for right, so the two bits are compared together and
    // not tested one at a time.
    switch (align & 6) {
    case 6: x -= blockW / 2.0; break;  // centre
    case 2: x -= blockW; break;        // right
    default: break;
    }
    const double pixelHeight = std::fabs(info.font.height);
    // Baseline alignment contains the bottom bit and must be tested first. A font 20 pixels high
    // moves up by 16 to put its baseline near the reference point.
    if ((align & 24) == 24) y -= pixelHeight * 0.8;  // baseline: about the ascent above
    else if (align & 8) y -= blockH;                   // bottom
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return;
    // Tenths of a degree, anticlockwise on the device.
    const double degrees = state_.font.escapement / 10.0;
    // Whole turns count as straight text. The turned form gets both the aligned corner and the
    // unaligned reference point. An escapement of 900 is 90 degrees.
    if (std::fmod(degrees, 360.0) != 0) return canvas_.turnedText(x, y, at.x, at.y, degrees, info);
    canvas_.text(int32_t(std::lround(x)), int32_t(std::lround(y)), info);
}

// Region data: a 32-byte header whose last 16 bytes are the bounding rectangle, in device units.
ClipBox EmfPlayer::regionBounds(const uint8_t* data, size_t size, bool& ok) const {
    ok = size >= 32;
    if (!ok) return {};
    // Only the device map is applied, because clip regions are not in logical units and the world
    // and page mapping must not touch them. fillRegion() differs here and uses the full mapping.
    const PointF a = device_.apply({double(i32(data + 16)), double(i32(data + 20))});
    const PointF b = device_.apply({double(i32(data + 24)), double(i32(data + 28))});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void EmfPlayer::fillRegion(const uint8_t* data, size_t size, const Paint& paint) {
    if (size < 32) return;
    const uint32_t count = u32(data + 8);
    if (count > (size - 32) / 16) return;
    std::vector<Figure> boxes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 32 + 16 * i;
        const double l = i32(p), t = i32(p + 4), rr = i32(p + 8), b = i32(p + 12);
        boxes.push_back(toOutput(Figure{{l, t}, {rr, t}, {rr, b}, {l, b}}));
    }
    // The rectangles are filled as one shape with the winding rule, so places where they overlap
    // stay painted. Under the alternate rule they would cancel out.
    canvas_.fill(boxes, true, paint);
}

// The state and the canvas must always get the same box, because restoreClip() rebuilds the canvas
// clip from the state alone. Intersecting when no clip is set simply takes the new box.
void EmfPlayer::applyClip(ClipBox box, bool intersect) {
    if (intersect && state_.clip) {
        box.left = std::max(box.left, state_.clip->left);
        box.top = std::max(box.top, state_.clip->top);
        box.right = std::min(box.right, state_.clip->right);
        box.bottom = std::min(box.bottom, state_.clip->bottom);
    }
    state_.clip = box;
    canvas_.setClip(box);
}

void EmfPlayer::restoreClip() {
    if (state_.clip) canvas_.setClip(*state_.clip);
    else canvas_.resetClip();
}

// A case must call need() before it reads fields, since the helpers below do not check the size
// themselves. Records that are understood but have no effect return true; false ends the playing
// and marks the file as damaged.
bool EmfPlayer::play(uint32_t type, const uint8_t* r, size_t size) {
    // Fixed-size records: the smallest size each needs.
    auto need = [&](size_t n) { return size >= n; };
    auto point = [&](size_t at) { return PointF{double(i32(r + at)), double(i32(r + at + 4))}; };
    // Handles at or above the header's count give null, which limits how many table entries a file
    // can create. An entry comes into being on first use with kind kNone.
    auto object = [&](uint32_t index) -> Object* { return index < header_.handles ? &objects_[index] : nullptr; };
    DcState& s = state_;
    switch (type) {
    case kPolyBezier: case kPolyBezier16: case kPolygon: case kPolygon16: case kPolyline: case kPolyline16:
    case kPolyBezierTo: case kPolyBezierTo16: case kPolylineTo: case kPolylineTo16: {
        const bool small = type >= kPolyBezier16;
        Figure points;
        if (!polyPoints(r, size, small, points)) return false;
        // Turns a 16-bit record number into its 32-bit counterpart, so 88 becomes 88 - 85 + 2 = 5
        // and one set of cases serves both sizes.
        switch (small ? type - kPolyBezier16 + kPolyBezier : type) {
        case kPolyBezier:
            if (!points.empty()) {
                Figure curve{points[0]};
                Figure rest = flattenBeziers(points[0], Figure(points.begin() + 1, points.end()));
                curve.insert(curve.end(), rest.begin(), rest.end());
                drawFigures({curve}, false, false);
            }
            break;
        case kPolygon: drawFigures({points}, true, true); break;
        case kPolyline: drawFigures({points}, false, false); break;
        case kPolyBezierTo: lineTo(flattenBeziers(s.position, points)); break;
        default: lineTo(points); break;
        }
        return true;
    }
    case kPolyPolyline: case kPolyPolygon: case kPolyPolyline16: case kPolyPolygon16: {
        std::vector<Figure> figures;
        if (!polyPolyPoints(r, size, type >= kPolyPolyline16, figures)) return false;
        const bool polygon = type == kPolyPolygon || type == kPolyPolygon16;
        drawFigures(figures, polygon, polygon);
        return true;
    }
    case kSetWindowExt: case kSetWindowOrg: case kSetViewportExt: case kSetViewportOrg: {
        if (!need(16)) return false;
        double* target = type == kSetWindowExt ? s.windowExt : type == kSetWindowOrg ? s.windowOrg
                         : type == kSetViewportExt ? s.viewportExt : s.viewportOrg;
        target[0] = i32(r + 8);
        target[1] = i32(r + 12);
        return true;
    }
    case kScaleViewportExt: case kScaleWindowExt: {
        if (!need(24)) return false;
        double* target = type == kScaleWindowExt ? s.windowExt : s.viewportExt;
        const int32_t xNum = i32(r + 8), xDen = i32(r + 12), yNum = i32(r + 16), yDen = i32(r + 20);
        // A zero divisor leaves both axes as they were. The product is formed in double, so large
        // factors do not overflow.
        if (xDen != 0 && yDen != 0) {
            target[0] = target[0] * xNum / xDen;
            target[1] = target[1] * yNum / yDen;
        }
        return true;
    }
    case kSetPixel:
        if (!need(20)) return false;
        if (!inPath_) {
            const PointF p = toOutput(point(8));
            // The limit keeps the rounded position within int32, as converting a larger double
            // would be undefined.
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9)
                canvas_.setPixel(int32_t(std::floor(p.x)), int32_t(std::floor(p.y)), colorRef(u32(r + 16)));
        }
        return true;
    case kSetMapMode: case kSetBkMode: case kSetPolyFillMode: case kSetTextAlign: case kSetTextColor:
    case kSetBkColor: case kSetArcDirection: case kSaveDc: case kRestoreDc: case kSelectObject: case kDeleteObject: {
        // The save record is a bare header of 8 bytes, while the others here carry one 32-bit
        // value after it.
        if (!need(type == kSaveDc ? 8 : 12)) return false;
        const uint32_t v = type == kSaveDc ? 0 : u32(r + 8);
        switch (type) {
        case kSetMapMode: s.mapMode = v; break;
        case kSetBkMode: s.opaqueBack = v == 2; break;
        case kSetPolyFillMode: s.winding = v == 2; break;
        case kSetTextAlign: s.textAlign = v; break;
        case kSetTextColor: s.textColour = colorRef(v); break;
        case kSetBkColor: s.backColour = colorRef(v); break;
        case kSetArcDirection: s.clockwise = v == 2; break;
        case kSaveDc:
            // The stack is limited so that a file made of save records cannot use up the memory.
            // Saves beyond 4096 are ignored.
            if (saved_.size() < 4096) saved_.push_back(s);
            break;
        case kRestoreDc: {
            // Negative: that many states back; positive: the n-th saved state.
            const int32_t n = int32_t(v);
            // With three states saved, -1 gives index 2, the latest, and 1 gives index 0, the
            // first. A number outside the stack leaves everything unchanged.
            const size_t keep = n < 0 ? (size_t(-int64_t(n)) <= saved_.size() ? saved_.size() + n : SIZE_MAX)
                                      : (n >= 1 && size_t(n) <= saved_.size() ? size_t(n) - 1 : SIZE_MAX);
            if (keep == SIZE_MAX) break;
            state_ = saved_[keep];
            // The restored state and those saved after it leave the stack, so the same state
            // cannot be restored twice. The canvas holds its own clip and has to be brought in
            // line as well.
            saved_.resize(keep);
            restoreClip();
            break;
        }
        case kSelectObject: {
            // The object is copied into the state by kind. An unknown handle or a deleted object
            // yields kNone and the current tools stay selected.
            const Object o = (v & 0x80000000) ? stockObject(v) : (object(v) ? *object(v) : Object{});
            if (o.kind == Object::kPen) s.pen = o.pen;
            if (o.kind == Object::kBrush) s.brush = o.brush;
            if (o.kind == Object::kFont) s.font = o.font;
            break;
        }
        case kDeleteObject:
            if (Object* o = object(v)) *o = Object{};
            break;
        }
        return true;
    }
    case kMoveTo:
        if (!need(16)) return false;
        s.position = point(8);
        if (inPath_) {
            // Moving inside a path starts a new open figure that holds just this point, and
            // lineTo() extends it.
            path_.push_back({s.position});
            pathClosed_.push_back(false);
        }
        return true;
    case kLineTo:
        if (!need(16)) return false;
        lineTo({point(8)});
        return true;
    case kIntersectClipRect: {
        if (!need(24)) return false;
        const Figure c = toOutput(Figure{point(8), point(16)});
        // The corners are sorted after mapping, because an axis that points up swaps top and
        // bottom.
        applyClip({std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                   std::max(c[0].y, c[1].y)}, true);
        return true;
    }
    case kSetWorldTransform: case kModifyWorldTransform: {
        if (!need(type == kSetWorldTransform ? 32 : 36)) return false;
        // The record's six floats are in the same order as the members of Affine. A matrix with an
        // infinite or NaN entry is ignored and the old transform stays, so it cannot spread into
        // later points.
        const Affine m{f32(r + 8), f32(r + 12), f32(r + 16), f32(r + 20), f32(r + 24), f32(r + 28)};
        for (double v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
            if (!std::isfinite(v)) return true;
        // The setting record has no mode field and is handled as mode 4, replacing the transform.
        const uint32_t mode = type == kSetWorldTransform ? 4 : u32(r + 32);
        if (mode == 1) s.world = Affine{};
        else if (mode == 2) s.world = s.world.after(m);  // the new map first
        else if (mode == 3) s.world = m.after(s.world);
        else if (mode == 4) s.world = m;
        return true;
    }
    case kCreatePen: {
        if (!need(28)) return false;
        if (Object* o = object(u32(r + 8))) {
            const uint32_t style = u32(r + 12);
            *o = Object{};
            o->kind = Object::kPen;
            o->pen.visible = (style & 0xF) != 5;
            o->pen.width = i32(r + 16);
            o->pen.dash = o->pen.width <= 1 ? style & 0xF : 0;  // wider pens of this record draw solid
            // Pens of width 1 or less count as cosmetic, so they stay one pixel wide however the
            // drawing is scaled.
            o->pen.cosmetic = o->pen.width <= 1;
            o->pen.colour = colorRef(u32(r + 24));
        }
        return true;
    }
    case kExtCreatePen: {
        if (!need(48)) return false;
        if (Object* o = object(u32(r + 8))) {
            const uint32_t style = u32(r + 28);
            *o = Object{};
            o->kind = Object::kPen;
            o->pen.visible = (style & 0xF) != 5 && u32(r + 36) != 1;  // PS_NULL or a hollow brush
            // These bits hold the pen type, where zero is cosmetic. Such a pen ignores its width
            // in penWidth(), while a geometric one scales with the mapping and may be dashed at
            // any width.
            o->pen.cosmetic = (style & 0xF0000) == 0;
            o->pen.dash = style & 0xF;
            o->pen.width = u32(r + 32);
            o->pen.colour = colorRef(u32(r + 40));
        }
        return true;
    }
    case kCreateBrush: {
        if (!need(24)) return false;
        if (Object* o = object(u32(r + 8))) {
            const uint32_t style = u32(r + 12);
            *o = Object{};
            o->kind = Object::kBrush;
            o->brush.style = style == 1 ? Brush::kNull : style == 2 ? Brush::kHatched : Brush::kSolid;
            o->brush.colour = colorRef(u32(r + 16));
            o->brush.hatch = u32(r + 20);
        }
        return true;
    }
    case kCreateMonoBrush: case kCreateDibPatternBrush: {
        if (!need(32)) return false;
        if (Object* o = object(u32(r + 8))) {
            *o = Object{};
            o->kind = Object::kBrush;
            o->brush.style = Brush::kPattern;
            // The colour used when readDib() returns null and the brush has to paint as a solid
            // one.
            o->brush.colour = rgb(0, 0, 0);
            o->brush.pattern = readDib(r, size, u32(r + 16), u32(r + 20), u32(r + 24), u32(r + 28));
        }
        return true;
    }
    case kCreateFont: {
        if (!need(104)) return false;
        if (Object* o = object(u32(r + 8))) {
            *o = Object{};
            o->kind = Object::kFont;
            LogFont& f = o->font;
            f.height = i32(r + 12);
            f.width = i32(r + 16);
            f.escapement = i32(r + 20);
            f.orientation = i32(r + 24);
            f.weight = i32(r + 28);
            f.italic = r[32];
            f.underline = r[33];
            f.strikeOut = r[34];
            f.charSet = r[35];
            // Names are stored as 16-bit characters from byte 40. Thirty-one are read, ending at
            // byte 102 within the checked 104, and the last place is set to zero so the name is
            // terminated even when the record fills it.
            for (int i = 0; i < 31; ++i) f.faceName[i] = char16_t(r[40 + 2 * i] | r[41 + 2 * i] << 8);
            f.faceName[31] = 0;
        }
        return true;
    }
    case kEllipse: case kRectangle: case kRoundRect: {
        if (!need(type == kRoundRect ? 32 : 24)) return false;
        int32_t box[4];
        for (int i = 0; i < 4; ++i) box[i] = i32(r + 8 + 4 * i);
        const double l = box[0], t = box[1], rr = box[2], b = box[3];
        Figure f;
        if (type == kEllipse) {
            f = ellipseArc(box, {}, {}, true);
        } else if (type == kRectangle) {
            f = {{l, t}, {rr, t}, {rr, b}, {l, b}};
        } else {
            // Quarter ellipses of the corner size at each corner.
            const double cw = std::min(std::fabs(rr - l), std::fabs(double(i32(r + 24)))) / 2;
            const double ch = std::min(std::fabs(b - t), std::fabs(double(i32(r + 28)))) / 2;
            // A corner is half the given size, but never more than half the box. In a box 100
            // wide, a corner width of 20 gives a radius of 10, and one of 300 gives 50, which
            // makes the ends fully round.
            const double x0 = std::min(l, rr), x1 = std::max(l, rr), y0 = std::min(t, b), y1 = std::max(t, b);
            // The corner centres run top right, top left, bottom left, bottom right, matching the
            // quarter turns in the loop below. The points therefore go round the outline once
            // without crossing, and the straight sides appear between the quarters.
            const double cx[4] = {x1 - cw, x0 + cw, x0 + cw, x1 - cw}, cy[4] = {y0 + ch, y0 + ch, y1 - ch, y1 - ch};
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i <= 8; ++i) {
                    const double a = M_PI / 2 * (q + i / 8.0);
                    f.push_back({cx[q] + cw * std::cos(a), cy[q] - ch * std::sin(a)});
                }
        }
        drawFigures({f}, true, true);
        return true;
    }
    case kArc: case kChord: case kPie: case kArcTo:
        if (!need(40)) return false;
        drawArc(type, r);
        return true;
    case kBeginPath:
        inPath_ = true;
        path_.clear();
        pathClosed_.clear();
        return true;
    case kEndPath:
        inPath_ = false;
        pathOut_.clear();
        // The path is fixed in output pixels with the mapping in force now. Mapping records
        // between here and the fill or stroke no longer move it.
        for (const Figure& f : path_) pathOut_.push_back(toOutput(f));
        pathOutClosed_ = pathClosed_;
        return true;
    case kAbortPath:
        inPath_ = false;
        path_.clear();
        pathClosed_.clear();
        pathOut_.clear();
        return true;
    case kCloseFigure:
        closeFigure();
        return true;
    case kFillPath: case kStrokeAndFillPath: case kStrokePath: {
        if (type != kStrokePath && state_.brush.style != Brush::kNull)
            canvas_.fill(pathOut_, s.winding, brushPaint());
        if (type != kFillPath)
            for (size_t i = 0; i < pathOut_.size(); ++i)
                strokeFigure(pathOut_[i], pathOutClosed_[i] || type == kStrokeAndFillPath);
        pathOut_.clear();
        return true;
    }
    case kSelectClipPath: {
        // The path's bounding box stands for the path.
        if (pathOut_.empty()) return true;
        // Starts inside out, so the first point sets all four sides.
        ClipBox box{1e18, 1e18, -1e18, -1e18};
        for (const Figure& f : pathOut_)
            for (const PointF& p : f) {
                box.left = std::min(box.left, p.x);
                box.top = std::min(box.top, p.y);
                box.right = std::max(box.right, p.x);
                box.bottom = std::max(box.bottom, p.y);
            }
        // Mode 1 narrows the present clip. Any other mode, or a record too short to hold one,
        // replaces it.
        applyClip(box, need(12) && u32(r + 8) == 1);  // RGN_AND
        pathOut_.clear();
        return true;
    }
    case kExtSelectClipRgn: {
        if (!need(16)) return false;
        const uint32_t bytes = u32(r + 8), mode = u32(r + 12);
        if (bytes > size - 16) return false;
        if (mode == 5 && bytes == 0) {  // RGN_COPY without a region: no clipping
            state_.clip.reset();
            canvas_.resetClip();
            return true;
        }
        bool ok = false;
        const ClipBox box = regionBounds(r + 16, bytes, ok);
        // The region's bounding box stands for the region. Other combining modes, and region data
        // too short for its header, leave the clip as it was.
        if (ok && (mode == 1 || mode == 5)) applyClip(box, mode == 1);  // RGN_AND, RGN_COPY
        return true;
    }
    case kFillRgn: case kPaintRgn: {
        if (!need(type == kFillRgn ? 32 : 28)) return false;
        const uint32_t bytes = u32(r + 24);
        const size_t at = type == kFillRgn ? 32 : 28;
        if (bytes > size - at) return false;
        Paint paint = brushPaint();
        if (type == kFillRgn) {
            const uint32_t index = u32(r + 28);
            const Object o = (index & 0x80000000) ? stockObject(index) : (object(index) ? *object(index) : Object{});
            // Without a usable brush there is nothing to paint with, so the record is passed over
            // and playing continues.
            if (o.kind != Object::kBrush) return true;
            const Brush keep = s.brush;
            // brushPaint() reads the state, so the record's brush is put there for one call and
            // the selected one is put back right after. The paint keeps its own copy.
            s.brush = o.brush;
            paint = brushPaint();
            s.brush = keep;
        }
        fillRegion(r + at, bytes, paint);
        return true;
    }
    case kBitBlt: case kStretchBlt:
        if (!need(type == kBitBlt ? 100 : 108)) return false;
        blit(r, size, i32(r + 24), i32(r + 28), i32(r + 32), i32(r + 36), u32(r + 84), u32(r + 88), u32(r + 92),
             u32(r + 96), u32(r + 40));
        return true;
    case kStretchDiBits:
        if (!need(80)) return false;
        // Here the destination size comes at the end of the record, after the bitmap fields, and
        // not next to the position as in the other bitmap records.
        blit(r, size, i32(r + 24), i32(r + 28), i32(r + 72), i32(r + 76), u32(r + 48), u32(r + 52), u32(r + 56),
             u32(r + 60), u32(r + 68));
        return true;
    case kSetDiBitsToDevice:
        if (!need(76)) return false;
        // This record carries no raster operation, so the standard source copy code is passed.
        blit(r, size, i32(r + 24), i32(r + 28), i32(r + 40), i32(r + 44), u32(r + 48), u32(r + 52), u32(r + 56),
             u32(r + 60), 0x00CC0020);
        return true;
    case kExtTextOutA: case kExtTextOutW:
        if (!inPath_) text(r, size, type == kExtTextOutW);
        return true;
    default:
        return true;
    }
}

enum class PlayEnd { kComplete, kTruncated, kDamaged, kStopped };

// The data must have passed parseHeader(), which ensures that the first position is inside it.
// Without an image, as in the measuring pass, there is no progress and no way to stop early.
PlayEnd playRecords(const uint8_t* data, size_t size, EmfPlayer& player, Image* image) {
    size_t at = u32(data + 4);
    for (uint32_t records = 1;; ++records) {
        if (size - at < 8) return PlayEnd::kTruncated;
        const uint32_t type = u32(data + at), length = u32(data + at + 4);
        // A length of at least 8 guarantees that each round moves forward, and the last test keeps
        // the position within the data so that size - at cannot wrap.
        if (length < 8 || length % 4 != 0 || length > size - at) return PlayEnd::kTruncated;
        if (type == kEof) return PlayEnd::kComplete;
        if (!player.play(type, data + at, length)) return PlayEnd::kDamaged;
        at += length;
        // Checked once every 256 records, to keep the cost low for files with many small ones.
        if (image && (records & 255) == 0) {
            image->progress() = int32_t(uint64_t(at) * 100 / size);
            if (image->escaped()) return PlayEnd::kStopped;
        }
    }
}

// The header's picture box, unless the records draw nothing inside it: some writers put their
// logical units in the bounds and frame, which then miss the drawing. Such a picture is the box
// of what the records draw.
bool readPictureBox(const uint8_t* data, size_t size, EmfHeader& h) {
    if (!parseHeader(data, size, h)) return false;
    MetafileCanvas probe;
    probe.measure();
    EmfPlayer player(h, probe, Affine{});
    // The whole file is played once in reference-device pixels, just to collect the extent of the
    // drawing. How the playing ended does not matter: a damaged file is judged by what came before
    // the damage.
    playRecords(data, size, player, nullptr);
    ClipBox drawn;
    // A file that draws nothing counts as overlapping and keeps the header's box. Boxes that
    // merely touch count as overlapping too.
    const bool overlaps = !probe.measured(drawn) || (drawn.left <= h.box[2] && drawn.right >= h.box[0] &&
                                                     drawn.top <= h.box[3] && drawn.bottom >= h.box[1]);
    if (!overlaps) {
        EmfHeader fitted = h;
        // Widened to whole pixels: a drawing from 10.2 to 20.7 gets the box 10 to 21. The new box
        // is taken only when it gives an allowed size; otherwise the header's own is kept.
        fitted.box[0] = std::floor(drawn.left);
        fitted.box[1] = std::floor(drawn.top);
        fitted.box[2] = std::floor(drawn.right) + 1;
        fitted.box[3] = std::floor(drawn.bottom) + 1;
        if (sizeAt96Dpi(fitted)) h = fitted;
    }
    return sizeAt96Dpi(h);
}

// Plays the file into a picture of the header's size, or of `width` x `height` when given.
bool decodeEmf(const uint8_t* data, size_t size, Image& image, uint32_t width = 0, uint32_t height = 0) {
    EmfHeader header;
    if (!readPictureBox(data, size, header)) return image.fail("EMF: not an enhanced metafile");
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    // A given size replaces the pixel size but not the box, so the same part of the drawing is
    // stretched to fit, each axis with its own scale.
    if (width && height) {
        header.width = width;
        header.height = height;
    }
    MetafileCanvas canvas;
    if (!canvas.create(header.width, header.height, image)) return false;
    image.setType(kTypeWmf);
    image.setXDpi(int32_t(kOutputDpi));
    image.setYDpi(int32_t(kOutputDpi));
    const double sx = header.width / (header.box[2] - header.box[0]);
    const double sy = header.height / (header.box[3] - header.box[1]);
    // The left and top edges of the box go to 0 and the right and bottom edges to the full size.
    // For a box from 50 to 250 and a width of 100, the scale is 0.5 and the offset -25.
    EmfPlayer player(header, canvas, Affine{sx, 0, 0, sy, -header.box[0] * sx, -header.box[1] * sy});
    switch (playRecords(data, size, player, &image)) {
    case PlayEnd::kComplete: return finishSingleFrame(image);
    // What was drawn so far is kept with a warning. The second call still has to run, as it sets
    // the frame count and stores the copy when all frames are wanted.
    case PlayEnd::kTruncated: return keepDamaged(image, "EMF: file is truncated") && finishSingleFrame(image);
    case PlayEnd::kDamaged: return keepDamaged(image, "EMF: damaged record") && finishSingleFrame(image);
    case PlayEnd::kStopped: break;
    }
    return image.fail("EMF: loading stopped");
}

constexpr FormatDeclaration kMetafileDeclaration = {
    .type = kTypeWmf,
    .rowOrder = 11,
    .rowName = "WMF EMF files",
    .patterns = "*.wmf;*.emf",
    .suffixes = "wmf;emf",
    .supportedOrder = 10,
    .supportedPatterns = "*.wmf;*.emf",
    .opens = true,
    .saves = false,
};

class EmfCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeWmf; }
    const FormatDeclaration& declaration() const override { return kMetafileDeclaration; }
    const char* name() const override { return "EMF"; }
    // A quick look at the first record's type and the signature, which ends at byte 44. Data
    // accepted here can still be refused by parseHeader(), which needs 88 bytes and a usable box.
    bool detect(const uint8_t* data, size_t size) const override {
        return size >= 44 && u32(data) == kHeader && u32(data + 40) == kEmfSignature;
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        EmfHeader h;
        if (!readPictureBox(data, size, h)) return false;
        // The size comes from the same function decoding uses, so both agree, at the price of
        // playing the records once. The depth is 24 because the picture is drawn in full colour.
        out = HeaderInfo{h.width, h.height, 24, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeEmf(data, size, image); }
    bool canEncode() const override { return false; }
    bool encode(Image& image, ByteSink&) const override { return image.fail("Save WMF not supported"); }
};

}  // namespace

const FormatDeclaration& metafileDeclaration() { return kMetafileDeclaration; }

// Uses the bounds alone and plays no records, so the result may differ from the size readHeader()
// reports. Bounds from 0 to 1000 give 393.7, cut to 393. On failure the two outputs are left
// untouched.
bool pastedMetafileSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    EmfHeader header;
    if (!parseHeader(data, size, header)) return false;
    const double w = std::trunc((double(header.bounds[2]) - header.bounds[0]) * 0.39370078740157477);
    const double h = std::trunc((double(header.bounds[3]) - header.bounds[1]) * 0.39370078740157477);
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return false;
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool decodeMetafileAtSize(const uint8_t* data, size_t size, uint32_t width, uint32_t height, Image& image) {
    // Zero has to be refused here, because decodeEmf() takes a zero side to mean the header's own
    // size.
    if (!width || !height || width > kMaxSide || height > kMaxSide) return image.fail("EMF: picture size out of range");
    return decodeEmf(data, size, image, width, height);
}

const Codec& emfCodec() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The codec has no state of its own.
    static const EmfCodec codec;
    return codec;
}

}  // namespace kit
