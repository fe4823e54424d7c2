// File access for the codecs: a whole file mapped for reading, and a writer that puts the new
// file beside the old one and replaces it only when everything was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/codecs/Codec.h"

namespace kit {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    bool open(const std::string& path);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    const std::string& error() const { return error_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::string error_;
};

class SafeFileWriter : public ByteSink {
public:
    explicit SafeFileWriter(std::string path) : path_(std::move(path)) {}
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter() override;
    bool begin();
    bool write(const void* data, size_t size) override;
    // Flushes, syncs and moves the new file over the target.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void abandon();
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string tempPath_;
    FILE* file_ = nullptr;
    uint64_t written_ = 0;    // bytes handed to the file so far
    uint64_t sentToDisk_ = 0;  // bytes whose write-back was started
    bool failed_ = false;
    std::string error_;
};

// Moves `from` over `to`; across file systems it copies, syncs and unlinks.
bool moveFileReplacing(const std::string& from, const std::string& to);

}  // namespace kit
