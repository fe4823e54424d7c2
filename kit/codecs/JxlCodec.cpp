// JPEG XL through libjxl: still pictures and the shown frames of animations, orientation
// applied, alpha kept, deeper samples as 8 bits; a cut file gives what arrived. Writing takes
// the image's quality (100 is lossless) on every core.
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/Interleaved.h"

namespace kit {

namespace {

// The pool handle is a bare void*, which unique_ptr can't delete by itself, so the deleter has to
// name libjxl's own destroy call.
struct RunnerFree {
    void operator()(void* p) const { JxlThreadParallelRunnerDestroy(p); }
};
using Runner = std::unique_ptr<void, RunnerFree>;
// hardware_concurrency may answer 0 when the core count is unknown, and max turns that into one
// worker. A failed creation comes back as an empty Runner, which the callers test before use.
Runner makeRunner() {
    return Runner(JxlThreadParallelRunnerCreate(nullptr, std::max(1u, std::thread::hardware_concurrency())));
}

struct DecoderFree {
    void operator()(JxlDecoder* p) const { JxlDecoderDestroy(p); }
};
struct EncoderFree {
    void operator()(JxlEncoder* p) const { JxlEncoderDestroy(p); }
};

// Accepts both the bare codestream and the boxed container. Too few bytes to tell counts as no,
// just like a wrong signature.
bool isJxl(const uint8_t* data, size_t size) {
    const JxlSignature s = JxlSignatureCheck(data, size);
    return s == JXL_SIG_CODESTREAM || s == JXL_SIG_CONTAINER;
}

// Decodes every shown frame (libjxl composes them) and keeps the one asked for, or all.
bool decodeJxl(const uint8_t* data, size_t size, Image& image) {
    std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
    const Runner runner = makeRunner();
    if (!decoder || !runner) return image.fail("JPEG XL: out of memory");
    JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get());
    // Events have to be chosen before the first JxlDecoderProcessInput. These two, with the
    // request for an output buffer, are the stops the loop below answers.
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS)
        return image.fail("JPEG XL: decoder failed");
    // Says that no more bytes will follow, which lets the decoder tell a finished file from a cut
    // one.
    JxlDecoderCloseInput(decoder.get());

    JxlBasicInfo info{};
    // Three channels hold until the header has been read. The final 0 asks for rows without
    // padding, which addFrame relies on when it passes width times channels as the stride.
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<std::unique_ptr<Image>> frames;
    std::vector<uint8_t> pixels;
    // Read now, because the assignment near the end replaces image and with it the caller's
    // request.
    const int32_t selected = image.currentFrame();
    if (selected < 0) return image.fail("Decode: frame index out of range");
    bool haveInfo = false;
    // Builds a separate Image from pixels, so the buffer can be reused for the next frame. A
    // failure is passed on to image with the frame's own message.
    auto addFrame = [&]() {
        auto frame = std::make_unique<Image>();
        if (!imageFromInterleaved(pixels.data(), size_t(info.xsize) * format.num_channels, info.xsize,
                                  info.ysize, int(format.num_channels), kTypeJxl, *frame))
            return image.fail(frame->lastError());
        frames.push_back(std::move(frame));
        return true;
    };
    // The basic info arrives first, then a buffer request and a full image for each frame, and at
    // last success. An animation repeats the middle pair; a still picture goes through it once.
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return image.fail("JPEG XL: bad header");
            // Refuses empty pictures and sides above 65535 * 4 = 262140 before a buffer is sized
            // from them.
            if (!info.xsize || !info.ysize || info.xsize > 65535 * 4 || info.ysize > 65535 * 4)
                return image.fail("JPEG XL: bad image size");
            // Must be settled before the buffer size is asked for, since size, decoding and
            // addFrame all use this format.
            format.num_channels = info.alpha_bits ? 4 : 3;
            haveInfo = true;
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t bytes = 0;
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &bytes) != JXL_DEC_SUCCESS)
                return image.fail("JPEG XL: decoder failed");
            try {
                // The size comes from the file, so a failed allocation becomes an ordinary error.
                // Zeroing also clears the preceding frame, so that nothing of it shows through
                // where a cut frame was never written.
                pixels.assign(bytes, 0);
            } catch (...) {
                return image.fail("Image::Create can't allocate memory");
            }
            // The decoder keeps this pointer and writes through it in later calls, so pixels must
            // not be resized before the frame is complete.
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), bytes) != JXL_DEC_SUCCESS)
                return image.fail("JPEG XL: decoder failed");
        } else if (status == JXL_DEC_FULL_IMAGE) {
            if (!addFrame()) return false;
        } else if (status == JXL_DEC_SUCCESS) {
            break;
        } else if (status == JXL_DEC_NEED_MORE_INPUT) {
            // The file ends early: a picture under way is shown as far as it arrived.
            if (!haveInfo) return image.fail("JPEG XL: file is truncated");
            // The flush writes out what has been decoded of the current frame. If it fails, the
            // frames finished earlier still count, and having none is an error after the loop.
            if (!pixels.empty() && JxlDecoderFlushImage(decoder.get()) == JXL_DEC_SUCCESS) {
                if (!addFrame()) return false;
                image.setLoadWarning("JPEG XL: file is truncated (the rest of the image is missing)");
            }
            break;
        } else {
            return image.fail("JPEG XL: image data is damaged");
        }
    }
    // Saved here because assigning the shown frame to image would overwrite the warning set in the
    // loop.
    const std::string warning = image.loadWarning();
    if (frames.empty()) return image.fail("JPEG XL: file is truncated");
    const int32_t count = int32_t(frames.size());
    if (selected >= count) return image.fail("Decode: frame index out of range");
    // Refers to an entry of frames, so it has to be used before the list is moved into image.
    Image& shown = *frames[size_t(selected)];
    const bool keepAll = image.keepAllFrames();
    // The frame list keeps its own copy of the shown frame only when it is kept.
    if (keepAll) image = shown;
    else image = std::move(shown);
    image.setLoadWarning(warning);
    image.info().numFrames = count;
    image.info().frame = selected;
    image.progress() = 100;
    // Kept frames share one count and carry their own index: three frames become 0, 1 and 2 of 3.
    if (keepAll) {
        for (int32_t i = 0; i < count; ++i)
            frames[size_t(i)]->info().numFrames = count, frames[size_t(i)]->info().frame = i;
        image.frames() = std::move(frames);
    }
    return true;
}

