/*
 * Lets libtiff read and write TIFF data held in memory and collects what it reports. Opening fills
 * a Stream with either the caller's bytes or a growing vector, then hands libtiff a set of
 * callbacks that work on that Stream. Errors about a file reach its handle through per-open
 * handlers, while those sent without a file find it through a thread-local pointer. That pointer
 * is set on opening and put back on closing, so handles on one thread must close in reverse order.
 */
#include "kit/codecs/TiffIo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "kit/Image.h"

namespace kit {

namespace {

// libtiff allocates little beside what the kit allocates itself; a file asking it for more
// than this in one piece is hostile.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(256) << 20;

// Messages libtiff sends without a file (while opening, mostly) go to the global handlers;
// those find the messages of the file this thread has open.
thread_local TiffMessages* tCurrentMessages = nullptr;
TIFFErrorHandler gPreviousError = nullptr;
TIFFErrorHandler gPreviousWarning = nullptr;

void keepError(TiffMessages& messages, const char* module, const char* format, va_list args) {
    // Only the first error is kept; whatever follows it is dropped until the handle is gone.
    if (!messages.firstError.empty()) return;
    // Longer messages are cut to 199 characters; the module prefix is added outside this limit.
    char text[200];
    std::vsnprintf(text, sizeof text, format ? format : "error", args);
    messages.firstError = module && *module ? std::string(module) + ": " + text : std::string(text);
}

void onGlobalError(const char* module, const char* format, va_list args) {
    if (tCurrentMessages) keepError(*tCurrentMessages, module, format, args);
    else if (gPreviousError) gPreviousError(module, format, args);  // not the kit's file
}

// Warnings are dropped while this thread has a kit file open and passed on otherwise.
void onGlobalWarning(const char* module, const char* format, va_list args) {
    if (!tCurrentMessages && gPreviousWarning) gPreviousWarning(module, format, args);
}

int onFileError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    keepError(*static_cast<TiffMessages*>(user), module, format, args);
    return 1;  // handled: the global handler stays quiet
}

int onFileWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void installGlobalHandlers() {
    static std::once_flag once;
    // The handlers are process-wide, so a second installation would save the kit's own handler as
    // the previous one and make it call itself.
    std::call_once(once, [] {
        gPreviousError = TIFFSetErrorHandler(onGlobalError);
        gPreviousWarning = TIFFSetWarningHandler(onGlobalWarning);
    });
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

std::string TiffMessages::describe(const char* fallback) const {
    return firstError.empty() ? std::string(fallback) : "TIF: " + firstError;
}

bool TiffHandle::openForReading(const uint8_t* data, size_t size) {
    stream_ = Stream{data, nullptr, size, 0};
    return open("r");
}

bool TiffHandle::openForWriting(std::vector<uint8_t>& out) {
    out.clear();
    stream_ = Stream{nullptr, &out, 0, 0};
    return open("w");
}

bool TiffHandle::open(const char* mode) {
    installGlobalHandlers();
    static const auto read = [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
        auto* s = static_cast<Stream*>(h);
        if (n <= 0 || s->pos >= s->size) return 0;
        const uint64_t count = std::min<uint64_t>(uint64_t(n), s->size - s->pos);
        // While writing, libtiff may read back what it has written, so the bytes then come from
        // the output vector.
        std::memcpy(buf, s->data ? s->data + s->pos : s->out->data() + s->pos, size_t(count));
        s->pos += count;
        return tmsize_t(count);
    };
    static const auto write = [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
        auto* s = static_cast<Stream*>(h);
        if (!s->out || n < 0) return 0;
        try {
            // Grows only when the write passes the end; earlier bytes are overwritten in place.
            // After a seek beyond the end, the resize fills the gap with zeros.
            if (s->pos + uint64_t(n) > s->out->size()) s->out->resize(size_t(s->pos + uint64_t(n)));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        std::memcpy(s->out->data() + s->pos, buf, size_t(n));
        s->pos += uint64_t(n);
        s->size = s->out->size();
        return n;
    };
    static const auto seek = [](thandle_t h, toff_t offset, int whence) -> toff_t {
        auto* s = static_cast<Stream*>(h);
        const uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
        const uint64_t target = base + offset;  // libtiff passes negative offsets as wrapped values
        // From 100, an offset of -20 wraps around to 80. From 10 it would land below zero, which
        // shows up as a huge number and is refused.
        if (target > (uint64_t(1) << 62)) return toff_t(-1);
        s->pos = target;
        return target;
    };
    static const auto close = [](thandle_t) -> int { return 0; };
    static const auto size = [](thandle_t h) -> toff_t { return static_cast<Stream*>(h)->size; };
    // Reading maps the buffer itself, so strips are decoded in place (libtiff treats mapped
    // files as read-only); a file being written is never mapped.
    static const auto map = [](thandle_t h, void** base, toff_t* length) -> int {
        auto* s = static_cast<Stream*>(h);
        if (!s->data) return 0;
        *base = const_cast<uint8_t*>(s->data);
        *length = s->size;
        return 1;
    };
    // The mapping was only lent from the caller's buffer, so there is nothing to release.
    static const auto unmap = [](thandle_t, void*, toff_t) {};

    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibtiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onFileError, &messages_);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onFileWarning, nullptr);
    outerMessages_ = tCurrentMessages;
    // Set before the open call so that messages sent during it are caught. On failure it is
    // restored here, because close() returns early when there is no file.
    tCurrentMessages = &messages_;
    tif_ = TIFFClientOpenExt("memory", mode, &stream_, read, write, seek, close, size, map, unmap, options.get());
    if (!tif_) tCurrentMessages = outerMessages_;
    return tif_ != nullptr;
}

bool TiffHandle::close() {
    if (!tif_) return true;
    // Errors from flushing and closing arrive through the handler, so the result is read from the
    // messages afterwards.
    if (stream_.out) TIFFFlush(tif_);
    TIFFClose(tif_);
    tif_ = nullptr;
    tCurrentMessages = outerMessages_;
    return messages_.firstError.empty();
}

}  // namespace kit
