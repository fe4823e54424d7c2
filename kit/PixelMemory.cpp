// Pixel buffers: small ones from the heap, large ones mapped 2 MB-aligned with huge pages
// advised. A header before the buffer says which kind it is.
#include "kit/PixelMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace kit {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = size_t{8} << 20;
constexpr size_t kHeader = 64;  // keeps the buffer aligned for vector loads

struct Header {
    void* base;     // what to free or unmap
    size_t length;  // the mapping's length, 0 for heap buffers
};

}  // namespace

uint8_t* allocatePixels(size_t size) {
    if (size < kMappedFrom) {
        auto* base = static_cast<uint8_t*>(std::calloc(size + kHeader, 1));
        if (!base) return nullptr;
        *reinterpret_cast<Header*>(base + kHeader - sizeof(Header)) = Header{base, 0};
        return base + kHeader;
    }
    // Room for the header and for aligning the buffer to a huge page.
    const size_t length = size + kHugePage + kHeader;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(base) + kHeader;
    auto* pixels = reinterpret_cast<uint8_t*>((start + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    madvise(pixels, size, MADV_HUGEPAGE);  // advice only: without huge pages it still works
    *reinterpret_cast<Header*>(pixels - sizeof(Header)) = Header{base, length};
    return pixels;
}

void releasePixels(uint8_t* pixels) {
    if (!pixels) return;
    const Header header = *reinterpret_cast<const Header*>(pixels - sizeof(Header));
    if (header.length) munmap(header.base, header.length);
    else std::free(header.base);
}

}  // namespace kit
