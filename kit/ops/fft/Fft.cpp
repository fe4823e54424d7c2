// Fourier transform through FFTW's single-precision 2-D plans, in place, on every core. A
// forward transform of a real picture takes the real-input plan: half the scratch, as the
// other half of its spectrum is the mirror image's conjugate.
#include "kit/ops/fft/Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// Transforms a pair of grey images forwards or backwards and shows the result as two 8-bit images.
// fftInto checks the sizes, fills one float buffer with interleaved real and imaginary parts, runs
// an FFTW plan in place on it and hands the buffer to the spectrum or picture writer. Filling and
// writing run in bands of rows over several threads, while planning goes through a single mutex.
// The zero frequency sits in the middle of the images but at index 0 in the buffer, so the fill
// and the spectrum writer shift in opposite directions.
constexpr float kPi = std::numbers::pi_v<float>;

// Memory from fftwf_malloc has to go back through fftwf_free; the default delete[] would not match
// it.
struct FftwFree {
    void operator()(float* p) const { fftwf_free(p); }
};
using FloatBuffer = std::unique_ptr<float[], FftwFree>;

// FFTW's planner is not thread-safe; its threads are started once, then every plan uses them.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}
// The lock covers the thread setup, the thread count and the planning itself, since all of them
// touch the planner's global state. If FFTW's threads can't be started, plans are made for a
// single thread. The result is null when FFTW has no plan.
fftwf_plan makePlan(const std::function<fftwf_plan()>& make) {
    std::lock_guard lock(plannerMutex());
    static const bool threads = fftwf_init_threads() != 0;
    // The thread count applies to plans made afterwards, so it has to be set before make().
    if (threads) fftwf_plan_with_nthreads(int(threadsFor(1u << 20, 1u << 20)));
    return make();
}
// Uses up the plan: it can't be run again. Executing is thread-safe in FFTW and stays outside the
// lock, so transforms can overlap; destroying a plan is not, hence the lock.
void runPlan(fftwf_plan plan) {
    fftwf_execute(plan);
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(plan);
}

// Runs body(first, last) over [0, rows) in one band per core.
void inBands(uint32_t rows, uint64_t rowCost, const std::function<void(uint32_t, uint32_t)>& body) {
    const unsigned threads = threadsFor(rows, rowCost);
    std::vector<std::thread> pool;
    // Neighbouring bands share their boundary value, so no row is missed or done twice: 10 rows on
    // 4 threads split at 0, 2, 5, 7 and 10. The product is taken in 64 bits so that it can't
    // overflow.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(body, uint32_t(uint64_t(rows) * t / threads),
                          uint32_t(uint64_t(rows) * (t + 1) / threads));
    // The calling thread takes the first band itself. Joining before the return keeps the locals
    // that body refers to alive for as long as a thread uses them.
    body(0, uint32_t(rows / threads));
    for (auto& thread : pool) thread.join();
}

bool isPowerOfTwo(uint32_t n) {
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 12 & 11 leaves 8. Zero is excluded
    // separately, and 1 counts as a power of two.
    return n && !(n & (n - 1));
}

bool makeGrey(Image& owner, Image& out, uint32_t width, uint32_t height) {
    if (!out.create(width, height, 8)) return owner.fail(out.lastError());
    out.setGreyPalette();
    return true;
}

// The transform's values: `stride` complex numbers per row; with `half` only the columns
// 0..width/2 are kept and F(u, v) = conj F(width - u, height - v) gives the rest.
struct Spectrum {
    // Borrowed, not owned; the buffer must outlive the Spectrum.
    const float* data;
    uint32_t width, height, stride;
    bool half;

    std::complex<float> at(uint32_t u, uint32_t v) const {
        // With width and height 8 the stride is 5, so F(6, 3) is read as the conjugate of the
        // stored F(2, 5). The modulo maps row 0 to itself instead of to row height, which doesn't
        // exist.
        if (half && u >= stride) return std::conj(stored(width - u, (height - v) % height));
        return stored(u, v);
    }
    std::complex<float> stored(uint32_t u, uint32_t v) const {
        const float* p = data + 2 * (size_t(v) * stride + u);
        return {p[0], p[1]};
    }
};

