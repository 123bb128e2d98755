#include "wav_pulses.h"

#include "tap_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace c64::tape64 {

namespace {

// One 8-bit amplitude step on the 16-bit scale.
constexpr std::int32_t kStep = 256;

}  // namespace

PulseDetector::PulseDetector(const EdgeOptions& options)
    : cyclesPerSample_(static_cast<double>(tap::kPalClock) / options.sampleRate * options.speed),
      threshold_(options.hysteresis * kStep),
      sign_(options.invert ? -1 : 1) {}

void PulseDetector::edge(double time) {
    const double cycles = (time - lastEdge_) * cyclesPerSample_;
    // A stretch at either end of the recording counts only when it is a long
    // pulse.
    if (haveEdge_ || cycles >= tap::kLongPulseCycles) {
        appendPulse(pulses_, static_cast<std::uint64_t>(std::llround(cycles)));
    }
    haveEdge_ = true;
    lastEdge_ = time;
}

double PulseDetector::crossing(std::int32_t before, std::int32_t after, double level) const {
    // `after` lies at sampleCount_ + i, `before` one sample earlier.
    const double span = static_cast<double>(before) - after;
    const double fraction = span > 0 ? std::clamp((before - level) / span, 0.0, 1.0) : 1.0;
    return fraction - 1.0;
}

void PulseDetector::feed(const std::int32_t* samples, std::size_t count) {
    if (!started_ && count > 0) {
        high_ = low_ = previous_ = samples[0] * sign_;
        started_ = true;
    }
    const std::int32_t threshold = threshold_;
    const std::int32_t sign = sign_;
    const double base = static_cast<double>(sampleCount_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t x = samples[i] * sign;
        if (state_ >= 0) {
            if (x > high_) {
                high_ = x;
            } else if (x < high_ - threshold) {
                // A falling swing. Its edge is where the signal passes halfway
                // between this peak and the last trough; when it has not got
                // there yet, the edge waits for it.
                const double level = static_cast<double>(high_ - threshold);
                const double middle = std::min(level, 0.5 * (static_cast<double>(high_) + low_));
                const double now = base + static_cast<double>(i);
                if (x <= middle) {
                    edge(now + crossing(previous_, x, middle));
                } else {
                    pending_ = true;
                    pendingLevel_ = middle;
                    pendingFallback_ = now + crossing(previous_, x, level);
                }
                state_ = -1;
                low_ = x;
                previous_ = x;
                continue;
            }
        }
        if (state_ <= 0) {
            if (pending_ && x <= pendingLevel_) {
                edge(base + static_cast<double>(i) + crossing(previous_, x, pendingLevel_));
                pending_ = false;
            } else if (pending_ && x >= previous_) {
                // The fall stopped short of halfway (into silence, say): the
                // swing's own crossing stands.
                edge(pendingFallback_);
                pending_ = false;
            }
            if (x < low_) {
                low_ = x;
            } else if (x > low_ + threshold) {
                state_ = 1;
                high_ = x;
            }
        }
        previous_ = x;
    }
    sampleCount_ += count;
}

void PulseDetector::finish() {
    if (pending_) {
        edge(pendingFallback_);
        pending_ = false;
    }
    const double end = static_cast<double>(sampleCount_);
    const double cycles = (end - lastEdge_) * cyclesPerSample_;
    if (cycles >= tap::kLongPulseCycles) {
        appendPulse(pulses_, static_cast<std::uint64_t>(std::llround(cycles)));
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
    result.readFailed = reader.failed();
    result.pulses = detector.takePulses();
    return result;
}

}  // namespace c64::tape64
