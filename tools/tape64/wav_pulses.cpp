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
constexpr float kBaselineGain = 0.2f;
// Edges wait for the level around them in batches of this many.
constexpr std::size_t kDecideBatch = 256;
// Filtered samples kept for placing edges; a swing whose extreme is older than
// kCommitSamples gets its edge at once (the signal went silent).
constexpr std::size_t kRingSize = std::size_t{1} << 15;
constexpr std::uint64_t kCommitSamples = kRingSize / 2;
// The low-pass corner stays below this part of the sample rate.
constexpr double kMaxCornerFraction = 0.4;

}  // namespace

PulseDetector::PulseDetector(const EdgeOptions& options)
    : cyclesPerSample_(static_cast<double>(tap::kPalClock) / options.sampleRate * options.speed),
      invert_(options.invert),
      minSwing_(options.hysteresis > 0 ? static_cast<float>(options.hysteresis) * kStep
                                       : kMinAutoSwing),
      automatic_(options.hysteresis <= 0),
      window_(kLevelSeconds * options.sampleRate),
      filter_(options.lowPassHz > 0),
      ring_(kRingSize, 0.0f),
      fade_(static_cast<float>(std::exp(-1.0 / (kFadeSeconds * options.sampleRate)))) {
    if (filter_) {
        // Second-order Butterworth low-pass (bilinear transform).
        const double corner = std::min(options.lowPassHz, kMaxCornerFraction * options.sampleRate);
        const double w = 2 * std::numbers::pi * corner / options.sampleRate;
        const double alpha = std::sin(w) / (2 * std::numbers::sqrt2 / 2);
        const double c = std::cos(w);
        const double a0 = 1 + alpha;
        b0_ = (1 - c) / 2 / a0;
        b1_ = (1 - c) / a0;
        b2_ = b0_;
        a1_ = -2 * c / a0;
        a2_ = (1 - alpha) / a0;
    }
}

double PulseDetector::valueAt(double time) const {
    const double floorTime = std::floor(time);
    const auto k = static_cast<std::uint64_t>(floorTime);
    const double f = time - floorTime;
    const float a = ring_[k & (kRingSize - 1)];
    const float b = ring_[(k + 1) & (kRingSize - 1)];
    return a + f * (b - a);
}

double PulseDetector::crossing(std::uint64_t from, std::uint64_t to, double level,
                               bool falling) const {
    // The last crossing before `to`: the sample pair k-1, k around `level`.
    const std::size_t mask = kRingSize - 1;
    std::uint64_t k = to;
    if (falling) {
        while (k > from && ring_[(k - 1) & mask] < level) {
            --k;
        }
    } else {
        while (k > from && ring_[(k - 1) & mask] > level) {
            --k;
        }
    }
    if (k <= from) {
        return static_cast<double>(from);
    }
    const double before = ring_[(k - 1) & mask];
    const double after = ring_[k & mask];
    const double span = before - after;
    const double f = span != 0 ? std::clamp((before - level) / span, 0.0, 1.0) : 1.0;
    return static_cast<double>(k - 1) + f;
}

double PulseDetector::edgeTime(std::uint64_t from, float fromLevel, std::uint64_t to,
                               float toLevel) const {
    // Only samples still in the ring can be looked at.
    const std::uint64_t oldest = sampleCount_ > kRingSize - 2 ? sampleCount_ - (kRingSize - 2) : 0;
    from = std::max(from, oldest);
    if (to <= from) {
        return static_cast<double>(to);
    }
    const bool falling = toLevel < fromLevel;
    double t = crossing(from, to, 0.5 * (static_cast<double>(fromLevel) + toLevel), falling);
    // The levels on either side, measured at equal distances from the first
    // estimate, give the midpoint of this swing even when the baseline slopes
    // (droop) or one extreme is an overshoot far from the edge.
    const double d = std::min(t - static_cast<double>(from), static_cast<double>(to) - t);
    if (d >= 1.0) {
        const double level = 0.5 * (valueAt(t - d) + valueAt(t + d));
        t = crossing(from, to, level, falling);
    }
    return t;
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
    const double time = edgeTime(oppositeAt_, opposite_, extremeAt_, extreme_);
    addEdge(phase_ > 0 ? EdgeDirection::Rising : EdgeDirection::Falling, time, swing);
}

void PulseDetector::keep(Stream& s, double time) {
    const double cycles = (time - s.lastKept) * cyclesPerSample_;
    // A stretch at either end of the recording counts only when it is a long
    // pulse.
    if (s.haveKept || cycles >= tap::kLongPulseCycles) {
        appendPulse(s.pulses, static_cast<std::uint64_t>(std::llround(std::max(cycles, 0.0))));
    }
    s.haveKept = true;
    s.lastKept = time;
}

