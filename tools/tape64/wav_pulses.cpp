// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_pulses.h"

#include "tap_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace c64::tape64 {

namespace {

// One 8-bit amplitude step on the 16-bit scale.
constexpr float kStep = 256;
// The hysteresis: this part of the last swing.
constexpr float kSwingFraction = 1.0f / 3;
// Without -t:, the smallest swing that counts at all (quantisation steps of
// quiet 16-bit recordings are far below a signal).
constexpr float kMinAutoSwing = 24;
// Without -t:, edges whose swing is below this part of the level within
// kLevelSeconds on either side are dropped. The level is the mean swing
// weighted by swing, so the many small swings of noise in silence do not
// pull it down.
constexpr double kFloorFraction = 0.1;
constexpr double kLevelSeconds = 1.0;
// The extreme before the current one fades towards the baseline with this
// time constant, and the baseline follows each swing's midpoint by this part.
constexpr double kFadeSeconds = 0.002;
// After this many time constants the faded part is below a millionth.
constexpr double kFadeLengths = 14;
constexpr float kBaselineGain = 0.2f;
// An edge is placed on the unfiltered signal within this many samples of
// where the filtered one crosses (its delay taken out).
constexpr std::int64_t kPlaceReach = 2;
// A swing this many times the one before starts the level anew.
constexpr float kLevelRestart = 1.7f;
// An edge's level stays this part of its swing away from either extreme.
constexpr float kBaseMargin = 0.2f;
// Edges wait for the level around them in batches of this many.
constexpr std::size_t kDecideBatch = 256;
// Filtered samples kept for placing edges; a swing whose extreme is older than
// kCommitSamples gets its edge at once (the signal went silent).
constexpr std::size_t kRingSize = std::size_t{1} << 15;
constexpr std::uint64_t kCommitSamples = kRingSize / 2;
// Samples are filtered and followed in pieces of at most this many.
constexpr std::size_t kPiece = 2048;
// The low-pass corner stays below this part of the sample rate.
constexpr double kMaxCornerFraction = 0.4;

double boundedRate(const EdgeOptions& o) {
    return std::clamp(o.sampleRate, kMinSampleRate, kMaxSampleRate);
}

}  // namespace

PulseDetector::PulseDetector(const EdgeOptions& options)
    : cyclesPerSample_(static_cast<double>(tap::kPalClock) / boundedRate(options) * options.speed),
      invert_(options.invert),
      minSwing_(options.hysteresis > 0 ? static_cast<float>(options.hysteresis) * kStep
                                       : kMinAutoSwing),
      automatic_(options.hysteresis <= 0),
      window_(kLevelSeconds * boundedRate(options)),
      filter_(options.lowPassHz > 0),
      ring_(kRingSize, 0.0f),
      raw_(kRingSize, 0.0f) {
    const double rate = boundedRate(options);
    if (filter_) {
        // Second-order Butterworth low-pass (bilinear transform).
        const double corner = std::min(options.lowPassHz, kMaxCornerFraction * rate);
        const double w = 2 * std::numbers::pi * corner / rate;
        const double alpha = std::sin(w) / (2 * std::numbers::sqrt2 / 2);
        const double c = std::cos(w);
        const double a0 = 1 + alpha;
        gain_ = (1 - c) / 2 / a0;
        a1_ = -2 * c / a0;
        a2_ = (1 - alpha) / a0;
        // The four samples of a block from each of their causes alone.
        auto response = [this](double input, double last, double second) {
            std::array<double, 4> out{};
            double y1 = last;
            double y2 = second;
            for (std::size_t k = 0; k < 4; ++k) {
                const double y = (k == 0 ? input : 0.0) - a1_ * y1 - a2_ * y2;
                out[k] = y;
                y2 = y1;
                y1 = y;
            }
            return out;
        };
        // Its delay at low frequencies, in samples: the edges it moves.
        delay_ = 1 - (a1_ + 2 * a2_) / (1 + a1_ + a2_);
        impulse_ = response(1, 0, 0);
        fromLast_ = response(0, 1, 0);
        fromSecond_ = response(0, 0, 1);
    }
    placeDelay_ = static_cast<std::uint64_t>(std::ceil(delay_));
    rawLag_ = filter_ ? 1 : 0;
    // The reference extreme fades by fade^k k samples after a turn; after
    // kFadeLengths time constants it is gone.
    const double fade = std::exp(-1.0 / (kFadeSeconds * rate));
    const auto length = static_cast<std::size_t>(std::ceil(kFadeLengths * kFadeSeconds * rate)) + 1;
    fadePowers_.resize(length + 1, 0.0f);
    for (std::size_t k = 0; k < length; ++k) {
        fadePowers_[k] = static_cast<float>(std::pow(fade, static_cast<double>(k)));
    }
}

