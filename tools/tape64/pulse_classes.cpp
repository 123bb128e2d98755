// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_classes.h"

#include "tap_image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace c64::tape64 {

namespace {

// Where the short peak is looked for, how many pulses make a peak, and how
// wide a peak and its centre of mass are taken.
constexpr int kShortSearchMin = 0x20;
constexpr int kShortSearchMax = 0x44;
constexpr std::uint64_t kMinShortPulses = 64;
constexpr std::uint64_t kMinPeakPulses = 16;
constexpr int kPeakWindow = 2;
constexpr int kCentroidWindow = 6;
// The format's medium and long pulses against the short one (0x42 and 0x56
// against 0x30), and how far recordings stray from that.
constexpr double kMediumRatio = 1.375;
constexpr double kLongRatio = 1.79;
constexpr double kRatioSlack = 0.08;
// Peaks closer than this (in units) are one.
constexpr double kSamePeak = 3.0;

template <typename Sequence>
void countInto(Histogram& h, const Sequence& pulses, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const std::uint32_t u = unitsAt(pulses, i);
        if (u > tap::kMaxByteUnits) {
            ++h.longer;
        } else {
            ++h.units[std::max<std::uint32_t>(u, 1)];
        }
    }
    h.total += to - from;
}

template <typename Sequence>
Histogram histogramOf(const Sequence& pulses) {
    Histogram h;
    countInto(h, pulses, 0, pulses.size());
    return h;
}

template <typename Sequence>
Histogram histogramWithout(const Sequence& pulses, const PulseRanges& leftOut) {
    Histogram h;
    const std::size_t n = pulses.size();
    std::size_t at = 0;
    for (const auto& [first, end] : leftOut) {
        countInto(h, pulses, std::min(at, n), std::clamp(first, at, n));
        at = std::max(at, end);
    }
    countInto(h, pulses, std::min(at, n), n);
    return h;
}

}  // namespace

Histogram pulseHistogram(const Pulses& pulses) {
    return histogramOf(pulses);
}

Histogram pulseHistogram(const CompactPulses& pulses) {
    return histogramOf(pulses);
}

Histogram pulseHistogram(const Pulses& pulses, const PulseRanges& leftOut) {
    return histogramWithout(pulses, leftOut);
}

Histogram pulseHistogram(const CompactPulses& pulses, const PulseRanges& leftOut) {
    return histogramWithout(pulses, leftOut);
}

PulseClasses fixedClasses() {
    return PulseClasses{};
}

PulseClasses classesFromHistogram(const Histogram& h) {
    const std::vector<PulseClasses> candidates = classCandidates(h);
    return candidates.empty() ? fixedClasses() : candidates.front();
}

std::vector<PulseClasses> classCandidates(const Histogram& h) {
    auto count = [&h](int u) -> std::uint64_t { return u >= 1 && u <= 255 ? h.units[u] : 0; };
    auto window = [&](int center, int half) {
        std::uint64_t sum = 0;
        for (int u = center - half; u <= center + half; ++u) {
            sum += count(u);
        }
        return sum;
    };
    auto peakIn = [&](int from, int to) {
        int best = from;
        std::uint64_t bestCount = 0;
        for (int u = from; u <= to; ++u) {
            const std::uint64_t w = window(u, kPeakWindow);
            if (w > bestCount) {
                bestCount = w;
                best = u;
            }
        }
        return std::pair(best, bestCount);
    };
    auto centroid = [&](int center, int from, int to) {
        double sum = 0;
        double weight = 0;
        for (int u = std::max(from, center - kCentroidWindow);
             u <= std::min(to, center + kCentroidWindow); ++u) {
            sum += static_cast<double>(u) * static_cast<double>(count(u));
            weight += static_cast<double>(count(u));
        }
        return weight > 0 ? sum / weight : center;
    };

    // Try every local peak in the short range as the short pulses and look
    // for the medium and long peaks where the format puts them; the triple
    // with the most pulses wins.
    struct Triple {
        double s = 0, m = 0, l = 0;
        std::uint64_t count = 0;
    };
    std::vector<Triple> found;
    for (int u = kShortSearchMin; u <= kShortSearchMax; ++u) {
        const std::uint64_t here = window(u, kPeakWindow);
        if (here < kMinShortPulses || here < window(u - 1, kPeakWindow) ||
            here < window(u + 1, kPeakWindow)) {
            continue;
        }
        const double s = centroid(u, 1, 255);
        // Only where the format's proportions put them, so that the peaks
        // of another format on the same tape are not taken for them.
        const int mediumFrom = static_cast<int>(std::ceil(s * kMediumRatio * (1 - kRatioSlack)));
        const int mediumTo = static_cast<int>(std::floor(s * kMediumRatio * (1 + kRatioSlack)));
        const int longFrom = static_cast<int>(std::ceil(s * kLongRatio * (1 - kRatioSlack)));
        const int longTo =
            std::min(255, static_cast<int>(std::floor(s * kLongRatio * (1 + kRatioSlack))));
        const auto [mediumAt, mediumCount] = peakIn(mediumFrom, mediumTo);
        const auto [longAt, longCount] = peakIn(longFrom, longTo);
        if (mediumCount < kMinPeakPulses || longCount < kMinPeakPulses) {
            continue;
        }
        const double m = centroid(mediumAt, mediumFrom, mediumTo);
        const double l = centroid(longAt, longFrom, longTo);
        // Clear peaks have valleys between them.
        auto valley = [&](double from, double to) {
            std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
            for (int v = static_cast<int>(std::ceil(from)); v <= static_cast<int>(to); ++v) {
                least = std::min(least, window(v, kPeakWindow));
            }
            return least;
        };
        if (valley(s, m) * 2 > std::min(here, mediumCount) ||
            valley(m, l) * 2 > std::min(mediumCount, longCount)) {
            continue;
        }
        found.push_back({s, m, l, here + mediumCount + longCount});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Triple& a, const Triple& b) { return a.count > b.count; });
    std::vector<PulseClasses> candidates;
    for (const Triple& t : found) {
        const double s = t.s;
        const double m = t.m;
        const double l = t.l;
        // Neighbouring maxima of one peak make the same triple.
        if (std::any_of(candidates.begin(), candidates.end(), [&](const PulseClasses& c) {
                return std::abs(c.shortPeak - s) < kSamePeak &&
                       std::abs(c.mediumPeak - m) < kSamePeak;
            })) {
            continue;
        }
        PulseClasses c;
        c.fromHistogram = true;
        c.shortPeak = s;
        c.mediumPeak = m;
        c.longPeak = l;
        c.shortMin = static_cast<std::uint32_t>(std::max(1.0, std::floor(s * 0.75)));
        c.shortMax = static_cast<std::uint32_t>(std::floor((s + m) / 2));
        c.mediumMax = static_cast<std::uint32_t>(std::floor((m + l) / 2));
        c.longMax = static_cast<std::uint32_t>(std::min(255.0, std::ceil(l * 1.17)));
        candidates.push_back(c);
    }
    return candidates;
}

}  // namespace c64::tape64
