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
    decide(s, false);
}

void PulseDetector::decide(Stream& s, bool all) {
    // `edges` runs from the first edge inside the window of the next edge to
    // decide; windowSum holds the swings of edges [0, right).
    while (s.next < s.edges.size()) {
        const Edge e = s.edges[s.next];
        if (!all && s.edges.back().time <= e.time + window_) {
            break;
        }
        // Edges [0, right) form the window of edge `next`: those before its
        // left end are gone already.
        while (s.right < s.edges.size() && s.edges[s.right].time <= e.time + window_) {
            const double swing = s.edges[s.right].swing;
            s.windowSum += swing;
            s.windowSquares += swing * swing;
            ++s.right;
        }
        const double level = s.windowSquares / s.windowSum;
        if (e.swing >= kFloorFraction * level) {
            keep(s, e.time);
        }
        ++s.next;
        // Edges that no later window reaches.
        const double nextTime = s.next < s.edges.size() ? s.edges[s.next].time : e.time;
        while (!s.edges.empty() && s.next > 0 && s.edges.front().time < nextTime - window_) {
            const double swing = s.edges.front().swing;
            s.windowSum -= swing;
            s.windowSquares -= swing * swing;
            s.edges.pop_front();
            --s.next;
            --s.right;
        }
    }
}

void PulseDetector::feed(const std::int32_t* samples, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (!started_) {
        // The filter starts settled on the first sample.
        const double x0 = samples[0];
        z2_ = (b2_ - a2_) * x0;
        z1_ = (b1_ - a1_) * x0 + z2_;
        extreme_ = opposite_ = baseline_ = static_cast<float>(x0);
        started_ = true;
    }
    const std::size_t mask = kRingSize - 1;
    std::int32_t peak = peak_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t raw = samples[i];
        peak = std::max(peak, raw < 0 ? -raw : raw);
        const double x = raw;
        float v;
        if (filter_) {
            const double y = b0_ * x + z1_;
            z1_ = b1_ * x - a1_ * y + z2_;
            z2_ = b2_ * x - a2_ * y;
            v = static_cast<float>(y);
        } else {
            v = static_cast<float>(x);
        }
        const std::uint64_t n = sampleCount_;
        ring_[n & mask] = v;
        oppositeOffset_ *= fade_;
        const float reference = baseline_ + oppositeOffset_;
        bool turn = false;
        if (phase_ > 0) {
            if (v > extreme_) {
                extreme_ = v;
                extremeAt_ = n;
            } else {
                const float h = std::max(kSwingFraction * (extreme_ - reference), minSwing_);
                turn = extreme_ - v > h && v < 0.5f * (extreme_ + reference);
            }
        } else {
            if (v < extreme_) {
                extreme_ = v;
                extremeAt_ = n;
            } else {
                const float h = std::max(kSwingFraction * (reference - extreme_), minSwing_);
                turn = v - extreme_ > h && v > 0.5f * (extreme_ + reference);
            }
        }
        if (turn) {
            // The swing that led to the extreme is over: its edge lies between
            // the two extremes. The new swing starts from that extreme.
            emitSwing();
            const float middle = 0.5f * (extreme_ + opposite_);
            baseline_ = turned_ ? baseline_ + kBaselineGain * (middle - baseline_) : middle;
            turned_ = true;
            opposite_ = extreme_;
            oppositeAt_ = extremeAt_;
            oppositeOffset_ = opposite_ - baseline_;
            extreme_ = v;
            extremeAt_ = n;
            phase_ = -phase_;
            emitted_ = false;
        } else if (n - extremeAt_ >= kCommitSamples && !emitted_) {
            emitSwing();
        }
        ++sampleCount_;
    }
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
