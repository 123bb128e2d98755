// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_analysis.h"

#include "tap_image.h"

#include <algorithm>

namespace c64::tape64 {

namespace {

// Smaller stretches of unrecognised pulses are not reported (as in the ROM
// decoder).
constexpr std::size_t kMinUnrecognised = 32;

// The ROM classes from the histogram without the Turbo Tape blocks. Pulses
// of a format not recognised (or turbo blocks not found) may make another
// triple of peaks in the format's proportions: of several, the one that
// reads the most bytes of the format wins.
template <typename Sequence>
PulseClasses romClasses(const Sequence& pulses, const Histogram& histogram) {
    const std::vector<PulseClasses> candidates = classCandidates(histogram);
    if (candidates.empty()) {
        return fixedClasses();
    }
    std::size_t best = 0;
    std::size_t bestBytes = 0;
    for (std::size_t i = 0; candidates.size() > 1 && i < candidates.size(); ++i) {
        const std::size_t bytes = readableBytes(pulses, candidates[i]);
        if (bytes > bestBytes) {
            best = i;
            bestBytes = bytes;
        }
    }
    return candidates[best];
}

template <typename Sequence>
PulseClasses romClasses(const Sequence& pulses, const TurboAnalysis& turbo) {
    return romClasses(pulses, turbo.ranges.empty() ? pulseHistogram(pulses)
                                                   : pulseHistogram(pulses, turbo.ranges));
}

// A part of a stretch of unrecognised pulses: its first pulse, its count of
// unused pulses and one past its end.
struct StretchPart {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t end = 0;
};

// The parts of a stretch of unrecognised pulses outside the Turbo Tape
// blocks. The ROM decoder gives a stretch's first pulse, how many of its
// pulses it could not use and where it ends; the pulses a block covers are
// taken off that count, and a part before a block ends where the block
// begins.
std::vector<StretchPart> outsideTurbo(std::size_t first, std::size_t count, std::size_t end,
                                      const PulseRanges& ranges) {
    std::vector<StretchPart> parts;
    std::size_t at = first;
    std::size_t left = count;
    auto it = std::upper_bound(ranges.begin(), ranges.end(), at,
                               [](std::size_t p, const auto& r) { return p < r.second; });
    while (left > 0) {
        if (it == ranges.end()) {
            parts.push_back({at, left, std::max(end, at)});
            break;
        }
        const auto [a, b] = *it++;
        if (at < a) {
            const std::size_t before = a - at;
            if (before >= left) {
                parts.push_back({at, left, std::clamp(end, at, a)});
                break;
            }
            parts.push_back({at, before, a});
            left -= before;
            at = a;
        }
        const std::size_t covered = b - at;
        left = left > covered ? left - covered : 0;
        at = b;
    }
    std::erase_if(parts, [](const StretchPart& p) { return p.count < kMinUnrecognised; });
    return parts;
}

template <typename Sequence>
MixedAnalysis analyse(const Sequence& pulses, TurboAnalysis turbo) {
    MixedAnalysis a;
    a.turbo = std::move(turbo);
    a.rom = analyseTape(pulses, romClasses(pulses, a.turbo));
    if (!a.turbo.ranges.empty()) {
        for (const auto& [first, end] : a.turbo.ranges) {
            a.turboPulses += end - first;
        }
        // Stretches of unrecognised pulses without the Turbo Tape blocks.
        std::vector<TapeEntry> entries;
        std::vector<TapeEntry> moved;
        for (TapeEntry& e : a.rom.entries) {
            if (e.kind != EntryKind::Unrecognised) {
                entries.push_back(std::move(e));
                continue;
            }
            for (const StretchPart& p :
                 outsideTurbo(e.firstPulse, e.pulseCount, e.endPulse, a.turbo.ranges)) {
                TapeEntry part = e;
                part.firstPulse = p.first;
                part.pulseCount = p.count;
                part.endPulse = p.end;
                const std::size_t first = p.first;
                (first == e.firstPulse ? entries : moved).push_back(part);
            }
        }
        // Where the stretches that now start later begin on the tape.
        std::sort(moved.begin(), moved.end(),
                  [](const auto& x, const auto& y) { return x.firstPulse < y.firstPulse; });
        std::uint64_t cycles = 0;
        std::size_t at = 0;
        for (TapeEntry& e : moved) {
            for (; at < e.firstPulse; ++at) {
                cycles += pulses[at];
            }
            e.seconds = static_cast<double>(cycles) / tap::kPalClock;
            entries.push_back(std::move(e));
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& x, const auto& y) { return x.firstPulse < y.firstPulse; });
        a.rom.entries = std::move(entries);
    }
    for (std::size_t i = 0; i < a.rom.entries.size(); ++i) {
        a.entries.push_back(FoundEntry{false, i, a.rom.entries[i].firstPulse});
    }
    for (std::size_t i = 0; i < a.turbo.files.size(); ++i) {
        a.entries.push_back(FoundEntry{true, i, a.turbo.files[i].firstPulse});
    }
    std::stable_sort(a.entries.begin(), a.entries.end(),
                     [](const auto& x, const auto& y) { return x.firstPulse < y.firstPulse; });
    return a;
}

}  // namespace

MixedAnalysis analyseMixedTape(const Pulses& pulses) {
    return analyse(pulses, decodeTurboTape(pulses));
}

MixedAnalysis analyseMixedTape(const CompactPulses& pulses) {
    return analyse(pulses, decodeTurboTape(pulses));
}

MixedAnalysis analyseMixedTape(const Pulses& pulses, TurboAnalysis turbo) {
    return analyse(pulses, std::move(turbo));
}

TapeReading readTapeBytes(const Pulses& pulses) {
    TapeReading r;
    r.turbo = decodeTurboTape(pulses);
    r.bytes = r.turbo.bytes + readableBytes(pulses, romClasses(pulses, r.turbo));
    return r;
}

}  // namespace c64::tape64