// Forward: the centred spectrum into `first` and `second`.
void writeSpectrum(const Spectrum& s, bool magnitude, Image& first, Image& second) {
    const uint32_t width = s.width, height = s.height;
    // FFTW doesn't normalise its transforms, so the division by the pixel count is done here.
    const float scale = 1.0f / (float(width) * float(height));
    // Each band writes only the entries of its own rows, which lets the maxima be collected
    // without a lock and merged afterwards.
    std::vector<float> largestOfRow(height), largestMagnitudeOfRow(height);
    inBands(height, uint64_t(s.stride) * 16, [&](uint32_t from, uint32_t to) {
        for (uint32_t v = from; v < to; ++v) {
            float largest = 0, largestMagnitude = 0;
            // The stored columns are enough even for a half spectrum, as a conjugate has the same
            // magnitude and the same absolute parts.
            for (uint32_t u = 0; u < s.stride; ++u) {
                const auto f = s.stored(u, v) * scale;
                largest = std::max({largest, std::abs(f.real()), std::abs(f.imag())});
                if (magnitude) largestMagnitude = std::max(largestMagnitude, std::abs(f));
            }
            largestOfRow[v] = largest;
            largestMagnitudeOfRow[v] = largestMagnitude;
        }
    });
    const float largest = *std::max_element(largestOfRow.begin(), largestOfRow.end());
    const float largestMagnitude =
        *std::max_element(largestMagnitudeOfRow.begin(), largestMagnitudeOfRow.end());
    // The lower bound keeps the logarithm above zero for an all-black picture, whose levels then
    // come out as 0.
    const float logScale = 255.0f / std::log1p(std::max(largestMagnitude, 1e-12f));
    // The largest part maps to 127 levels from the middle, so results stay within 1..255. An
    // all-zero spectrum gets scale 0 and shows as 128 throughout.
    const float linear = largest > 0 ? 127.0f / largest : 0;
    inBands(height, uint64_t(width) * 16, [&](uint32_t from, uint32_t to) {
        for (uint32_t row = from; row < to; ++row) {
            // Moves frequency 0 to row height / 2: with height 8, row 4 shows v = 0 and row 0
            // shows v = 4.
            const uint32_t v = (row + height - height / 2) % height;
            uint8_t* p = first.row(row);
            uint8_t* q = second.row(row);
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t u = x + width - width / 2;
                // u is below twice the width, so one subtraction does the work of a modulo in this
                // inner loop.
                if (u >= width) u -= width;
                const auto f = s.at(u, v) * scale;
                if (magnitude) {
                    p[x] = uint8_t(std::lround(std::log1p(std::abs(f)) * logScale));
                    // The phase runs from -pi to pi; phase 0 gives 127.5, which rounds to 128.
                    q[x] = uint8_t(std::lround((std::arg(f) + kPi) / (2 * kPi) * 255));
                } else {
                    p[x] = uint8_t(std::lround(128 + f.real() * linear));
                    q[x] = uint8_t(std::lround(128 + f.imag() * linear));
                }
            }
        }
    });
}

// Inverse: the real and imaginary parts of the picture, each stretched to 0..255.
void writePicture(const float* data, uint32_t width, uint32_t height, Image& first, Image& second) {
    // Two entries per row, the real part's at 2 * y and the imaginary part's at 2 * y + 1.
    std::vector<float> lowOfRow(2 * size_t(height)), highOfRow(2 * size_t(height));
    inBands(height, uint64_t(width) * 8, [&](uint32_t from, uint32_t to) {
        for (uint32_t y = from; y < to; ++y) {
            float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
            const float* p = data + 2 * size_t(y) * width;
            for (uint32_t i = 0; i < 2 * width; ++i) {
                // Even positions hold real parts and odd ones imaginary parts, so the lowest bit
                // of i selects the range to update.
                low[i & 1] = std::min(low[i & 1], p[i]);
                high[i & 1] = std::max(high[i & 1], p[i]);
            }
            for (int c = 0; c < 2; ++c) lowOfRow[2 * y + c] = low[c], highOfRow[2 * y + c] = high[c];
        }
    });
    Image* outputs[2] = {&first, &second};
    for (int c = 0; c < 2; ++c) {
        float low = 1e30f, high = -1e30f;
        for (uint32_t y = 0; y < height; ++y) {
            low = std::min(low, lowOfRow[2 * y + c]);
            high = std::max(high, highOfRow[2 * y + c]);
        }
        const float span = high - low;
        // Stretching a nearly constant part would blow rounding noise up to full contrast. With a
        // high of 200 the limit is 0.2, so a span of 0.05 counts as flat and the level stays 200.
        const bool flat = span < 1e-3f * std::max(1.0f, std::abs(high));
        inBands(height, uint64_t(width) * 4, [&](uint32_t from, uint32_t to) {
            for (uint32_t y = from; y < to; ++y) {
                uint8_t* p = outputs[c]->row(y);
                const float* d = data + 2 * size_t(y) * width + c;
                for (uint32_t x = 0; x < width; ++x) {
                    const float v = d[2 * x];
                    p[x] = flat ? uint8_t(std::clamp(std::lround(v), 0L, 255L))
                                : uint8_t(std::lround((v - low) * 255 / span));
                }
            }
        });
    }
}

}  // namespace

