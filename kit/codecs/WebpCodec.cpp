// WebP through libwebp: still pictures, and animations whose frames are composed by libwebp's
// animation decoder. Writing takes the image's quality (100 is lossless) and keeps alpha; an
// animation is written as its shown frame.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/codecs/Formats.h"

namespace kit {

namespace {

// The four bytes between the two tags hold the RIFF size, which is not compared with the real size
// here.
bool isWebp(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Blue-green-red-alpha pixels, top-down, into the image and its alpha plane.
bool fromBgra(const uint8_t* bgra, uint32_t width, uint32_t height, Image& image) {
    if (!image.create(width, height, 24, kTypeWebp) || !image.alphaCreate())
        return image.fail("Image::Create can't allocate memory");
    // Stays true only if every pixel has alpha 255; the plane then carries nothing and is dropped
    // at the end.
    bool opaque = true;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = bgra + size_t(y) * width * 4;
        uint8_t* d = image.row(height - 1 - y);
        // The alpha plane is bottom-up like the colour rows but has no padding, exactly width
        // bytes a row. With height 10, source row 0 goes to row 9 of both.
        uint8_t* a = image.alphaPlane() + size_t(height - 1 - y) * width;
        for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            a[x] = s[3];
            opaque &= s[3] == 255;
        }
    }
    if (opaque) image.alphaDelete();
    return true;
}

// A picture with alpha takes a detour through a temporary buffer, because libwebp delivers the
// four channels interleaved while the image keeps alpha in a plane of its own. Without alpha,
// libwebp decodes directly into the image rows.
bool decodeStill(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features, Image& image) {
    const uint32_t width = uint32_t(features.width), height = uint32_t(features.height);
    if (features.has_alpha) {
        std::unique_ptr<uint8_t, void (*)(void*)> bgra(WebPDecodeBGRA(data, size, nullptr, nullptr), WebPFree);
        if (!bgra) return image.fail("WebP: image data is damaged");
        return fromBgra(bgra.get(), width, height, image);
    }
    if (!image.create(width, height, 24, kTypeWebp)) return false;
    // Kit rows are bottom-up: libwebp writes its top row at the last one and steps back a row at a
    // time, straight into the image, filtering on a thread of its own.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return image.fail("WebP: library version mismatch");
    config.options.use_threads = 1;
    config.output.colorspace = MODE_BGR;
    // The pixels belong to the image: libwebp must not allocate its own, and WebPFreeDecBuffer
    // below leaves them alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.row(height - 1);
    config.output.u.RGBA.stride = -int(image.rowBytes());
    config.output.u.RGBA.size = size_t(image.rowBytes()) * height;
    const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!decoded) {
        // Decoding may have stopped halfway, so the partly filled picture is thrown away.
        image.destroy();
        return image.fail("WebP: image data is damaged");
    }
    return true;
}

// Frames build on the canvas left by earlier ones, so decoding starts at frame 0 even when only a
// later one is wanted. The wanted frame is copied into the image, and with keepAllFrames each
// decoded frame also goes into its list.
bool decodeAnimation(const uint8_t* data, size_t size, Image& image) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return image.fail("WebP: library version mismatch");
    options.color_mode = MODE_BGRA;
    options.use_threads = 1;
    const WebPData bytes{data, size};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&bytes, &options),
                                                                          WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0)
        return image.fail("WebP: bad animation");
    const int32_t count = int32_t(info.frame_count), target = image.currentFrame();
    if (target < 0 || target >= count) return image.fail("Decode: frame index out of range");
    const bool keepAll = image.keepAllFrames();
    std::vector<std::unique_ptr<Image>> kept;
    int previous = 0;
    // For frame 3 of 10 this decodes frames 0 to 3, or 0 to 9 when all are kept.
    for (int32_t f = 0; f <= (keepAll ? count - 1 : target); ++f) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        // The pixels stay owned by the decoder and are overwritten by the next call, so fromBgra
        // copies them at once.
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
            // Damage up to the wanted frame is fatal. Past it the shown picture is already
            // complete, so the load succeeds with a warning and a shorter list.
            if (f <= target) return image.fail("WebP: animation data is damaged");
            image.setLoadWarning("WebP: animation data is damaged (the later frames are missing)");
            break;
        }
        auto frame = std::make_unique<Image>();
        if (!fromBgra(pixels, info.canvas_width, info.canvas_height, *frame)) return image.fail(frame->lastError());
        // Timestamps are running end times in milliseconds, so a frame's delay is the difference
        // to the one before. Ends at 100 and 170 give 10 and 7 hundredths; fractions are cut off.
        frame->info().frameDelay = uint32_t(std::max(0, timestamp - previous) / 10);  // hundredths
        frame->info().frame = f;
        frame->info().numFrames = count;
        previous = timestamp;
        if (f == target) {
            const uint32_t delay = frame->info().frameDelay;
            image = *frame;
            // Set again after the assignment, so the delay does not depend on the copy carrying it
            // over.
            image.info().frameDelay = delay;
        }
        if (keepAll) kept.push_back(std::move(frame));
    }
    // Done after the loop, since the assignment above replaces the image. When frames are not
    // kept, this leaves the list empty.
    image.frames() = std::move(kept);
    return true;
}

