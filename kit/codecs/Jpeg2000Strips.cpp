// Joining the code streams of strips of tile rows: the first strip's main header with the whole
// height, every strip's tile parts renumbered, one end marker; a JP2 file keeps its boxes.
#include "kit/codecs/Jpeg2000Strips.h"

namespace kit::jpeg2000 {
namespace {

constexpr uint16_t kStartOfCodestream = 0xFF4F, kImageAndTileSize = 0xFF51, kStartOfTile = 0xFF90,
                   kEndOfCodestream = 0xFFD9;

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
void putBe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void putBe32(uint8_t* p, uint32_t v) {
    putBe16(p, v >> 16);
    putBe16(p + 2, v);
}

struct Range {
    size_t begin = 0, end = 0;
};

// The boxes of a JP2 file that matter here: the code stream box and the image header's contents.
struct Jp2Boxes {
    Range codestreamBox, codestream;
    size_t imageHeader = 0;  // 0: none found
};

// Walks the boxes of [begin, end); calls visit(type, box, contents) for each. False when a box
// runs past the end.
template <class Visit>
bool walkBoxes(const std::vector<uint8_t>& file, size_t begin, size_t end, Visit visit) {
    for (size_t at = begin; at < end;) {
        if (end - at < 8) return false;
        uint64_t length = be32(&file[at]);
        size_t header = 8;
        if (length == 1) {
            if (end - at < 16) return false;
            length = uint64_t(be32(&file[at + 8])) << 32 | be32(&file[at + 12]);
            header = 16;
        } else if (length == 0) {
            length = end - at;
        }
        if (length < header || length > end - at) return false;
        visit(be32(&file[at + 4]), Range{at, at + size_t(length)}, Range{at + header, at + size_t(length)});
        at += size_t(length);
    }
    return true;
}

bool findJp2Boxes(const std::vector<uint8_t>& file, Jp2Boxes& boxes) {
    bool nested = true;
    const bool walked = walkBoxes(file, 0, file.size(), [&](uint32_t type, Range box, Range contents) {
        if (type == 0x6A703263) {  // jp2c
            boxes.codestreamBox = box;
            boxes.codestream = contents;
        } else if (type == 0x6A703268) {  // jp2h
            nested = walkBoxes(file, contents.begin, contents.end, [&](uint32_t inner, Range, Range data) {
                if (inner == 0x69686472 && data.end - data.begin >= 14) boxes.imageHeader = data.begin;  // ihdr
            });
        }
    });
    return walked && nested && boxes.codestream.end > boxes.codestream.begin && boxes.imageHeader;
}

// Where the first tile part starts (the end of the main header); 0 when the stream has none.
size_t firstTilePart(const uint8_t* stream, size_t size) {
    if (size < 4 || be16(stream) != kStartOfCodestream) return 0;
    for (size_t at = 2; at + 4 <= size;) {
        if (be16(stream + at) == kStartOfTile) return at;
        at += 2 + be16(stream + at + 2);
    }
    return 0;
}

// Appends the tile parts of one strip, numbering its tiles from `firstTile`.
std::string appendTileParts(const uint8_t* stream, size_t size, uint32_t firstTile, uint32_t tilesAcross,
                            std::vector<uint8_t>& out) {
    size_t at = firstTilePart(stream, size);
    if (!at) return "JPEG 2000: a strip has no tiles";
    while (at + 2 <= size && be16(stream + at) != kEndOfCodestream) {
        if (at + 12 > size || be16(stream + at) != kStartOfTile) return "JPEG 2000: a strip's tile part is damaged";
        const uint32_t tile = be16(stream + at + 4), length = be32(stream + at + 6);
        if (tile >= tilesAcross || length < 12 || length > size - at)
            return "JPEG 2000: a strip's tile part is damaged";
        const size_t start = out.size();
        out.insert(out.end(), stream + at, stream + at + length);
        putBe16(&out[start + 4], firstTile + tile);
        at += length;
    }
    return {};
}

}  // namespace

std::string joinTileStrips(const std::vector<std::vector<uint8_t>>& strips, uint32_t height, uint32_t tilesAcross,
                           std::vector<uint8_t>& out) {
    if (strips.empty()) return "JPEG 2000: nothing to join";
    const std::vector<uint8_t>& first = strips[0];
    Jp2Boxes boxes;
    const bool jp2 = first.size() >= 12 && be32(&first[4]) == 0x6A502020;  // the signature box
    if (jp2 && !findJp2Boxes(first, boxes)) return "JPEG 2000: the first strip's boxes are damaged";
    const Range stream = jp2 ? boxes.codestream : Range{0, first.size()};

    // The main header: the first strip's, which starts at the grid's top, made as high as the picture.
    const size_t headerEnd = firstTilePart(first.data() + stream.begin, stream.end - stream.begin);
    if (headerEnd < 40 || be16(&first[stream.begin + 2]) != kImageAndTileSize || be32(&first[stream.begin + 20]) != 0 ||
        be32(&first[stream.begin + 36]) != 0)
        return "JPEG 2000: the first strip's header is not as expected";
    std::vector<uint8_t> joined(first.begin() + long(stream.begin), first.begin() + long(stream.begin + headerEnd));
    putBe32(&joined[12], height);
    for (size_t k = 0; k < strips.size(); ++k) {
        const uint8_t* data = strips[k].data() + (k == 0 ? stream.begin : 0);
        const size_t size = k == 0 ? stream.end - stream.begin : strips[k].size();
        const std::string error = appendTileParts(data, size, uint32_t(k) * tilesAcross, tilesAcross, joined);
        if (!error.empty()) return error;
    }
    joined.push_back(uint8_t(kEndOfCodestream >> 8));
    joined.push_back(uint8_t(kEndOfCodestream & 0xFF));
    if (!jp2) {
        out = std::move(joined);
        return {};
    }

    // A JP2 file: its boxes around a new code stream box, the image header as high as the picture.
    out.assign(first.begin(), first.begin() + long(boxes.codestreamBox.begin));
    putBe32(&out[boxes.imageHeader], height);
    const uint64_t boxLength = joined.size() + 8;
    uint8_t header[16];
    size_t headerSize = 8;
    if (boxLength <= UINT32_MAX) {
        putBe32(header, uint32_t(boxLength));
    } else {
        putBe32(header, 1);
        putBe32(header + 8, uint32_t((boxLength + 8) >> 32));
        putBe32(header + 12, uint32_t(boxLength + 8));
        headerSize = 16;
    }
    putBe32(header + 4, 0x6A703263);
    out.insert(out.end(), header, header + headerSize);
    out.insert(out.end(), joined.begin(), joined.end());
    out.insert(out.end(), first.begin() + long(boxes.codestreamBox.end), first.end());
    return {};
}

}  // namespace kit::jpeg2000
