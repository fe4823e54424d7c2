/*
 * Reads whole files into memory and writes new ones so that the target changes only once the new
 * content is complete. A read maps a regular file where it can and otherwise collects the bytes in
 * a heap buffer. A write goes begin, write, commit: the bytes land in a temporary beside the
 * target, which commit syncs and renames over it. Leaving before commit, by abandon or by the
 * destructor, removes the temporary.
 */
#include "kit/FileUtil.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kit {

namespace {

// Reads errno, so it must run before any cleanup call such as close or unlink, which could
// overwrite the code.
std::string systemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

MappedFile::~MappedFile() {
    if (mapped_) munmap(const_cast<uint8_t*>(data_), size_);
    else delete[] data_;
}

bool MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = systemError("Can't open file", path);
        return false;
    }
    struct stat st{};
    // Opening a directory read-only succeeds on Linux, so it has to be refused here. Pipes and
    // devices pass and are read below.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error_ = "Can't open file " + path + ": not a regular file";
        ::close(fd);
        return false;
    }
    // mmap refuses a length of zero, so an empty file takes the read loop instead.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Mapping every page at once saves a fault per page; decoders read the whole file anyway.
        void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(p);
            size_ = size_t(st.st_size);
            mapped_ = true;
            ::close(fd);
            return true;
        }
    }
    // Pipes, empty files and anything mmap refuses: read it all.
    std::vector<uint8_t> buffer;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = systemError("Can't read file", path);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    ::close(fd);
    // The spare byte keeps the allocation from being zero-sized for empty input; size_ does not
    // count it.
    auto* copy = new uint8_t[buffer.size() + 1];
    if (!buffer.empty()) std::memcpy(copy, buffer.data(), buffer.size());
    data_ = copy;
    size_ = buffer.size();
    return true;
}

SafeFileWriter::~SafeFileWriter() { abandon(); }

bool SafeFileWriter::begin() {
    // Same directory as the target, so the rename in commit stays within one file system. mkostemp
    // replaces the six X's in place, hence the writable, NUL-terminated copy.
    tempPath_ = path_ + ".XXXXXX";
    std::vector<char> name(tempPath_.begin(), tempPath_.end());
    name.push_back(0);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = systemError("Can't create file", path_);
        tempPath_.clear();
        return false;
    }
    tempPath_ = name.data();
    // Keep the permissions of a file being replaced; a new file gets the usual ones.
    struct stat st{};
    if (stat(path_.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    else {
        // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a
        // new file gets 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error_ = systemError("Can't create file", path_);
        ::close(fd);
        unlink(tempPath_.c_str());
        tempPath_.clear();
        return false;
    }
    setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool SafeFileWriter::write(const void* data, size_t size) {
    if (failed_ || !file_) return false;
    if (size && fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        error_ = systemError("Can't write file", path_);
        return false;
    }
    written_ += size;
    // Start writing each few megabytes to the disk while the rest is still being encoded, so the
    // sync at the end waits only for the tail. Only a hint: the sync reports any error.
    constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
    // With writes of 3 MiB the third one reaches 9 MiB, passes the 8 MiB step and sends bytes 0 to
    // 9 MiB. The flush comes first because the kernel can't write back what still sits in the
    // stdio buffer.
    if (written_ - sentToDisk_ >= kWriteBackStep && fflush(file_) == 0) {
        sync_file_range(fileno(file_), off64_t(sentToDisk_), off64_t(written_ - sentToDisk_), SYNC_FILE_RANGE_WRITE);
        sentToDisk_ = written_;
    }
    return true;
}

bool SafeFileWriter::commit() {
    if (!file_) return false;
    // The sync must come before the rename, or a crash could leave the target's name on incomplete
    // data. After an earlier failed write nothing is flushed here and that first error text is
    // kept.
    bool ok = !failed_ && fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    if (!ok && error_.empty()) error_ = systemError("Can't write file", path_);
    if (fclose(file_) != 0 && ok) {
        ok = false;
        error_ = systemError("Can't write file", path_);
    }
    file_ = nullptr;
    if (ok && !moveFileReplacing(tempPath_, path_)) {
        ok = false;
        error_ = systemError("Can't replace file", path_);
    }
    if (!ok) unlink(tempPath_.c_str());
    tempPath_.clear();
    return ok;
}

void SafeFileWriter::abandon() {
    if (file_) fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
}

// commit calls this too, but its temporary lies beside the target, so the copying branch does not
// normally call itself again. On early returns the local writer's destructor deletes its
// temporary.
bool moveFileReplacing(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // Different file systems: copy into a temporary beside the target, then rename there.
    SafeFileWriter writer(to);
    if (!writer.begin()) return false;
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    std::vector<char> buffer(1 << 20);
    size_t n;
    bool ok = true;
    while (ok && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0) ok = writer.write(buffer.data(), n);
    // fread returns 0 both at the end and on an error; only ferror tells a full copy from a cut
    // one.
    ok = ok && !ferror(in);
    fclose(in);
    if (!ok || !writer.commit()) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace kit
