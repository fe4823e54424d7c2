// libtiff on memory for the TIFF reader and writer: the client procedures, the handle, and
// the capture of libtiff's messages (which must never reach the terminal from the kit).
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// What libtiff said while a file was open; only errors are kept.
struct TiffMessages {
    std::string firstError;
    // "TIF: <first error>", or `fallback` when libtiff said nothing.
    std::string describe(const char* fallback) const;
};

// An open TIFF over a memory buffer, closed (and flushed, when writing) at destruction.
class TiffHandle {
public:
    TiffHandle() = default;
    ~TiffHandle() { close(); }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Open handles of one thread nest: each is closed before the one opened before it.
    // Reading: `data` must outlive the handle.
    bool openForReading(const uint8_t* data, size_t size);
    // Writing: the file grows in `out`; it is complete after close() returns true.
    bool openForWriting(std::vector<uint8_t>& out);
    bool close();

    TIFF* get() const { return tif_; }
    TiffMessages& messages() { return messages_; }

private:
    struct Stream {
        const uint8_t* data = nullptr;     // reading
        std::vector<uint8_t>* out = nullptr;  // writing
        uint64_t size = 0;
        uint64_t pos = 0;
    };
    bool open(const char* mode);

    TIFF* tif_ = nullptr;
    Stream stream_;
    TiffMessages messages_;
    TiffMessages* outerMessages_ = nullptr;  // the thread's open file before this one
};

}  // namespace kit