bool decodeWebp(const uint8_t* data, size_t size, Image& image) {
    WebPBitstreamFeatures features;
    if (!isWebp(data, size) || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        return image.fail("WebP: not a WebP file");
    if (features.width <= 0 || features.height <= 0) return image.fail("WebP: image has no pixels");
    // Both settings are read before decoding, which may replace the image's info, and are written
    // back from these copies afterwards.
    const bool keepAll = image.keepAllFrames();
    const int32_t frame = image.currentFrame();
    if (features.has_animation) {
        if (!decodeAnimation(data, size, image)) return false;
    } else {
        // A still picture has just one frame, so any index but 0 is out of range.
        if (frame != 0) return image.fail("Decode: frame index out of range");
        if (!decodeStill(data, size, features, image)) return false;
    }
    image.setType(kTypeWebp);
    image.info().keepAllFrames = keepAll;
    if (!features.has_animation) return finishSingleFrame(image);
    image.info().frame = frame;
    image.progress() = 100;
    return true;
}

// Pixels reach libwebp either straight from the image rows or through a packed top-down copy, then
// are encoded into a memory writer and passed to the sink in one piece.
bool encodeWebp(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("WebP: no image");
    const uint32_t width = image.width(), height = image.height();
    if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) return image.fail("WebP: image too large for the format");
    const bool alpha = image.hasAlpha();
    // 24-bit rows are blue-green-red already: libwebp reads them in place, from the top row (the
    // kit's last) a row back at a time. Other depths are expanded first.
    const bool inPlace = image.bpp() == 24 && !alpha;
    // Rows of the temporary copy are packed without padding: a width of 5 takes 20 bytes with
    // alpha and 15 without.
    const size_t stride = size_t(width) * (alpha ? 4 : 3);
    std::vector<uint8_t> pixels(inPlace ? 0 : stride * height);
    for (uint32_t y = 0; y < height && !inPlace; ++y) {
        uint8_t* d = pixels.data() + size_t(y) * stride;
        // The copy runs top-down, so its row 0 comes from the kit's last row.
        const uint32_t kitRow = height - 1 - y;
        for (uint32_t x = 0; x < width; ++x, d += alpha ? 4 : 3) {
            const Rgb c = image.pixelColor(int32_t(x), int32_t(kitRow), false);
            d[0] = c.blue, d[1] = c.green, d[2] = c.red;
            if (alpha) d[3] = image.alphaPlane()[size_t(kitRow) * width + x];
        }
    }
    const uint8_t* first = inPlace ? image.row(height - 1) : pixels.data();
    const int step = inPlace ? -int(image.rowBytes()) : int(stride);
    const float quality = std::clamp(image.jpegQuality(), 0.0f, 100.0f);
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return image.fail("WebP: library version mismatch");
    config.lossless = quality >= 100;
    // In lossless mode this number sets the compression effort, not the loss, so the image's 100
    // is not passed on.
    config.quality = config.lossless ? 75 : quality;
    config.exact = 1;  // keep the colour of fully transparent pixels
    config.thread_level = 1;
    // Must be set before the import, which fills either the ARGB or the YUV planes according to
    // it. Lossless coding works from ARGB.
    picture.use_argb = config.lossless;
    picture.width = int(width);
    picture.height = int(height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool imported = alpha ? WebPPictureImportBGRA(&picture, first, step) : WebPPictureImportBGR(&picture, first, step);
    const bool encoded = imported && WebPEncode(&config, &picture);
    // Frees the picture's planes only; the encoded bytes live in the writer.
    WebPPictureFree(&picture);
    // Releases the writer's buffer on each return below. The writer itself is a local, so the
    // deleter clears its contents and does not delete it.
    std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> owned(&writer, WebPMemoryWriterClear);
    if (!encoded) return image.fail("WebP: encoding failed");
    if (!out.write(writer.mem, writer.size)) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kWebpDeclaration = {
    .type = kTypeWebp,
    .rowOrder = 19,
    .rowName = "WebP files",
    .patterns = "*.webp",
    .suffixes = "web",
    .supportedOrder = 20,
    .supportedPatterns = "*.webp",
    .opens = true,
    .saves = true,
};

class WebpCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeWebp; }
    const FormatDeclaration& declaration() const override { return kWebpDeclaration; }
    const char* name() const override { return "WebP"; }
    bool detect(const uint8_t* data, size_t size) const override { return isWebp(data, size); }
    // Reports size and frame count without decoding pixels. Depth is 24 even for files with alpha,
    // since alpha is kept apart from the colour rows.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        WebPBitstreamFeatures features;
        if (!isWebp(data, size) || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
        int32_t frames = 1;
        if (features.has_animation) {
            const WebPData bytes{data, size};
            // The bitstream features only tell that there is an animation; counting its frames
            // needs the demuxer.
            std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&bytes), WebPDemuxDelete);
            if (!demux) return false;
            frames = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
        }
        out = HeaderInfo{uint32_t(features.width), uint32_t(features.height), 24, frames};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodeWebp(data, size, image); }
    bool encode(Image& image, ByteSink& out) const override { return encodeWebp(image, out); }
};

}  // namespace

// Built on the first call and shared by all callers; the codec has no fields, so nothing carries
// over between pictures.
const Codec& webpCodec() {
    static const WebpCodec codec;
    return codec;
}

}  // namespace kit