bool fftInto(Image& real, const Image* imaginary, Image& first, Image& second, int direction, bool force,
             bool magnitude) {
    if (!detail::requireImage(real, "FFT")) return false;
    if (imaginary && !imaginary->isValid()) return real.fail("FFT: invalid image");
    const uint32_t width = real.width(), height = real.height();
    if (imaginary && (imaginary->width() != width || imaginary->height() != height))
        return real.fail("FFT: real and imaginary parts differ in size");
    if (!force && !(isPowerOfTwo(width) && isPowerOfTwo(height)))
        return real.fail("FFT: width and height must be powers of two");
    const bool inverse = direction < 0;
    // Only a forward transform without an imaginary image has the symmetry that lets half of the
    // columns be dropped.
    const bool half = !inverse && !imaginary;
    // An in-place real transform needs room for width / 2 + 1 complex values per row: for width 8
    // that is 5 values, or 10 floats for 8 pixels.
    const uint32_t stride = half ? width / 2 + 1 : width;
    FloatBuffer data(static_cast<float*>(fftwf_malloc(sizeof(float) * 2 * size_t(stride) * height)));
    if (!data) return real.fail("FFT: can't allocate memory");
    // The outputs are created while the inputs are still to be read, so first and second must not
    // be the same objects as real or imaginary. fft2d passes fresh images for this reason.
    if (!makeGrey(real, first, width, height) || !makeGrey(real, second, width, height)) return false;

    // Fill: pixels as they are, or an inverse's centred spectrum moved back to FFTW's order.
    const auto greyReal = detail::paletteGreyLevels(real);
    const auto greyImaginary = imaginary ? detail::paletteGreyLevels(*imaginary) : std::array<uint8_t, 256>{};
    inBands(height, uint64_t(width) * 8, [&](uint32_t from, uint32_t to) {
        std::vector<uint8_t> a(width), b(width, 0);
        for (uint32_t y = from; y < to; ++y) {
            detail::readGreyRow(real, y, greyReal, a.data());
            if (half) {
                // Real input lies packed at the start of each row; the padding floats behind it
                // are left unset, as FFTW ignores them on input.
                float* row = data.get() + 2 * size_t(y) * stride;
                for (uint32_t x = 0; x < width; ++x) row[x] = a[x];
                continue;
            }
            if (imaginary) detail::readGreyRow(*imaginary, y, greyImaginary, b.data());
            for (uint32_t x = 0; x < width; ++x) {
                std::complex<float> value(a[x], b[x]);
                size_t at = size_t(y) * width + x;
                if (inverse) {
                    // Undoes the writer's mapping of the phase, so level 0 is -pi and 255 is pi;
                    // without magnitude both parts are taken as offsets from 128.
                    value = magnitude ? std::polar(float(a[x]), float(b[x]) / 255.0f * 2 * kPi - kPi)
                                      : std::complex<float>(float(a[x]) - 128, float(b[x]) - 128);
                    // The opposite of the writer's shift, also for odd sizes: with width 5 the
                    // centre column 2 goes to (2 + 3) % 5 = 0. Different rows go to different
                    // rows, so bands never write the same element.
                    at = size_t((y + (height + 1) / 2) % height) * width + (x + (width + 1) / 2) % width;
                }
                data[2 * at] = value.real();
                data[2 * at + 1] = value.imag();
            }
        }
    });
    real.progress() = 20;
    auto* complexData = reinterpret_cast<fftwf_complex*>(data.get());
    const fftwf_plan plan = makePlan([&] {
        // FFTW_ESTIMATE plans without touching the arrays. Measuring flags would overwrite the
        // buffer, which is already filled at this point. FFTW expects the slowest dimension first,
        // hence height before width.
        return half ? fftwf_plan_dft_r2c_2d(int(height), int(width), data.get(), complexData, FFTW_ESTIMATE)
                    : fftwf_plan_dft_2d(int(height), int(width), complexData, complexData,
                                        inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    });
    if (!plan) return real.fail("FFT: no plan for this size");
    runPlan(plan);
    real.progress() = 70;
    // The escape flag is looked at only here, after the transform has run to its end.
    if (real.escaped()) return real.fail("FFT: stopped");

    if (inverse)
        writePicture(data.get(), width, height, first, second);
    else
        writeSpectrum(Spectrum{data.get(), width, height, stride, half}, magnitude, first, second);
    real.progress() = 100;
    return true;
}

bool fft2d(Image& real, Image& imaginary, int direction, bool force, bool magnitude) {
    Image first, second;
    // Both inputs keep their pixels on failure, since they are replaced only after the whole
    // transform has succeeded.
    if (!fftInto(real, &imaginary, first, second, direction, force, magnitude)) return false;
    real.replacePixels(std::move(first));
    imaginary.replacePixels(std::move(second));
    return true;
}

}  // namespace kit
