/*
 * Chooses the grey level that divides a 256-entry histogram into a dark and a light class.
 * splitLevel trims the empty ends, settles the trivial cases, builds the running sums and passes
 * them to one of four methods, or averages all four. Three methods score each candidate split
 * through bestSplit, while isodata iterates to a fixed point. All of them stay within low <= k <
 * high, which gives both classes some weight and keeps the divisions by class weight meaningful.
 */
#include "kit/ops/ThresholdLevels.h"

#include <algorithm>
#include <cmath>

#include "kit/ops/Colour.h"

namespace kit::detail {

namespace {

// Running sums over the levels 0..k: weight, weight * level, weight * level².
struct Sums {
    double weight[256], first[256], second[256];

    // Entry k describes the dark class, and entry 255 minus entry k the light one, so each split
    // is scored without another pass over the histogram.
    explicit Sums(const double* h) {
        double w = 0, m = 0, s = 0;
        for (int i = 0; i < 256; ++i) {
            w += h[i];
            m += h[i] * i;
            s += h[i] * double(i) * i;
            weight[i] = w;
            first[i] = m;
            second[i] = s;
        }
    }
};

// Finds the split with the best score; where several neighbouring splits score the same (as
// between two spikes), the middle of them is taken.
template <class Score>
int bestSplit(int low, int high, Score score, bool largest) {
    double best = 0;
    int first = -1, last = -1;
    for (int k = low; k < high; ++k) {
        const double value = score(k);
        // A score that is infinite or not a number can't win, and it also ends a run of equal
        // neighbours.
        if (!std::isfinite(value)) continue;
        // The tolerance grows with the score, so rounding noise neither moves the best split nor
        // breaks up a plateau.
        const double tolerance = 1e-12 * std::max(1.0, std::fabs(best));
        const bool better = largest ? value > best + tolerance : value < best - tolerance;
        if (first < 0 || better) {
            best = value;
            first = last = k;
        } else if (std::fabs(value - best) <= tolerance && last == k - 1) {
            last = k;
        }
    }
    // Spikes at 50 and 100 give equal scores for k = 50 to 99, and the result is (50 + 99) / 2 =
    // 74.
    return first < 0 ? low : (first + last) / 2;
}

// Maximises the variance between the two classes, written with the overall mean so that only the
// dark class's sums are needed.
int otsu(const Sums& s, int low, int high) {
    const double total = s.weight[255], mean = s.first[255] / total;
    return bestSplit(low, high, [&](int k) {
        const double w0 = s.weight[k] / total, w1 = 1 - w0;
        const double diff = mean * w0 - s.first[k] / total;
        return diff * diff / (w0 * w1);
    }, true);
}

// Models each class as a normal distribution and takes the split with the lowest classification
// error criterion, hence the search for the smallest score.
int minimumError(const Sums& s, int low, int high) {
    const double total = s.weight[255];
    return bestSplit(low, high, [&](int k) {
        const double w0 = s.weight[k], w1 = total - w0;
        const double m0 = s.first[k] / w0, m1 = (s.first[255] - s.first[k]) / w1;
        // A twelfth for the width of one level, so that a spike has a finite spread.
        const double v0 = s.second[k] / w0 - m0 * m0 + 1.0 / 12;
        const double v1 = (s.second[255] - s.second[k]) / w1 - m1 * m1 + 1.0 / 12;
        const double p0 = w0 / total, p1 = w1 / total;
        return p0 * 0.5 * std::log(v0) + p1 * 0.5 * std::log(v1) - p0 * std::log(p0) - p1 * std::log(p1);
    }, false);
}

int entropy(const double* h, const Sums& s, int low, int high) {
    const double total = s.weight[255];
    double plogp[256];
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        const double p = h[i] / total;
        // Empty levels are left out because log(0) is infinite, while their share of the entropy
        // is zero.
        if (p > 0) sum += p * std::log(p);
        plogp[i] = sum;
    }
    return bestSplit(low, high, [&](int k) {
        const double p0 = s.weight[k] / total, p1 = 1 - p0;
        // The entropy of a class with its weights rescaled to sum to 1 reduces to log(p0) minus
        // its sum of p·log(p) divided by p0, so the running sums suffice.
        const double h0 = std::log(p0) - plogp[k] / p0;
        const double h1 = std::log(p1) - (plogp[255] - plogp[k]) / p1;
        return h0 + h1;
    }, true);
}

int isodata(const Sums& s, int low, int high) {
    // Starts at the mean and moves to the midpoint of the two class means until it no longer
    // changes. Equal spikes at 50 and 100 start at 75 and stay there. The round limit ends the
    // loop even if the level never settles.
    int k = std::clamp(int(s.first[255] / s.weight[255]), low, high - 1);
    for (int round = 0; round < 256; ++round) {
        const double w0 = s.weight[k], w1 = s.weight[255] - w0;
        const double m0 = s.first[k] / w0, m1 = (s.first[255] - s.first[k]) / w1;
        const int next = std::clamp(int((m0 + m1) / 2), low, high - 1);
        if (next == k) break;
        k = next;
    }
    return k;
}

}  // namespace

int splitLevel(const double* histogram, int method) {
    int low = 0, high = 255;
    while (low < 256 && !(histogram[low] > 0)) ++low;
    // This return also protects the downward scan, which has no bound of its own and needs at
    // least one positive entry to stop at.
    if (low == 256) return -1;
    while (!(histogram[high] > 0)) --high;
    if (low == high) return low;
    const Sums sums(histogram);
    switch (method) {
        case kThresholdOtsu: return otsu(sums, low, high);
        case kThresholdMinError: return minimumError(sums, low, high);
        case kThresholdEntropy: return entropy(histogram, sums, low, high);
        case kThresholdIsodata: return isodata(sums, low, high);
        default: {
            // Adding 2 before dividing rounds to the nearest level: 74, 74, 74 and 75 sum to 297
            // and give 74.
            const int sum = otsu(sums, low, high) + minimumError(sums, low, high) +
                            entropy(histogram, sums, low, high) + isodata(sums, low, high);
            return (sum + 2) / 4;
        }
    }
}

}  // namespace kit::detail
