// Splits a loop over rows across the machine's cores. Operations use it for their hot loops.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "kit/Image.h"

namespace kit {

// Threads worth starting for `rows` rows of `rowCost` bytes each: one for small jobs.
inline unsigned threadsFor(uint64_t rows, uint64_t rowCost) {
    const uint64_t work = rows * std::max<uint64_t>(rowCost, 1);
    if (work < (1u << 18)) return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<uint64_t>(cores, rows));
}

// Rows in a band: small enough that progress moves and escape is noticed quickly.
inline uint32_t rowBandFor(uint32_t rows, unsigned threads) {
    return std::max<uint32_t>(1, std::min<uint32_t>(64, rows / (threads * 8) + 1));
}

// Runs body(first, last) on bands of rows [0, rows), `band` rows each (0: rowBandFor's), the
// bands starting at multiples of it; raises image.progress() and stops early when
// image.escaped(). Returns false when stopped by the escape flag.
inline bool forEachRowBand(Image& image, uint32_t rows, uint64_t rowCost,
                           const std::function<void(uint32_t first, uint32_t last)>& body, uint32_t band = 0) {
    const unsigned threads = threadsFor(rows, rowCost);
    if (band == 0) band = rowBandFor(rows, threads);
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> done{0};
    std::atomic<bool> stopped{false};
    auto worker = [&](bool reportsProgress) {
        for (;;) {
            if (image.escaped()) {
                stopped = true;
                return;
            }
            const uint32_t first = next.fetch_add(band);
            if (first >= rows) return;
            const uint32_t last = std::min(rows, first + band);
            body(first, last);
            const uint32_t total = done.fetch_add(last - first) + (last - first);
            if (reportsProgress) image.progress() = static_cast<int32_t>(uint64_t(total) * 100 / rows);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker, false);
    worker(true);
    for (auto& t : pool) t.join();
    // Only the calling thread reports; another may have finished the last band.
    if (!stopped) image.progress() = 100;
    return !stopped;
}

}  // namespace kit
