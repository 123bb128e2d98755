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
constexpr std::size_t kMaxClasses = 8;  // and other pulses: nine kinds fit four bits
// The figures come from at most kSampled pulses, in kStretches stretches.
constexpr std::size_t kSampled = std::size_t{1} << 18;
constexpr std::size_t kStretches = 64;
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

std::vector<ClassRange> findClasses(const std::array<std::uint32_t, kBins + 1>& histogram,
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
    // The figures come from stretches of the tape spread over it, at most
    // kSampled pulses in all (a long tape holds far more than they need).
    const std::size_t stretches = pulses.size() <= kSampled ? 1 : kStretches;
    const std::size_t stretch = pulses.size() <= kSampled ? pulses.size() : kSampled / kStretches;
    auto stretchStart = [&](std::size_t j) {
        return stretches == 1 ? 0 : j * (pulses.size() - stretch) / (stretches - 1);
    };
    // The last bin holds the pulses of kLongest and more.
    std::array<std::uint32_t, kBins + 1> histogram{};
    for (std::size_t j = 0; j < stretches; ++j) {
        const std::size_t start = stretchStart(j);
        for (std::size_t i = start; i < start + stretch; ++i) {
            ++histogram[std::min(pulses[i], kLongest) / kBin];
        }
    }
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < kBins; ++b) {
        total += histogram[b];
    }
    const std::vector<ClassRange> ranges = findClasses(histogram, total);
    if (ranges.empty()) {
        return;
    }
    // Classes 0 to k - 1, and k for every other pulse.
    const std::size_t k = ranges.size();
    const std::size_t kinds = k + 1;
    std::array<std::uint8_t, kBins + 1> binClass;
    binClass.fill(static_cast<std::uint8_t>(k));
    for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t b = ranges[c].first; b <= ranges[c].last; ++b) {
            binClass[b] = static_cast<std::uint8_t>(c);
        }
    }
    auto kindOf = [&binClass](std::uint32_t p) -> std::size_t {
        return binClass[std::min(p, kLongest) / kBin];
    };
    // In one pass: how often each kind follows each kind, and count, sum
    // and sum of squares per (kind before the one before, kind before,
    // class) of the pulses in a class. In integers: exact, and no sum waits
    // long on the one before.
    const std::size_t keys = kinds * kinds * k;
    std::vector<std::uint64_t> pairs(kinds * kinds, 0);
    std::vector<std::uint64_t> count(keys, 0), sum(keys, 0), squares(keys, 0);
    for (std::size_t j = 0; j < stretches; ++j) {
        const std::size_t start = stretchStart(j);
        std::size_t x = kindOf(pulses[start]);
        std::size_t y = kindOf(pulses[start + 1]);
        ++pairs[x * kinds + y];
        for (std::size_t i = start + 2; i < start + stretch; ++i) {
            const std::uint32_t p = pulses[i];
            const std::size_t z = kindOf(p);
            ++pairs[y * kinds + z];
            if (z < k) {
                const std::size_t key = (x * kinds + y) * k + z;
                ++count[key];
                sum[key] += p;
                squares[key] += std::uint64_t{p} * p;
            }
            x = y;
            y = z;
        }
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
    auto tripleKey = [&](std::size_t before, std::size_t last, std::size_t pulse) {
        return (before * kinds + last) * k + pulse;
    };
    for (std::size_t b = 0; b < kinds; ++b) {
        for (std::size_t l = 0; l < kinds; ++l) {
            for (std::size_t z = 0; z < k; ++z) {
                const std::size_t key = tripleKey(b, l, z);
                const auto w = static_cast<double>(count[key]);
                if (w == 0) {
                    continue;
                }
                const double mean = static_cast<double>(sum[key]) / w;
                const std::array<std::size_t, 3> index = {z, k + z * kinds + l, k + l * kinds + b};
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
    // Only the differences between the shifts count: their spread about
    // their mean over the edges.
    double edges = 0, shiftSum = 0, shiftSquares = 0;
    for (std::size_t l = 0; l < kinds; ++l) {
        for (std::size_t z = 0; z < kinds; ++z) {
            const auto w = static_cast<double>(pairs[l * kinds + z]);
            const double s = shift(z, l);
            edges += w;
            shiftSum += w * s;
            shiftSquares += w * s * s;
        }
    }
    const double mean = shiftSum / edges;
    if (std::sqrt(std::max(shiftSquares / edges - mean * mean, 0.0)) < kSmallest) {
        return;
    }
    // How much of the spread within the classes the shifts explain: per
    // class, the sums of its pulses before and after.
    std::vector<double> inClass(k, 0.0), sumBefore(k, 0.0), squaresBefore(k, 0.0), sumAfter(k, 0.0),
        squaresAfter(k, 0.0);
    for (std::size_t b = 0; b < kinds; ++b) {
        for (std::size_t l = 0; l < kinds; ++l) {
            for (std::size_t z = 0; z < k; ++z) {
                const std::size_t key = tripleKey(b, l, z);
                const auto w = static_cast<double>(count[key]);
                const auto s = static_cast<double>(sum[key]);
                const auto q = static_cast<double>(squares[key]);
                const double d = shift(z, l) - shift(l, b);
                inClass[z] += w;
                sumBefore[z] += s;
                squaresBefore[z] += q;
                sumAfter[z] += s - w * d;
                squaresAfter[z] += q - 2 * d * s + w * d * d;
            }
        }
    }
    double spreadBefore = 0, spreadAfter = 0;
    for (std::size_t c = 0; c < k; ++c) {
        if (inClass[c] > 0) {
            spreadBefore += squaresBefore[c] - sumBefore[c] * sumBefore[c] / inClass[c];
            spreadAfter += squaresAfter[c] - sumAfter[c] * sumAfter[c] / inClass[c];
        }
    }
    if (!(spreadAfter <= kExplained * spreadBefore)) {
        return;
    }
    // The edge ending a pulse of kind z after one of kind y moves back by
    // shift(z, y) less the mean: a pulse changes by the move of the edge
    // before it less that of its own, in whole cycles, looked up by the
    // three kinds (four bits each). The first pulse's start stays.
    std::vector<std::int32_t> change(std::size_t{1} << 12, 0);
    for (std::size_t b = 0; b < kinds; ++b) {
        for (std::size_t l = 0; l < kinds; ++l) {
            for (std::size_t z = 0; z < kinds; ++z) {
                change[b << 8 | l << 4 | z] =
                    static_cast<std::int32_t>(std::lround(shift(l, b) - shift(z, l)));
            }
        }
    }
    auto changed = [](std::uint32_t p, std::int32_t c) {
        return static_cast<std::uint32_t>(
            std::max(static_cast<std::int64_t>(p) + c, std::int64_t{1}));
    };
    const std::size_t first = kindOf(pulses[0]);
    const std::size_t second = kindOf(pulses[1]);
    pulses[1] =
        changed(pulses[1], static_cast<std::int32_t>(std::lround(mean - shift(second, first))));
    // The kinds roll through registers; no lookup waits for the one before.
    const std::int32_t* const table = change.data();
    std::size_t x = first;
    std::size_t y = second;
    for (std::size_t i = 2; i < pulses.size(); ++i) {
        const std::uint32_t p = pulses[i];
        const std::size_t z = binClass[std::min(p, kLongest) / kBin];
        pulses[i] = changed(p, table[x << 8 | y << 4 | z]);
        x = y;
        y = z;
    }
}

}  // namespace c64::tape64
