// MNG and JNG through libmng (its colour management on Little CMS): the animation is played
// on a clock of our own, and every picture it shows before waiting becomes a frame with that
// wait as its delay; a loop back to an earlier frame ends the reading. Writing gives a simple
// MNG: the image's frames (or the image) as embedded PNG pictures with their delays.
#include <cstdio>  // libmng includes libjpeg, which needs FILE

#include <libmng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/Interleaved.h"

namespace kit {

namespace {

constexpr size_t kMostFrames = 10000;
constexpr uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJngSignature[8] = {0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the callbacks share: the input, the canvas, the clock and the frames seen.
struct Playback {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> canvas;  // red, green, blue, alpha rows from the top
    uint32_t clock = 0, wait = 0;
    bool tooLarge = false;
};

Playback& of(mng_handle handle) {
    return *static_cast<Playback*>(mng_get_userdata(handle));
}

mng_ptr MNG_DECL allocate(mng_size_t length) {
    return std::calloc(1, length);
}  // libmng wants zeroed memory
void MNG_DECL release(mng_ptr p, mng_size_t) {
    std::free(p);
}
mng_bool MNG_DECL openStream(mng_handle) {
    return MNG_TRUE;
}
mng_bool MNG_DECL closeStream(mng_handle) {
    return MNG_TRUE;
}
mng_bool MNG_DECL readData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p got) {
    Playback& p = of(handle);
    const size_t n = std::min<size_t>(length, p.size - p.pos);
    std::memcpy(buffer, p.data + p.pos, n);
    p.pos += n;
    *got = mng_uint32(n);
    return MNG_TRUE;
}
mng_bool MNG_DECL processHeader(mng_handle handle, mng_uint32 width, mng_uint32 height) {
    Playback& p = of(handle);
    if (!width || !height || width > 65535 || height > 65535 ||
        uint64_t(width) * height > (uint64_t(1) << 28)) {
        p.tooLarge = true;
        return MNG_FALSE;
    }
    p.width = width, p.height = height;
    try {
        p.canvas.assign(size_t(width) * height * 4, 0);
    } catch (...) {
        p.tooLarge = true;
        return MNG_FALSE;
    }
    return mng_set_canvasstyle(handle, MNG_CANVAS_RGBA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}
mng_ptr MNG_DECL canvasLine(mng_handle handle, mng_uint32 line) {
    Playback& p = of(handle);
    return line < p.height ? p.canvas.data() + size_t(line) * p.width * 4 : nullptr;
}
mng_bool MNG_DECL refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
    return MNG_TRUE;
}
mng_uint32 MNG_DECL tickCount(mng_handle handle) {
    return of(handle).clock;
}
mng_bool MNG_DECL setTimer(mng_handle handle, mng_uint32 milliseconds) {
    of(handle).wait = milliseconds;
    return MNG_TRUE;
}

struct Session {
    mng_handle handle;
    explicit Session(Playback& p) : handle(mng_initialize(&p, allocate, release, MNG_NULL)) {}
    ~Session() {
        if (handle) mng_cleanup(&handle);
    }
};

bool addFrame(const Playback& p, uint32_t delayMs, std::vector<std::unique_ptr<Image>>& frames,
              Image& image) {
    auto frame = std::make_unique<Image>();
    if (!imageFromInterleaved(p.canvas.data(), size_t(p.width) * 4, p.width, p.height, 4, kTypeMng, *frame))
        return image.fail(frame->lastError());
    frame->info().frameDelay = (delayMs + 5) / 10;  // hundredths of a second
    frames.push_back(std::move(frame));
    return true;
}

bool decodeMng(const uint8_t* data, size_t size, Image& image) {
    Playback p;
    p.data = data;
    p.size = size;
    Session session(p);
    mng_handle h = session.handle;
    if (!h) return image.fail("MNG: out of memory");
    mng_setcb_openstream(h, openStream);
    mng_setcb_closestream(h, closeStream);
    mng_setcb_readdata(h, readData);
    mng_setcb_processheader(h, processHeader);
    mng_setcb_getcanvasline(h, canvasLine);
    mng_setcb_refresh(h, refresh);
    mng_setcb_gettickcount(h, tickCount);
    mng_setcb_settimer(h, setTimer);

    // Each layer shown becomes a frame; the layer's last picture before a wait is the one kept.
    // Once the whole file is read its layer count is known, and a layer beyond it means the
    // animation started over.
    std::vector<std::unique_ptr<Image>> frames;
    mng_retcode rc = mng_readdisplay(h);
    uint32_t lastLayer = 0;
    auto take = [&](uint32_t delay) {
        const uint32_t layer = mng_get_currentlayer(h), layers = mng_get_totallayers(h);
        if (layers && layer > layers) return false;
        if (!frames.empty() && layer == lastLayer) frames.pop_back();
        lastLayer = layer;
        return addFrame(p, delay, frames, image);
    };
    while (rc == MNG_NEEDTIMERWAIT && frames.size() < kMostFrames) {
        if (!take(p.wait)) break;
        if (image.escaped()) return image.fail("MNG: loading stopped");
        p.clock += std::max<uint32_t>(p.wait, 1);
        rc = mng_display_resume(h);
    }
    const bool ended = rc == MNG_NOERROR;
    if (ended && !p.canvas.empty()) take(frames.empty() ? 0 : frames.back()->info().frameDelay * 10);
    if (frames.empty()) {
        if (p.tooLarge) return image.fail("MNG: image too large");
        return image.fail(p.width ? "MNG: image data is damaged" : "MNG: not a MNG or JNG file");
    }
    const int32_t count = int32_t(frames.size()), selected = image.currentFrame();
    if (selected < 0 || selected >= count) return image.fail("Decode: frame index out of range");
    const bool keepAll = image.keepAllFrames();
    image = *frames[size_t(selected)];
    image.info().numFrames = count;
    image.info().frame = selected;
    if (keepAll) {
        for (int32_t i = 0; i < count; ++i)
            frames[size_t(i)]->info().numFrames = count, frames[size_t(i)]->info().frame = i;
        image.frames() = std::move(frames);
    }
    if (!ended && rc != MNG_NEEDTIMERWAIT) return keepDamaged(image, "MNG: image data is damaged");
    image.progress() = 100;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool putChunk(ByteSink& out, const char* type, const uint8_t* data, uint32_t length) {
    const uint8_t header[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                               uint8_t(length),       uint8_t(type[0]),      uint8_t(type[1]),
                               uint8_t(type[2]),      uint8_t(type[3])};
    uLong crc = crc32(0, header + 4, 4);
    if (length) crc = crc32(crc, data, length);
    const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    return out.write(header, 8) && (!length || out.write(data, length)) && out.write(tail, 4);
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

bool encodeMng(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("MNG: no image");
    std::vector<Image*> pictures;
    for (const auto& frame : image.frames())
        if (frame && frame->isValid()) pictures.push_back(frame.get());
    if (pictures.empty()) pictures.push_back(&image);
    uint32_t width = 0, height = 0;
    for (const Image* picture : pictures)
        width = std::max(width, picture->width()), height = std::max(height, picture->height());
    // Header: size, ticks per second (1000), layers, frames, play time, simplicity (0: unstated).
    uint8_t mhdr[28] = {};
    put32(mhdr, width), put32(mhdr + 4, height), put32(mhdr + 8, 1000);
    put32(mhdr + 16, uint32_t(pictures.size()));
    bool ok = out.write(kMngSignature, 8) && putChunk(out, "MHDR", mhdr, sizeof mhdr);
    for (Image* picture : pictures) {
        // A frame definition with this picture's delay (FRAM mode 1, delay changed for good).
        uint8_t fram[10] = {1, 0, 2, 0, 0, 0};
        put32(fram + 6, picture->info().frameDelay * 10);
        ok = ok && putChunk(out, "FRAM", fram, sizeof fram);
        std::vector<uint8_t> png;
        picture->clearLastError();
        if (!picture->encode(png, kTypePng)) return image.fail(picture->lastError());
        ok = ok && png.size() > 8 &&
             out.write(png.data() + 8, png.size() - 8);  // its chunks, not its signature
    }
    ok = ok && putChunk(out, "MEND", nullptr, 0);
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kMngDeclaration = {
    .type = kTypeMng,
    .rowOrder = 5,
    .rowName = "MNG files",
    .patterns = "*.mng;*.jng;*.png",
    .suffixes = "mng;jng",
    .supportedOrder = 17,
    .supportedPatterns = "*.mng;*.jng",
    .opens = true,
    .saves = true,
};

class MngCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeMng; }
    const FormatDeclaration& declaration() const override { return kMngDeclaration; }
    const char* name() const override { return "MNG"; }
    bool detect(const uint8_t* data, size_t size) const override {
        return size >= 8 &&
               (std::memcmp(data, kMngSignature, 8) == 0 || std::memcmp(data, kJngSignature, 8) == 0);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        // The first chunk (MHDR or JHDR) holds the size; frames are counted by playing.
        if (!detect(data, size) || size < 24) return false;
        auto be32 = [](const uint8_t* p) {
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        out = HeaderInfo{be32(data + 16), be32(data + 20), 24, 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeMng(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeMng(image, out); }
};

}  // namespace

const Codec& mngCodec() {
    static const MngCodec codec;
    return codec;
}

}  // namespace kit
