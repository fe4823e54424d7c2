// Two-dimensional Fourier transform of grey images (on FFTW, on every core).
#pragma once

#include "kit/Image.h"

namespace kit {

// Transforms the pair (real, imaginary), both read as grey levels and of the same size, into
// two 8-bit grey images `first` and `second`:
// - forward (direction 1): the spectrum divided by the pixel count, zero frequency moved to
//   the middle. Real and imaginary parts show as 128 + 127 × value / largest |value|; with
//   `magnitude` the outputs are instead the magnitude, 255 × log(1 + |F|) / log(1 + max |F|),
//   and the phase, 0..255 for -pi..pi.
// - inverse (direction -1): the inputs are read as such a centred spectrum (levels - 128, or
//   magnitude and phase with `magnitude`); the real and imaginary parts of the picture are
//   stretched to 0..255 (a constant part shows as its value clamped to 0..255).
// A null `imaginary` is all zero. Sizes that are not powers of two need `force` ("FFT: width
// and height must be powers of two"). Errors, progress and the escape flag go through `real`.
// Scratch: one complex float per pixel, half of that for a forward transform of a real image.
bool fftInto(Image& real, const Image* imaginary, Image& first, Image& second, int direction, bool force,
             bool magnitude);

// The same in place: `real` and `imaginary` are replaced by `first` and `second`.
bool fft2d(Image& real, Image& imaginary, int direction, bool force, bool magnitude);

}  // namespace kit
