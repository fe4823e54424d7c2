// Splitting an image into grey images, one per channel of a colour space, and combining grey
// images back into a colour image. Neither changes its source images.
#pragma once

#include <memory>
#include <vector>

#include "kit/Image.h"
#include "kit/ops/channels/ChannelSpaces.h"

namespace kit {

// One 8-bit grey image per channel of `space` (ChannelSpaces.h), in the space's order, the
// size of the image; indexed images are read through their palette. On failure the reason is
// in image.lastError() ("SplitChannels: wrong colorspace", "...: invalid image").
bool splitChannels(Image& image, int space, std::vector<std::unique_ptr<Image>>& channels);

// Builds a 24-bit image in `result` from the grey levels (lightness, for images that are not
// grey) of `channels` (3, or 4 for CMYK) read as the channels of `space`. The result takes the
// first image's size; a channel image smaller than that reads as 0 where it has no pixels.
bool combineChannels(Image& result, const Image* const* channels, int count, int space);

// The lightness of `source` becomes the image's alpha plane (created when missing); where the
// source has no pixels the alpha is 255.
bool setAlphaFromImage(Image& image, const Image& source);

}  // namespace kit
