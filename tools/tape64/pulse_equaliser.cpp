// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_equaliser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace c64::tape64 {

namespace {

// The histogram: bins of this many cycles up to kLongest.
constexpr std::uint32_t kBin = 4;
constexpr std::uint32_t kLongest = 1536;
constexpr std::size_t kBins = kLongest / kBin;
// A class needs this part of the pulses, and this many at least.
constexpr double kClassShare = 0.005;
constexpr std::uint64_t kClassPulses = 64;
// Two peaks are two classes when the valley between them is at most this
// part of the smaller one.
constexpr double kValley = 0.5;
// A class reaches at most this part of its peak's length either side.
constexpr double kClassReach = 0.2;
constexpr std::size_t kMaxClasses = 8;
// The shifts are kept within this many cycles; below kSmallest (the root mean
// square over the edges) nothing is moved.
constexpr double kLargest = 48;
constexpr double kSmallest = 1.0;
// Nor when moving them leaves more than this part of the spread of the
// lengths within their classes: noise, jitter and stray edges are no ringing.
constexpr double kExplained = 0.9;
// Ridge of the least squares on the shifts, in pulses: it settles the shifts
// the pulses do not tell apart (to the smallest ones) and no others.
constexpr double kRidge = 100.0;

// Solves the symmetric positive definite system a x = b (n x n, row-major)
// by Cholesky; false when it is not.
bool solve(std::vector<double>& a, std::vector<double>& b, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k) {
            d -= a[j * n + k] * a[j * n + k];
        }
        if (!(d > 0)) {
            return false;
        }
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (std::size_t i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k) {
                s -= a[i * n + k] * a[j * n + k];
            }
            a[i * n + j] = s / d;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        double s = b[i];
        for (std::size_t k = 0; k < i; ++k) {
            s -= a[i * n + k] * b[k];
        }
        b[i] = s / a[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            s -= a[k * n + i] * b[k];
        }
        b[i] = s / a[i * n + i];
    }
    return true;
}

// The classes as ranges of bins [first, last], by length.
struct ClassRange {
    std::size_t first, last;
};

std::vector<ClassRange> findClasses(const std::vector<std::uint64_t>& histogram,
                                    std::uint64_t total) {
    // Smoothed by 1 2 3 2 1 so a class spread over a few bins has one peak.
    std::vector<double> smooth(kBins, 0.0);
    constexpr std::array<double, 5> kernel = {1, 2, 3, 2, 1};
    for (std::size_t i = 0; i < kBins; ++i) {
        double s = 0;
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            const std::size_t j = i + k;
            if (j >= 2 && j - 2 < kBins) {
                s += kernel[k] * static_cast<double>(histogram[j - 2]);
            }
        }
        smooth[i] = s / 9;
    }
    const double least =
        std::max(static_cast<double>(kClassPulses), kClassShare * static_cast<double>(total)) / 9 *
        3;
    std::vector<std::size_t> peaks;
    for (std::size_t i = 1; i + 1 < kBins; ++i) {
        if (smooth[i] >= least && smooth[i] > smooth[i - 1] && smooth[i] >= smooth[i + 1]) {
            // Merged with the peak before when no clear valley parts them.
            if (!peaks.empty()) {
                const std::size_t p = peaks.back();
                const double valley =
                    *std::min_element(smooth.begin() + static_cast<std::ptrdiff_t>(p),
                                      smooth.begin() + static_cast<std::ptrdiff_t>(i));
                if (valley > kValley * std::min(smooth[p], smooth[i])) {
                    if (smooth[i] > smooth[p]) {
                        peaks.back() = i;
                    }
                    continue;
                }
            }
            peaks.push_back(i);
        }
    }
    if (peaks.size() > kMaxClasses) {
        return {};
    }
    std::vector<ClassRange> classes;
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        const std::size_t p = peaks[c];
        const auto reach = static_cast<std::size_t>(kClassReach * static_cast<double>(p) + 1);
        std::size_t first = p > reach ? p - reach : 0;
        std::size_t last = std::min(p + reach, kBins - 1);
        if (c > 0) {
            const std::size_t q = peaks[c - 1];
            const auto valley = static_cast<std::size_t>(
                std::min_element(smooth.begin() + static_cast<std::ptrdiff_t>(q),
                                 smooth.begin() + static_cast<std::ptrdiff_t>(p)) -
                smooth.begin());
            first = std::max(first, valley + 1);
        }
        if (c + 1 < peaks.size()) {
            const std::size_t q = peaks[c + 1];
            const auto valley = static_cast<std::size_t>(
                std::min_element(smooth.begin() + static_cast<std::ptrdiff_t>(p),
                                 smooth.begin() + static_cast<std::ptrdiff_t>(q)) -
                smooth.begin());
            last = std::min(last, valley);
        }
        classes.push_back({first, last});
    }
    return classes;
}

}  // namespace