void PulseDetector::emitSwing() {
    if (emitted_) {
        return;
    }
    emitted_ = true;
    const float swing = std::abs(extreme_ - opposite_);
    if (swing <= minSwing_) {
        return;
    }
    const float middle = 0.5f * (extreme_ + opposite_);
    const float base = level_ + kBaselineGain * (middle - level_);
    swings_.push_back(
        {oppositeAt_, extremeAt_, turnedAt_, opposite_, extreme_, swing, base, 0.0, 0, 0, false});
}

void PulseDetector::placeSwings() {
    // A falling swing is searched upside down (negation is exact), so every
    // swing rises.
    const float* const ring = ring_.data();
    const float* const raw = raw_.data();
    constexpr std::size_t mask = kRingSize - 1;
    // Only samples still in the ring can be looked at.
    const std::uint64_t oldest = filtered_ > kRingSize - 2 ? filtered_ - (kRingSize - 2) : 0;
    // Sample numbers are far below 2^63: signed conversions.
    auto toDouble = [](std::uint64_t v) {
        return static_cast<double>(static_cast<std::int64_t>(v));
    };
    // The crossing of `level` between samples k-1 (at or below it) and k
    // (above) nearest to k, within (low, high]: k, or the bound when the
    // signal does not cross there.
    auto crossing = [](auto&& value, std::uint64_t k, std::uint64_t low, std::uint64_t high,
                       float level) {
        while (k < high && value(k) <= level) {
            ++k;
        }
        while (k > low + 1 && value(k - 1) > level) {
            --k;
        }
        return k;
    };
    // In passes over the swings of a piece: the edges within a pass do not
    // wait for each other. First where the filtered signal crosses the level.
    for (Swing& w : swings_) {
        w.from = std::max(w.from, oldest);
        w.placed = w.to <= w.from;
        if (w.placed) {
            w.time = toDouble(w.to);
            continue;
        }
        w.sign = w.toLevel > w.fromLevel ? 1.0f : -1.0f;
        // The edge is where the signal crosses its baseline: the middle
        // between the levels of whole pulses. The midpoint of this swing's
        // own extremes would move with the neighbouring pulses (a short
        // pulse swings less). Kept well inside the swing.
        const float lowLevel = w.sign * w.fromLevel;
        const float highLevel = w.sign * w.toLevel;
        const float margin = kBaseMargin * (highLevel - lowLevel);
        w.level = std::clamp(w.sign * w.base, lowLevel + margin, highLevel - margin);
        auto filtered = [&](std::uint64_t k) { return w.sign * ring[k & mask]; };
        // Halfway between the samples either side is near enough to find
        // the same crossing on the unfiltered signal.
        w.time = toDouble(crossing(filtered, std::clamp(w.near, w.from + 1, w.to), w.from, w.to,
                                   w.level)) -
                 0.5 - delay_;
    }
    // The same crossing on the unfiltered signal, lightly smoothed by a
    // filter of linear phase (1 2 1, its delay taken back out), so no pulse
    // pulls it: the crossing nearest to where the filtered one lies less the
    // low-pass's delay, within kPlaceReach samples of it (noise makes others
    // further away), and not before the swing began. A fixed number of steps
    // without branches.
    const auto lag = static_cast<std::int64_t>(rawLag_);
    for (Swing& w : swings_) {
        if (w.placed) {
            continue;
        }
        const double expected = w.time;
        const float sign = w.sign;
        const float level = w.level;
        const auto firstIndex = static_cast<std::int64_t>(w.from) -
                                static_cast<std::int64_t>(placeDelay_ + 1) + lag + 1;
        const auto lastIndex = static_cast<std::int64_t>(w.to) + lag;
        const std::int64_t centre = static_cast<std::int64_t>(expected) + lag;
        const std::int64_t begin =
            std::max({centre - kPlaceReach + 1, firstIndex, static_cast<std::int64_t>(oldest) + 1});
        // The up-crossing whose interval lies nearest, then where in it.
        const float from = static_cast<float>(expected - static_cast<double>(centre - lag));
        std::int64_t chosen = -1;
        float distance = kPlaceReach + 1;
        float before = sign * raw[static_cast<std::uint64_t>(begin - 1) & mask];
        for (std::int64_t m = 0; m < 2 * kPlaceReach; ++m) {
            const std::int64_t k = begin + m;
            const float v = sign * raw[static_cast<std::uint64_t>(k) & mask];
            const bool up = before <= level && v > level && k <= lastIndex;
            const float away = std::abs(static_cast<float>(k - centre) - 0.5f - from);
            const bool better = up && away < distance;
            distance = better ? away : distance;
            chosen = better ? k : chosen;
            before = v;
        }
        if (chosen >= 0) {
            const float b = sign * raw[static_cast<std::uint64_t>(chosen - 1) & mask];
            const float v = sign * raw[static_cast<std::uint64_t>(chosen) & mask];
            w.time = static_cast<double>(chosen - 1 - lag) + (level - b) / (v - b);
        }
    }
    for (const Swing& w : swings_) {
        addEdge(w.toLevel > w.fromLevel ? EdgeDirection::Rising : EdgeDirection::Falling, w.time,
                w.swing);
    }
    swings_.clear();
}

