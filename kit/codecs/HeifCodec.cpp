// HEIF (HEVC pictures, phone photos) and AVIF (AV1 pictures) through libheif. Reading applies
// the file's rotation and mirroring, gives each top-level picture as a frame, and keeps alpha;
// deeper samples arrive as 8 bits. Writing takes the image's quality (100 is lossless).
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/HeifPlanes.h"
#include "kit/codecs/Interleaved.h"

namespace kit {

namespace {

// The free function is part of the type, so these pointers are no larger than plain ones. The
// handle and picture types use a const parameter because libheif's release functions take const
// pointers.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<heif_context, Freer<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Freer<const heif_image_handle, heif_image_handle_release>>;
using Picture = std::unique_ptr<heif_image, Freer<const heif_image, heif_image_release>>;
using Encoder = std::unique_ptr<heif_encoder, Freer<heif_encoder, heif_encoder_release>>;

bool isAv1Brand(heif_brand brand) {
    return brand == heif_avif || brand == heif_avis;
}

// The file read into a context, or null (the reason in `error`).
Context open(const uint8_t* data, size_t size, std::string& error) {
    Context context(heif_context_alloc());
    if (!context) return error = "HEIF: out of memory", nullptr;
    // hardware_concurrency may return 0 when the count is not known, hence the minimum of one
    // thread.
    heif_context_set_max_decoding_threads(context.get(),
                                          int(std::max(1u, std::thread::hardware_concurrency())));
    const heif_error e = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (e.code != heif_error_Ok) return error = std::string("HEIF: ") + e.message, nullptr;
    return context;
}

// The order of this list sets the frame numbers used in decodeHeif. A negative count is taken as
// no pictures.
std::vector<heif_item_id> topLevelPictures(heif_context* context) {
    std::vector<heif_item_id> ids(size_t(std::max(0, heif_context_get_number_of_top_level_images(context))));
    if (!ids.empty()) heif_context_get_list_of_top_level_image_IDs(context, ids.data(), int(ids.size()));
    return ids;
}

// Decodes one picture by one of two ways. Usually libheif hands over the planes in the layout they
// were coded in and imageFromPlanes converts them; premultiplied alpha, or a layout convertsPlanes
// does not accept, goes through libheif's conversion to interleaved RGB or RGBA.
bool decodePicture(heif_context* context, heif_item_id id, uint32_t type, Image& image) {
    heif_image_handle* raw = nullptr;
    if (heif_context_get_image_handle(context, id, &raw).code != heif_error_Ok)
        return image.fail("HEIF: picture missing");
    const Handle handle(raw);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* decoded = nullptr;
    heif_error e{heif_error_Ok, heif_suberror_Unspecified, ""};
    Picture picture;
    // Premultiplied alpha needs libheif's own conversion, which divides it out.
    if (!heif_image_handle_is_premultiplied_alpha(handle.get())) {
        // The undefined colour space and chroma ask libheif to leave the decoded layout as it is.
        e = heif_decode_image(handle.get(), &decoded, heif_colorspace_undefined, heif_chroma_undefined, nullptr);
        // Ownership is taken before the error check, so every return below frees the picture.
        picture.reset(decoded);
        if (e.code != heif_error_Ok || !picture) return image.fail((std::string("HEIF: ") + e.message).c_str());
        if (convertsPlanes(picture.get())) return imageFromPlanes(picture.get(), type, image);
        // A layout the kit does not copy (none that libheif 1.15 gives for 8- to 16-bit
        // pictures): decoded again, this time to interleaved RGB.
        picture.reset();
        // The picture was freed just above, so the old pointer must not be left for the second
        // decode.
        decoded = nullptr;
    }
    e = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    picture.reset(decoded);
    if (e.code != heif_error_Ok || !picture) return image.fail((std::string("HEIF: ") + e.message).c_str());
    // libheif may pad its rows, so the stride is passed on and not worked out from the width.
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(picture.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(picture.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) return image.fail("HEIF: picture data is damaged");
    return imageFromInterleaved(pixels, size_t(stride), uint32_t(width), uint32_t(height), alpha ? 4 : 3,
                                type, image);
}

// Decodes the picture chosen by currentFrame() into `image` and, when all frames are to be kept,
// every top-level picture into a list. With 3 pictures the valid choices are 0 to 2.
bool decodeHeif(const uint8_t* data, size_t size, uint32_t type, Image& image) {
    std::string error;
    const Context context = open(data, size, error);
    if (!context) return image.fail(error.c_str());
    const std::vector<heif_item_id> ids = topLevelPictures(context.get());
    if (ids.empty()) return image.fail("HEIF: no picture in the file");
    const int32_t count = int32_t(ids.size()), selected = image.currentFrame();
    if (selected < 0 || selected >= count) return image.fail("Decode: frame index out of range");
    if (!decodePicture(context.get(), ids[size_t(selected)], type, image)) return false;
    image.info().numFrames = count;
    image.info().frame = selected;
    image.progress() = 100;
    if (!image.keepAllFrames()) return true;
    std::vector<std::unique_ptr<Image>> all;
    for (int32_t i = 0; i < count; ++i) {
        // The selected picture is copied from `image`, which saves decoding it twice.
        auto frame = i == selected ? std::make_unique<Image>(image) : std::make_unique<Image>();
        // The error is recorded on the temporary frame, so its text is passed on to the image the
        // caller holds.
        if (i != selected && !decodePicture(context.get(), ids[size_t(i)], type, *frame))
            return image.fail(frame->lastError());
        frame->info().numFrames = count;
        frame->info().frame = i;
        all.push_back(std::move(frame));
    }
    // The list is put in place only when all pictures have been decoded, so a failure part way
    // leaves the earlier frames as they were.
    image.frames() = std::move(all);
    return true;
}

// libheif calls this with the finished file data; `sink` is the pointer given to
// heif_context_write.
heif_error writeTo(heif_context*, const void* data, size_t size, void* sink) {
    if (static_cast<ByteSink*>(sink)->write(data, size))
        return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
    return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write error"};
}

// Copies the image into a libheif picture, encodes that into a context, then writes the context
// out. The sink gets nothing before the last step, so a failed encoding leaves it untouched.
bool encodeHeif(Image& image, ByteSink& out, heif_compression_format format) {
    if (!image.isValid()) return image.fail("HEIF: no image");
    const bool alpha = image.alphaPlane() != nullptr;
    const std::vector<uint8_t> pixels = interleavedFromImage(image, alpha);
    // An empty result for a valid image is taken as a lack of memory.
    if (pixels.empty()) return image.fail("Image::Create can't allocate memory");
    const Context context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context ||
        heif_context_get_encoder_for_format(context.get(), format, &rawEncoder).code != heif_error_Ok)
        return image.fail("HEIF: no encoder for this format");
    const Encoder encoder(rawEncoder);
    // Lossless needs full chroma and the samples stored as they are, not as luma and chroma.
    const int quality = int(std::clamp(image.jpegQuality(), 0.0f, 100.0f));
    const std::unique_ptr<heif_encoding_options, Freer<heif_encoding_options, heif_encoding_options_free>>
        options(heif_encoding_options_alloc());
    const std::unique_ptr<heif_color_profile_nclx,
                          Freer<heif_color_profile_nclx, heif_nclx_color_profile_free>>
        nclx(heif_nclx_color_profile_alloc());
    if (!options || !nclx) return image.fail("HEIF: out of memory");
    if (quality >= 100) {
        heif_encoder_set_lossless(encoder.get(), 1);
        heif_encoder_set_parameter_string(encoder.get(), "chroma", "444");
        // This matrix stores green, blue and red directly, which avoids the rounding of a
        // conversion to luma and chroma. Full range keeps all 256 levels.
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        // The options only borrow this profile, so `nclx` has to live until the encoding is done.
        options->output_nclx_profile = nclx.get();
    } else {
        heif_encoder_set_lossy_quality(encoder.get(), quality);
    }

    const uint32_t width = image.width(), height = image.height();
    heif_image* rawPicture = nullptr;
    if (heif_image_create(int(width), int(height), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawPicture)
            .code != heif_error_Ok)
        return image.fail("HEIF: out of memory");
    const Picture picture(rawPicture);
    if (heif_image_add_plane(picture.get(), heif_channel_interleaved, int(width), int(height), 8).code !=
        heif_error_Ok)
        return image.fail("HEIF: out of memory");
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    // Rows are copied one at a time because the plane's stride may be larger than the packed row,
    // which is 4 or 3 bytes per pixel.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(plane + size_t(y) * size_t(stride), pixels.data() + y * rowBytes, rowBytes);
    image.progress() = 10;
    if (heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(), nullptr).code !=
        heif_error_Ok)
        return image.fail("HEIF: encoding failed");
    // The 1 is the version of libheif's writer structure, which has this one callback.
    heif_writer writer{1, writeTo};
    if (heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
        return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kHeifDeclaration = {
    .type = kTypeHeif,
    .rowOrder = 20,
    .rowName = "HEIF files",
    .patterns = "*.heic;*.heif",
    .suffixes = "hei",
    .supportedOrder = 21,
    .supportedPatterns = "*.heic;*.heif",
    .opens = true,
    .saves = true,
};

constexpr FormatDeclaration kAvifDeclaration = {
    .type = kTypeAvif,
    .rowOrder = 21,
    .rowName = "AVIF files",
    .patterns = "*.avif",
    .suffixes = "avi",
    .supportedOrder = 22,
    .supportedPatterns = "*.avif",
    .opens = true,
    .saves = true,
};

// One codec per compression: the file's brand tells which one reads it.
class HeifCodec final : public Codec {
  public:
    explicit HeifCodec(bool av1) : av1_(av1) {}
    uint32_t type() const override { return av1_ ? kTypeAvif : kTypeHeif; }
    const FormatDeclaration& declaration() const override {
        return av1_ ? kAvifDeclaration : kHeifDeclaration;
    }
    const char* name() const override { return av1_ ? "AVIF" : "HEIF"; }
    bool detect(const uint8_t* data, size_t size) const override {
        // At most the first megabyte is looked at, which also keeps the length within an int.
        const int n = int(std::min<size_t>(size, 1 << 20));
        // Twelve bytes hold the first box's size, its type and the main brand. Comparing the brand
        // with av1_ means that a supported file is accepted by exactly one of the two codecs.
        return size >= 12 && heif_check_filetype(data, n) == heif_filetype_yes_supported &&
               isAv1Brand(heif_main_brand(data, n)) == av1_;
    }
    // Reads the size from the primary picture's handle without decoding pixels. The depth is given
    // as 24 whatever the file stores, since deeper samples are cut to 8 bits when decoded. The
    // frame count comes from the same list that decodeHeif uses.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        std::string error;
        const Context context = open(data, size, error);
        if (!context) return false;
        heif_image_handle* raw = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return false;
        const Handle handle(raw);
        out = HeaderInfo{uint32_t(heif_image_handle_get_width(handle.get())),
                         uint32_t(heif_image_handle_get_height(handle.get())), 24,
                         int32_t(topLevelPictures(context.get()).size())};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeHeif(data, size, type(), image);
    }
    bool encode(Image& image, ByteSink& out) const override {
        return encodeHeif(image, out, av1_ ? heif_compression_AV1 : heif_compression_HEVC);
    }

  private:
    bool av1_;
};

}  // namespace

// The codec is made on the first call and lives until the program ends, so the reference may be
// kept. Each of these two functions has its own object, and they differ only in the av1_ flag.
const Codec& heifCodec() {
    static const HeifCodec codec(false);
    return codec;
}

const Codec& avifCodec() {
    static const HeifCodec codec(true);
    return codec;
}

}  // namespace kit
