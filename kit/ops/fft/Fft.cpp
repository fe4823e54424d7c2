// Fourier transform through FFTW's single-precision complex 2-D plan, in place.
#include "kit/ops/fft/Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

struct FftwFree {
    void operator()(fftwf_complex* p) const { fftwf_free(p); }
};
using ComplexBuffer = std::unique_ptr<fftwf_complex[], FftwFree>;

// FFTW's planner is not thread-safe.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

bool isPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }

// Index of the centred place of frequency (u, v).
size_t centred(uint32_t u, uint32_t v, uint32_t width, uint32_t height) {
    return size_t((v + height / 2) % height) * width + (u + width / 2) % width;
}

bool makeGrey(Image& owner, Image& out, uint32_t width, uint32_t height) {
    if (!out.create(width, height, 8)) return owner.fail(out.lastError());
    out.setGreyPalette();
    return true;
}

}  // namespace

bool fft2d(Image& real, Image& imaginary, int direction, bool force, bool magnitude) {
    if (!detail::requireImage(real, "FFT")) return false;
    if (!imaginary.isValid()) return real.fail("FFT: invalid image");
    const uint32_t width = real.width(), height = real.height();
    if (imaginary.width() != width || imaginary.height() != height)
        return real.fail("FFT: real and imaginary parts differ in size");
    if (!force && !(isPowerOfTwo(width) && isPowerOfTwo(height)))
        return real.fail("FFT: width and height must be powers of two");
    const size_t count = size_t(width) * height;
    ComplexBuffer data(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * count)));
    if (!data) return real.fail("FFT: can't allocate memory");
    const bool inverse = direction < 0;

    // Fill: pixels as they are, or an inverse's centred spectrum moved back to FFTW's order.
    const auto greyReal = detail::paletteGreyLevels(real), greyImaginary = detail::paletteGreyLevels(imaginary);
    std::vector<uint8_t> a(width), b(width);
    for (uint32_t y = 0; y < height; ++y) {
        detail::readGreyRow(real, y, greyReal, a.data());
        detail::readGreyRow(imaginary, y, greyImaginary, b.data());
        for (uint32_t x = 0; x < width; ++x) {
            std::complex<float> value(a[x], b[x]);
            size_t at = size_t(y) * width + x;
            if (inverse) {
                value = magnitude ? std::polar(float(a[x]), float(b[x]) / 255.0f * 2 * std::numbers::pi_v<float> -
                                                                std::numbers::pi_v<float>)
                                  : std::complex<float>(float(a[x]) - 128, float(b[x]) - 128);
                at = size_t((y + (height + 1) / 2) % height) * width + (x + (width + 1) / 2) % width;
            }
            data[at][0] = value.real();
            data[at][1] = value.imag();
        }
    }
    fftwf_plan plan;
    {
        std::lock_guard lock(plannerMutex());
        plan = fftwf_plan_dft_2d(int(height), int(width), data.get(), data.get(), inverse ? FFTW_BACKWARD : FFTW_FORWARD,
                                 FFTW_ESTIMATE);
    }
    if (!plan) return real.fail("FFT: no plan for this size");
    real.progress() = 30;
    fftwf_execute(plan);
    {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(plan);
    }
    real.progress() = 70;
    if (real.escaped()) return real.fail("FFT: stopped");

    auto value = [&](size_t i) { return std::complex<float>(data[i][0], data[i][1]); };
    Image first, second;  // real or magnitude, imaginary or phase
    if (!makeGrey(real, first, width, height) || !makeGrey(real, second, width, height)) return false;
    if (!inverse) {
        const float scale = 1.0f / float(count);
        float largest = 0, largestMagnitude = 0;
        for (size_t i = 0; i < count; ++i) {
            const auto v = value(i) * scale;
            largest = std::max({largest, std::abs(v.real()), std::abs(v.imag())});
            largestMagnitude = std::max(largestMagnitude, std::abs(v));
        }
        const float logScale = 255.0f / std::log1p(std::max(largestMagnitude, 1e-12f));
        const float linear = largest > 0 ? 127.0f / largest : 0;
        for (uint32_t v = 0; v < height; ++v)
            for (uint32_t u = 0; u < width; ++u) {
                const auto f = value(size_t(v) * width + u) * scale;
                const size_t at = centred(u, v, width, height);
                uint8_t* p = first.row(uint32_t(at / width)) + at % width;
                uint8_t* q = second.row(uint32_t(at / width)) + at % width;
                if (magnitude) {
                    *p = uint8_t(std::lround(std::log1p(std::abs(f)) * logScale));
                    *q = uint8_t(std::lround((std::arg(f) + std::numbers::pi_v<float>) / (2 * std::numbers::pi_v<float>) * 255));
                } else {
                    *p = uint8_t(std::lround(128 + f.real() * linear));
                    *q = uint8_t(std::lround(128 + f.imag() * linear));
                }
            }
    } else {
        float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 2; ++c) {
                low[c] = std::min(low[c], data[i][c]);
                high[c] = std::max(high[c], data[i][c]);
            }
        Image* outputs[2] = {&first, &second};
        for (int c = 0; c < 2; ++c) {
            const float span = high[c] - low[c];
            const bool flat = span < 1e-3f * std::max(1.0f, std::abs(high[c]));
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* p = outputs[c]->row(y);
                for (uint32_t x = 0; x < width; ++x) {
                    const float v = data[size_t(y) * width + x][c];
                    p[x] = flat ? uint8_t(std::clamp(std::lround(v), 0L, 255L))
                                : uint8_t(std::lround((v - low[c]) * 255 / span));
                }
            }
        }
    }
    real.replacePixels(std::move(first));
    imaginary.replacePixels(std::move(second));
    real.progress() = 100;
    return true;
}

}  // namespace kit