void PulseDetector::keep(Stream& s, double time) {
    const double cycles = (time - s.lastKept) * cyclesPerSample_;
    // A stretch at either end of the recording counts only when it is a long
    // pulse.
    if (s.haveKept || cycles >= tap::kLongPulseCycles) {
        const auto rounded = static_cast<std::uint64_t>(std::max(cycles, 0.0) + 0.5);
        if (rounded - 1 < tap::kMaxRecordCycles) {
            s.pulses.push_back(static_cast<std::uint32_t>(rounded));  // one part
        } else {
            appendPulse(s.pulses, rounded);
        }
    }
    s.haveKept = true;
    s.lastKept = time;
}

void PulseDetector::addEdge(EdgeDirection d, double time, float swing) {
    Stream& s = streams_[index(d)];
    // Edges of one direction stay in order: in noise, swings of a sample or
    // two can place an edge before the one before it. It then falls on that
    // one (a pulse of no length, none is written), so no time is lost.
    time = std::max(time, s.lastAdded);
    s.lastAdded = time;
    if (!automatic_) {
        keep(s, time);
        return;
    }
    s.edges.push_back({time, swing});
    s.largest = std::max(s.largest, swing);
    // Decided in batches, once a batch has the window after it complete.
    if (s.edges.size() - s.next >= kDecideBatch &&
        s.edges[s.next + kDecideBatch - 1].time + window_ < time) {
        decide(s, false);
    }
}

void PulseDetector::moveWindowStart(Stream& s, double start) {
    while (s.first < s.right && s.edges[s.first].time < start) {
        const double swing = s.edges[s.first].swing;
        s.windowSum -= swing;
        s.windowSquares -= swing * swing;
        ++s.first;
    }
    if (s.first == s.right) {
        // Nothing summed is left: the window starts afresh.
        const auto begin = s.edges.begin() + static_cast<std::ptrdiff_t>(s.first);
        const auto end = s.edges.begin() + static_cast<std::ptrdiff_t>(s.next);
        s.first = static_cast<std::size_t>(
            std::lower_bound(begin, end, start,
                             [](const Edge& e, double t) { return e.time < t; }) -
            s.edges.begin());
        s.right = s.first;
        s.windowSum = 0;
        s.windowSquares = 0;
    }
}

void PulseDetector::decide(Stream& s, bool all) {
    // An edge is kept when its swing is at least kFloorFraction of the level
    // of the edges within window_ on either side. That level is never above
    // the largest swing so far, so an edge clear of that bound is kept
    // without it; the window is summed only for the others. Then windowSum
    // holds the swings of edges [first, right).
    const double latest = s.edges.empty() ? 0.0 : s.edges.back().time;
    const double clear = kFloorFraction * s.largest;
    while (s.next < s.edges.size()) {
        const Edge e = s.edges[s.next];
        if (!all && latest <= e.time + window_) {
            break;
        }
        bool kept = e.swing >= clear;
        if (!kept) {
            moveWindowStart(s, e.time - window_);
            while (s.right < s.edges.size() && s.edges[s.right].time <= e.time + window_) {
                const double swing = s.edges[s.right].swing;
                s.windowSum += swing;
                s.windowSquares += swing * swing;
                ++s.right;
            }
            kept = e.swing >= kFloorFraction * (s.windowSquares / s.windowSum);
        }
        if (kept) {
            keep(s, e.time);
        }
        ++s.next;
    }
    // Edges that no later window reaches make room, once they are the larger
    // part (so each edge is moved about once).
    if (s.next < s.edges.size()) {
        moveWindowStart(s, s.edges[s.next].time - window_);
    }
    if (s.first >= kDecideBatch && 2 * s.first >= s.edges.size()) {
        s.edges.erase(s.edges.begin(), s.edges.begin() + static_cast<std::ptrdiff_t>(s.first));
        s.next -= s.first;
        s.right -= s.first;
        s.first = 0;
    }
}

