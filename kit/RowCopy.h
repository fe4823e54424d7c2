// Copies of pixel rows between the file order red, green, blue and the image's blue, green,
// red, as the raw codecs need them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// out gets the pixels of `in` with the first and third byte of each swapped.
void swapRedBlue(uint8_t* out, const uint8_t* in, size_t pixels);

}  // namespace kit
