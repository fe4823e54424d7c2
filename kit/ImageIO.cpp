// Loading and saving through the codecs: the two tries of a load, and saves that never
// damage an existing file before the new one is complete.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/Image.h"
#include "kit/codecs/Codec.h"
#include "kit/FileUtil.h"

namespace kit {

namespace {

// What a load keeps from the image it loads into: the caller's requests.
struct LoadRequest {
    // These four fields outlive the reset between tries, while the rest of the record goes back to
    // its defaults.
    int32_t frame;
    bool keepAllFrames;
    uint8_t jpegScale;
    uint32_t codecOptions[kCodecOptionSlots];

    explicit LoadRequest(const ImageInfo& info)
        : frame(info.frame), keepAllFrames(info.keepAllFrames), jpegScale(info.jpegScale) {
        std::memcpy(codecOptions, info.codecOptions, sizeof codecOptions);
    }
    // Runs before each try, so nothing a failed codec left behind reaches the next one. The record
    // is assigned after destroy(), which makes the requests the last word on the image's info.
    void applyTo(Image& image) const {
        ImageInfo fresh;
        fresh.frame = frame;
        fresh.keepAllFrames = keepAllFrames;
        fresh.jpegScale = jpegScale;
        std::memcpy(fresh.codecOptions, codecOptions, sizeof codecOptions);
        image.destroy();
        image.info() = fresh;
        image.setLoadWarning({});
    }
};

// Success takes both a true result from the codec and a valid image. The type is set here from the
// codec that succeeded.
bool tryDecode(const Codec& codec, const uint8_t* data, size_t size, Image& image, const LoadRequest& request) {
    request.applyTo(image);
    if (codec.decode(data, size, image) && image.isValid()) {
        image.setType(codec.type());
        image.clearLastError();
        return true;
    }
    // The codec's own text wins; this general one only fills a gap. decode() reads lastError()
    // after the destroy() below.
    if (!image.lastError()[0]) image.setLastError("Decode: Unknown or wrong format");
    image.destroy();
    return false;
}

}  // namespace

// Tries the codec of the given type first, then the others whose detect() accepts the data, so a
// file with a wrong type can still load. An unknown type, or one without a codec, goes straight to
// detection.
bool Image::decode(const uint8_t* data, size_t size, uint32_t type) {
    // Copied before the first try, because applyTo() replaces info_.
    const LoadRequest request(info_);
    std::string firstError;
    const Codec* first = type != kTypeUnknown ? findCodec(type) : nullptr;
    if (first) {
        if (tryDecode(*first, data, size, *this, request)) return true;
        firstError = lastError();
    }
    std::string detectedError;
    for (const Codec* codec : allCodecs()) {
        if (codec == first || !codec->detect(data, size)) continue;
        if (tryDecode(*codec, data, size, *this, request)) return true;
        if (detectedError.empty()) detectedError = lastError();
    }
    // Leaves an emptied image that still holds the caller's requests. The error texts were copied
    // to strings beforehand, since this call replaces the info record they may live in.
    request.applyTo(*this);
    // The requested type's error comes first, then that of the first detected codec. If PNG was
    // asked for and a detected JPEG codec fails too, the PNG text is reported.
    if (!firstError.empty()) return fail(firstError.c_str());
    if (!detectedError.empty()) return fail(detectedError.c_str());
    return fail("Decode: Unknown or wrong format");
}

bool Image::load(const std::string& path, uint32_t type) {
    MappedFile file;
    if (!file.open(path)) {
        // An unopened file ends like a failed decode: image emptied, requests kept.
        LoadRequest(info_).applyTo(*this);
        return fail(file.error().c_str());
    }
    return decode(file.data(), file.size(), type);
}

// Why a type cannot be written: formats that are read only have their own text.
static const char* noEncoderText(uint32_t type) {
    switch (type) {
    case kTypeWmf: return "Save WMF not supported";
    case kTypeRaw: return "Save RAW not supported";
    default: return "Encode: Unknown format";
    }
}

bool Image::encode(std::vector<uint8_t>& out, uint32_t type) {
    const Codec* codec = findCodec(type);
    if (!codec || !codec->canEncode()) return fail(noEncoderText(type));
    if (!isValid()) return fail("Encode: no image");
    MemorySink sink(out);
    clearLastError();
    return codec->encode(*this, sink);
}

bool Image::save(const std::string& path, uint32_t type) {
    const Codec* codec = findCodec(type);
    if (!codec || !codec->canEncode()) return fail(noEncoderText(type));
    if (!isValid()) return fail("Encode: no image");
    SafeFileWriter writer(path);
    if (!writer.begin()) return fail(writer.error().c_str());
    // Old text must go first, or the check after a failed encode would take it for this save's
    // reason.
    clearLastError();
    if (!codec->encode(*this, writer)) {
        writer.abandon();
        if (!lastError()[0]) setLastError("Encode: write error");
        return false;
    }
    // Reached only after a complete encode; a failed one goes to abandon() instead.
    if (!writer.commit()) return fail(writer.error().c_str());
    return true;
}

}  // namespace kit