void PulseDetector::filter(const std::int32_t* x, std::size_t count, float* out) {
    const bool wasSteady = steady_;
    steady_ = false;
    // The peak is gathered on the way: the filter waits on its own results,
    // and the comparisons fill the time.
    std::int32_t high = high_, low = low_;
    if (!filter_) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<float>(x[i]);
            high = std::max(high, x[i]);
            low = std::min(low, x[i]);
        }
        high_ = high;
        low_ = low;
        return;
    }
    const double g = gain_;
    const double a1 = a1_, a2 = a2_;
    const double h1 = impulse_[1], h2 = impulse_[2], h3 = impulse_[3];
    const std::array<double, 4> p = fromLast_;
    const std::array<double, 4> q = fromSecond_;
    std::int32_t x1 = x1_, x2 = x2_;
    double y1 = y1_, y2 = y2_;
    bool settled = settled_;
    std::size_t i = 0;
    for (;;) {
        if (settled) {
            // In silence: while the input stays at the level the filter has
            // settled on, every block gives that level again. Whole blocks of
            // it are written without the arithmetic.
            std::size_t j = i;
            while (j < count && x[j] == x1) {
                ++j;
            }
            const std::size_t end = i + (j - i) / 4 * 4;
            if (end > i) {
                if (!steady_) {
                    // Carried on from the piece before, or from here.
                    steadySince_ = wasSteady && i == 0 ? steadySince_ : filtered_ + i;
                    steady_ = true;
                }
                std::fill(out + i, out + end, static_cast<float>(y1));
                i = end;
            }
            if (i + 4 > count) {
                break;
            }
            settled = false;
            steady_ = false;
        }
        // The input part of each sample (exact in integers), and the four
        // outputs from the inputs alone.
        auto block = [&](std::size_t k) {
            high = std::max({high, x[k], x[k + 1], x[k + 2], x[k + 3]});
            low = std::min({low, x[k], x[k + 1], x[k + 2], x[k + 3]});
            const double s0 = g * (x[k] + 2 * x1 + x2);
            const double s1 = g * (x[k + 1] + 2 * x[k] + x1);
            const double s2 = g * (x[k + 2] + 2 * x[k + 1] + x[k]);
            const double s3 = g * (x[k + 3] + 2 * x[k + 2] + x[k + 1]);
            const double w1 = s1 + h1 * s0;
            const double w2 = s2 + (h1 * s1 + h2 * s0);
            const double w3 = s3 + (h1 * s2 + (h2 * s1 + h3 * s0));
            return std::array<double, 4>{s0 + (p[0] * y1 + q[0] * y2), w1 + (p[1] * y1 + q[1] * y2),
                                         w2 + (p[2] * y1 + q[2] * y2),
                                         w3 + (p[3] * y1 + q[3] * y2)};
        };
        auto store = [&](std::size_t k, const std::array<double, 4>& o) {
            for (std::size_t m = 0; m < 4; ++m) {
                out[k + m] = static_cast<float>(o[m]);
            }
            y2 = o[2];
            y1 = o[3];
            x2 = x[k + 2];
            x1 = x[k + 3];
        };
        for (; i + 4 <= count; i += 4) {
            const std::array<double, 4> o = block(i);
            if (o[3] == y1) [[unlikely]] {
                break;
            }
            store(i, o);
        }
        if (i + 4 > count) {
            break;
        }
        // The block's last output repeats the one before. A block of one
        // input level that leaves the state as it found it (the same level
        // in, the same output out) repeats for as long as that input does.
        const std::array<double, 4> o = block(i);
        settled = o[0] == y1 && o[1] == y1 && o[2] == y1 && y2 == y1 && x2 == x1 && x[i] == x1 &&
                  x[i + 1] == x1 && x[i + 2] == x1 && x[i + 3] == x1;
        store(i, o);
        i += 4;
    }
    if (i < count) {
        steady_ = false;
    }
    for (; i < count; ++i) {
        high = std::max(high, x[i]);
        low = std::min(low, x[i]);
        const double y = g * (x[i] + 2 * x1 + x2) - a1 * y1 - a2 * y2;
        out[i] = static_cast<float>(y);
        if (y != y1 || y1 != y2 || x[i] != x1 || x1 != x2) {
            settled = false;
        }
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x[i];
    }
    settled_ = settled;
    high_ = high;
    low_ = low;
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
}