void PulseDetector::addEdge(EdgeDirection d, double time, float swing) {
    Stream& s = streams_[index(d)];
    if (!automatic_) {
        keep(s, time);
        return;
    }
    s.edges.push_back({time, swing});
    // Decided in batches: an edge waits for the window after it anyway.
    if (s.edges.size() - s.next >= kDecideBatch) {
        decide(s, false);
    }
}

void PulseDetector::decide(Stream& s, bool all) {
    // `edges` from `first` on runs from the first edge inside the window of
    // the next edge to decide; windowSum holds the swings of edges
    // [first, right).
    const double latest = s.edges.empty() ? 0.0 : s.edges.back().time;
    while (s.next < s.edges.size()) {
        const Edge e = s.edges[s.next];
        if (!all && latest <= e.time + window_) {
            break;
        }
        while (s.right < s.edges.size() && s.edges[s.right].time <= e.time + window_) {
            const double swing = s.edges[s.right].swing;
            s.windowSum += swing;
            s.windowSquares += swing * swing;
            ++s.right;
        }
        while (s.edges[s.first].time < e.time - window_) {
            const double swing = s.edges[s.first].swing;
            s.windowSum -= swing;
            s.windowSquares -= swing * swing;
            ++s.first;
        }
        if (e.swing >= kFloorFraction * (s.windowSquares / s.windowSum)) {
            keep(s, e.time);
        }
        ++s.next;
    }
    // Edges that no later window reaches make room.
    if (s.first >= kDecideBatch) {
        s.edges.erase(s.edges.begin(), s.edges.begin() + static_cast<std::ptrdiff_t>(s.first));
        s.next -= s.first;
        s.right -= s.first;
        s.first = 0;
    }
}

void PulseDetector::feed(const std::int32_t* samples, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (!started_) {
        // The filter starts settled on the first sample.
        x1_ = x2_ = y1_ = y2_ = samples[0];
        extreme_ = opposite_ = baseline_ = static_cast<float>(samples[0]);
        started_ = true;
    }
    // The state lives in locals while samples pass (the ring's stores could
    // otherwise alias it); it goes back to the members around the rare calls.
    float* const ring = ring_.data();
    const std::size_t mask = kRingSize - 1;
    const double b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    const bool filter = filter_;
    const float fade = fade_;
    const float minSwing = minSwing_;
    int phase = phase_;
    float extreme = extreme_;
    std::uint64_t extremeAt = extremeAt_;
    float offset = oppositeOffset_;
    float baseline = baseline_;
    bool emitted = emitted_;
    std::uint64_t n = sampleCount_;
    std::int32_t peak = peak_;
    auto store = [&] {
        phase_ = phase;
        extreme_ = extreme;
        extremeAt_ = extremeAt;
        oppositeOffset_ = offset;
        baseline_ = baseline;
        emitted_ = emitted;
        sampleCount_ = n;
    };
    for (std::size_t i = 0; i < count; ++i, ++n) {
        const std::int32_t raw = samples[i];
        peak = std::max(peak, raw < 0 ? -raw : raw);
        const double x = raw;
        float v;
        if (filter) {
            // Direct form I: only the last step depends on the output before.
            const double y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            v = static_cast<float>(y);
        } else {
            v = static_cast<float>(x);
        }
        ring[n & mask] = v;
        offset *= fade;
        const float reference = baseline + offset;
        bool turn;
        if (phase > 0) {
            if (v > extreme) {
                extreme = v;
                extremeAt = n;
                continue;
            }
            const float h = std::max(kSwingFraction * (extreme - reference), minSwing);
            turn = extreme - v > h && v < 0.5f * (extreme + reference);
        } else {
            if (v < extreme) {
                extreme = v;
                extremeAt = n;
                continue;
            }
            const float h = std::max(kSwingFraction * (reference - extreme), minSwing);
            turn = v - extreme > h && v > 0.5f * (extreme + reference);
        }
        if (turn) {
            // The swing that led to the extreme is over: its edge lies between
            // the two extremes. The new swing starts from that extreme.
            store();
            emitSwing();
            const float middle = 0.5f * (extreme + opposite_);
            baseline = turned_ ? baseline + kBaselineGain * (middle - baseline) : middle;
            turned_ = true;
            opposite_ = extreme;
            oppositeAt_ = extremeAt;
            offset = opposite_ - baseline;
            extreme = v;
            extremeAt = n;
            phase = -phase;
            emitted = false;
        } else if (n - extremeAt >= kCommitSamples && !emitted) {
            store();
            emitSwing();
            emitted = true;
        }
    }
    store();
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
    peak_ = peak;
}

void PulseDetector::finish() {
    // The last swing went past its midpoint but no turn followed.
    emitSwing();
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