// Quality 0..100 as the encoder's distance, the way libjxl's own tools map it.
float distanceOf(float quality) {
    // Quality 90 gives 0.1 + 10 * 0.09 = 1.0, and 30 gives 6.4.
    if (quality >= 30) return 0.1f + (100 - quality) * 0.09f;
    // Five points less multiply the last term by 2.5, so distance climbs faster here: quality 20
    // gives 6.4 + 6.25 / 6.25 = 7.4.
    return 6.4f + std::pow(2.5f, (30 - quality) / 5.0f) / 6.25f;
}

bool encodeJxl(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("JPEG XL: no image");
    // The interleaved buffer, the basic info and the pixel format all follow this flag and must
    // agree on three or four channels.
    const bool alpha = image.alphaPlane() != nullptr;
    const std::vector<uint8_t> pixels = interleavedFromImage(image, alpha);
    if (pixels.empty()) return image.fail("Image::Create can't allocate memory");
    std::unique_ptr<JxlEncoder, EncoderFree> encoder(JxlEncoderCreate(nullptr));
    const Runner runner = makeRunner();
    if (!encoder || !runner) return image.fail("JPEG XL: out of memory");
    JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get());
    const float quality = std::clamp(image.jpegQuality(), 0.0f, 100.0f);
    const bool lossless = quality >= 100;

    JxlBasicInfo info;
    // Fills in libjxl's defaults, so it has to run before the fields are set.
    JxlEncoderInitBasicInfo(&info);
    info.xsize = image.width();
    info.ysize = image.height();
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.alpha_bits = alpha ? 8 : 0;
    // Alpha counts as an extra channel in libjxl, so this number and alpha_bits have to change
    // together.
    info.num_extra_channels = alpha ? 1 : 0;
    // Lossless coding needs the samples left in their own colour space; otherwise libjxl may
    // convert them to its internal one.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderFrameSettings* settings = nullptr;
    // The basic info must be set before the colour encoding. The settings belong to the encoder
    // and are freed with it.
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS ||
        !(settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr)))
        return image.fail("JPEG XL: encoder failed");
    if (lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, distanceOf(quality));
    const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        return image.fail("JPEG XL: encoding failed");
    // Without this the encoder would wait for further frames and never report success.
    JxlEncoderCloseInput(encoder.get());
    image.progress() = 10;

    std::vector<uint8_t> chunk(1 << 20);
    // next and room start afresh on each pass, and next - chunk.data() is what the encoder
    // produced. The write comes before the success test because the last pass can carry bytes too.
    for (;;) {
        uint8_t* next = chunk.data();
        size_t room = chunk.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
        if (status == JXL_ENC_ERROR) return image.fail("JPEG XL: encoding failed");
        if (!out.write(chunk.data(), size_t(next - chunk.data()))) return image.fail("Encode: write error");
        if (status == JXL_ENC_SUCCESS) break;
    }
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kJxlDeclaration = {
    .type = kTypeJxl,
    .rowOrder = 22,
    .rowName = "JPEG XL files",
    .patterns = "*.jxl",
    .suffixes = "jxl",
    .supportedOrder = 23,
    .supportedPatterns = "*.jxl",
    .opens = true,
    .saves = true,
};

// Holds no state of its own: each decode, encode or header read builds its own libjxl objects, so
// one shared const instance is enough.
class JxlCodec final : public Codec {
  public:
    uint32_t type() const override { return kTypeJxl; }
    const FormatDeclaration& declaration() const override { return kJxlDeclaration; }
    const char* name() const override { return "JPEG XL"; }
    bool detect(const uint8_t* data, size_t size) const override { return isJxl(data, size); }
    // Works without a thread pool, and reports failure by false alone, with no message.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
        if (!decoder ||
            JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS)
            return false;
        JxlDecoderCloseInput(decoder.get());
        JxlBasicInfo info{};
        if (JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO ||
            JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
            return false;
        // The frame headers are walked without decoding their pixels.
        int32_t frames = 0;
        // Any other status ends the count, so a cut or damaged file reports the frames found up to
        // there.
        for (JxlDecoderStatus s; (s = JxlDecoderProcessInput(decoder.get())) == JXL_DEC_FRAME;) ++frames;
        // At least one frame is reported, even if no frame header was reached. The depth is 24
        // whatever the file's alpha or sample size.
        out = HeaderInfo{info.xsize, info.ysize, 24, std::max(frames, 1)};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeJxl(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeJxl(image, out); }
};

}  // namespace

// Built on the first call, which C++ makes thread-safe, and kept until the program ends.
const Codec& jxlCodec() {
    static const JxlCodec codec;
    return codec;
}

}  // namespace kit