std::uint64_t PulseDetector::follow(std::uint64_t n, const std::uint64_t end) {
    if (steady_) {
        // The filtered signal holds one level from steadySince_ to `end`.
        // Once two samples of it were followed (the second one not a new
        // extreme) and the reference has faded out completely, every later
        // sample meets the same state and changes nothing.
        const std::uint64_t lastFade = fadePowers_.size() - 1;
        for (;;) {
            const std::uint64_t quiet = std::max(steadySince_ + 2, turnedAt_ + lastFade + 1);
            if (quiet >= end) {
                break;
            }
            if (n >= quiet) {
                return end;
            }
            n = followRange(n, quiet);
        }
    }
    return followRange(n, end);
}

std::uint64_t PulseDetector::followRange(std::uint64_t n, const std::uint64_t end) {
    // The state lives in locals for the whole piece; each half-wave is
    // followed as a rising signal (a falling one upside down: negation is
    // exact, so both read alike).
    const float* const ring = ring_.data();
    const std::size_t mask = kRingSize - 1;
    const float* const fades = fadePowers_.data();
    const std::uint64_t lastFade = fadePowers_.size() - 1;
    const float minSwing = minSwing_;
    float extreme = extreme_;
    std::uint64_t extremeAt = extremeAt_;
    float opposite = opposite_;
    std::uint64_t oppositeAt = oppositeAt_;
    float oppositeOffset = oppositeOffset_;
    std::uint64_t turnedAt = turnedAt_;
    float baseline = baseline_;
    float level = level_;
    float lastSwing = lastSwing_;
    bool levelled = levelled_;
    bool turned = turned_;
    bool emitted = emitted_;
    int phase = phase_;
    while (n < end) {
        const float sign = phase > 0 ? 1.0f : -1.0f;
        const float base = sign * baseline;
        const float offset = sign * oppositeOffset;
        // The reference never lies above this, so a sample at or above the
        // midpoint between it and the extreme cannot turn.
        const float highest = base + std::max(offset, 0.0f);
        float e = sign * extreme;
        std::uint64_t at = extremeAt;
        float turnValue = 0;
        bool turns = false;
        for (; n < end; ++n) {
            // Without a branch until a sample could turn: a new extreme is
            // taken on, and only a sample below the midpoint between the
            // extreme and the highest reference can turn.
            const float v = sign * ring[n & mask];
            const bool higher = v > e;
            const bool candidate = !higher && v < 0.5f * (e + highest);
            at = higher ? n : at;
            e = higher ? v : e;
            if (!candidate) {
                continue;
            }
            const float reference = base + offset * fades[std::min(n - turnedAt, lastFade)];
            const float h = std::max(kSwingFraction * (e - reference), minSwing);
            if (e - v > h && v < 0.5f * (e + reference)) {
                turnValue = sign * v;
                turns = true;
                break;
            }
        }
        extreme = sign * e;
        extremeAt = at;
        if (!turns) {
            break;
        }
        // The swing that led to the extreme is over: its edge lies between
        // the two extremes. The new swing starts from that extreme.
        const float middle = 0.5f * (extreme + opposite);
        baseline = turned ? baseline + kBaselineGain * (middle - baseline) : middle;
        // The level edges are placed at: the same, but from the first whole
        // swing on (the first one starts at the first sample, no extreme).
        // A swing of much more than the one before (the first full one
        // after a pause, whose first edge rose from silence) starts it anew.
        const float swing = std::abs(extreme - opposite);
        level = turned && levelled && swing < kLevelRestart * lastSwing
                    ? level + kBaselineGain * (middle - level)
                    : middle;
        levelled = turned;
        lastSwing = swing;
        if (!emitted) {
            if (swing > minSwing) {
                swings_.push_back({oppositeAt, extremeAt, turnedAt, opposite, extreme, swing, level,
                                   0.0, 0, 0, false});
            }
        }
        turned = true;
        opposite = extreme;
        oppositeAt = extremeAt;
        oppositeOffset = opposite - baseline;
        turnedAt = n;
        extreme = turnValue;
        extremeAt = n;
        phase = -phase;
        emitted = false;
        ++n;
    }
    extreme_ = extreme;
    extremeAt_ = extremeAt;
    opposite_ = opposite;
    oppositeAt_ = oppositeAt;
    oppositeOffset_ = oppositeOffset;
    turnedAt_ = turnedAt;
    baseline_ = baseline;
    level_ = level;
    lastSwing_ = lastSwing;
    levelled_ = levelled;
    turned_ = turned;
    emitted_ = emitted;
    phase_ = phase;
    return n;
}

