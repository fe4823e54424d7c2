// Pixel buffers of images. Large buffers are mapped on transparent huge pages: a fresh 72 MB
// buffer then costs a few dozen page faults instead of eighteen thousand on its first write.
// Every buffer starts zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

uint8_t* allocatePixels(size_t size);
void releasePixels(uint8_t* pixels);

}  // namespace kit