void equalisePulses(Pulses& pulses) {
    if (pulses.size() < 3) {
        return;
    }
    std::vector<std::uint64_t> histogram(kBins, 0);
    std::uint64_t total = 0;
    for (const std::uint32_t p : pulses) {
        if (p < kLongest) {
            ++histogram[p / kBin];
            ++total;
        }
    }
    const std::vector<ClassRange> ranges = findClasses(histogram, total);
    if (ranges.empty()) {
        return;
    }
    // Classes 0 to k - 1, and k for every other pulse.
    const std::size_t k = ranges.size();
    const std::size_t kinds = k + 1;
    std::vector<std::uint8_t> binClass(kBins, static_cast<std::uint8_t>(k));
    for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t b = ranges[c].first; b <= ranges[c].last; ++b) {
            binClass[b] = static_cast<std::uint8_t>(c);
        }
    }
    std::vector<std::uint8_t> kind(pulses.size());
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        kind[i] = pulses[i] < kLongest ? binClass[pulses[i] / kBin] : static_cast<std::uint8_t>(k);
    }
    // Counts and sums per (class before the one before, class before,
    // class) of the pulses in a class.
    const std::size_t keys = kinds * kinds * k;
    std::vector<double> count(keys, 0.0), sum(keys, 0.0);
    for (std::size_t i = 2; i < pulses.size(); ++i) {
        if (kind[i] == k) {
            continue;
        }
        const std::size_t key = (kind[i - 2] * kinds + kind[i - 1]) * k + kind[i];
        count[key] += 1;
        sum[key] += pulses[i];
    }
    // Unknowns: each class's length (k), then the shift of an edge after a
    // pulse of kind a that followed one of kind b, at k + a * kinds + b. A
    // pulse of class z after y after x measures length(z) + shift(z, y) -
    // shift(y, x).
    const std::size_t n = k + kinds * kinds;
    std::vector<double> a(n * n, 0.0), rhs(n, 0.0);
    for (std::size_t j = k; j < n; ++j) {
        a[j * n + j] += kRidge;
    }
    for (std::size_t x = 0; x < kinds; ++x) {
        for (std::size_t y = 0; y < kinds; ++y) {
            for (std::size_t z = 0; z < k; ++z) {
                const std::size_t key = (x * kinds + y) * k + z;
                const double w = count[key];
                if (w == 0) {
                    continue;
                }
                const double mean = sum[key] / w;
                const std::array<std::size_t, 3> index = {z, k + z * kinds + y, k + y * kinds + x};
                const std::array<double, 3> sign = {1, 1, -1};
                // A pulse after two of its own class: the shifts cancel.
                const std::size_t terms = index[1] == index[2] ? 1 : 3;
                for (std::size_t r = 0; r < terms; ++r) {
                    rhs[index[r]] += w * sign[r] * mean;
                    for (std::size_t c = 0; c < terms; ++c) {
                        a[index[r] * n + index[c]] += w * sign[r] * sign[c];
                    }
                }
            }
        }
    }
    if (!solve(a, rhs, n)) {
        return;
    }
    auto shift = [&](std::size_t after, std::size_t before) {
        return std::clamp(rhs[k + after * kinds + before], -kLargest, kLargest);
    };
    // The edge ending pulse i moves back by shift(kind[i], kind[i - 1]).
    std::vector<double> edgeShift(pulses.size(), 0.0);
    double squares = 0;
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        edgeShift[i] = shift(kind[i], kind[i - 1]);
    }
    // Only the differences between the shifts count: measured from their
    // mean.
    double mean = 0;
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        mean += edgeShift[i];
    }
    mean /= static_cast<double>(pulses.size() - 1);
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        edgeShift[i] -= mean;
        squares += edgeShift[i] * edgeShift[i];
    }
    if (std::sqrt(squares / static_cast<double>(pulses.size() - 1)) < kSmallest) {
        return;
    }
    edgeShift[0] = 0;
    // How much of the spread within the classes the shifts explain.
    std::vector<double> n0(k, 0.0), s0(k, 0.0), q0(k, 0.0), s1(k, 0.0), q1(k, 0.0);
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        if (kind[i] == k) {
            continue;
        }
        const double before = pulses[i];
        const double after = before - edgeShift[i] + edgeShift[i - 1];
        n0[kind[i]] += 1;
        s0[kind[i]] += before;
        q0[kind[i]] += before * before;
        s1[kind[i]] += after;
        q1[kind[i]] += after * after;
    }
    double spreadBefore = 0, spreadAfter = 0;
    for (std::size_t c = 0; c < k; ++c) {
        if (n0[c] > 0) {
            spreadBefore += q0[c] - s0[c] * s0[c] / n0[c];
            spreadAfter += q1[c] - s1[c] * s1[c] / n0[c];
        }
    }
    if (!(spreadAfter <= kExplained * spreadBefore)) {
        return;
    }
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        const double length = static_cast<double>(pulses[i]) - edgeShift[i] + edgeShift[i - 1];
        pulses[i] = static_cast<std::uint32_t>(std::max(std::llround(length), 1LL));
    }
}

}  // namespace c64::tape64