void PulseDetector::smoothRaw(const std::int32_t* x, std::size_t count, float* out) {
    if (!filter_) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<float>(x[i]);
        }
        return;
    }
    // Sums of three samples on the 16-bit scale are exact in single
    // precision. Sample n holds the smoothed value of sample n - 1.
    // The first two from the samples before this piece, the others in one
    // loop that vectorises (in integers: three samples on the 16-bit scale
    // sum far inside 32 bits).
    if (count >= 2) {
        out[0] = 0.25f * (rawSecond_ + 2 * rawLast_ + static_cast<float>(x[0]));
        out[1] = 0.25f * (rawLast_ + static_cast<float>(2 * x[0] + x[1]));
        for (std::size_t i = 2; i < count; ++i) {
            out[i] = 0.25f * static_cast<float>(x[i - 2] + 2 * x[i - 1] + x[i]);
        }
        rawSecond_ = static_cast<float>(x[count - 2]);
        rawLast_ = static_cast<float>(x[count - 1]);
        return;
    }
    float a = rawSecond_, b = rawLast_;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<float>(x[i]);
        out[i] = 0.25f * (a + 2 * b + c);
        a = b;
        b = c;
    }
    rawSecond_ = a;
    rawLast_ = b;
}

void PulseDetector::feed(const std::int32_t* samples, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (!started_) {
        // The filter starts settled on the first sample.
        x1_ = x2_ = samples[0];
        y1_ = y2_ = samples[0];
        extreme_ = opposite_ = baseline_ = level_ = static_cast<float>(samples[0]);
        rawSecond_ = rawLast_ = static_cast<float>(samples[0]);
        started_ = true;
    }
    // In pieces that fit the ring without wrapping: filtered, then followed.
    for (std::size_t done = 0; done < count;) {
        const std::size_t at = filtered_ & (kRingSize - 1);
        const std::size_t piece = std::min({count - done, kPiece, kRingSize - at});
        smoothRaw(samples + done, piece, raw_.data() + at);
        filter(samples + done, piece, ring_.data() + at);
        filtered_ += piece;
        peak_ = std::max(high_, -low_);
        done += piece;
        const std::uint64_t n = follow(sampleCount_, filtered_);
        sampleCount_ = n;
        // A swing whose extreme is long past gets its edge now: the signal
        // went silent, and the ring must still hold it.
        if (!emitted_ && n - extremeAt_ >= kCommitSamples) {
            emitSwing();
        }
        // Before the next piece overwrites the oldest samples.
        placeSwings();
    }
}

void PulseDetector::finish() {
    // The last swing went past its midpoint but no turn followed.
    emitSwing();
    placeSwings();
    const double end = static_cast<double>(sampleCount_);
    for (Stream& s : streams_) {
        decide(s, true);
        const double cycles = (end - s.lastKept) * cyclesPerSample_;
        if (cycles >= tap::kLongPulseCycles) {
            appendPulse(s.pulses, static_cast<std::uint64_t>(std::llround(cycles)));
        }
    }
}

RecordingPulses readRecordingPulses(WavSampleReader& reader, const EdgeOptions& options) {
    RecordingPulses result;
    PulseDetector detector(options);
    std::vector<std::int32_t> block(1 << 16);
    for (;;) {
        const std::size_t got = reader.read(block);
        if (got == 0) {
            break;
        }
        detector.feed(block.data(), got);
    }
    detector.finish();
    result.frames = detector.samples();
    result.peak = detector.peak();
    result.readFailed = reader.failed();
    const EdgeDirection chosen = options.invert ? EdgeDirection::Rising : EdgeDirection::Falling;
    const EdgeDirection other = options.invert ? EdgeDirection::Falling : EdgeDirection::Rising;
    result.pulses = detector.takePulses(chosen);
    result.otherPulses = detector.takePulses(other);
    return result;
}

double peakDbfs(std::int32_t peak) {
    return peak > 0 ? 20.0 * std::log10(static_cast<double>(peak) / 32768.0) : -200.0;
}

}  // namespace c64::tape64
