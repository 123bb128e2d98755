// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_channel.h"

#include "tap_image.h"
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>

namespace c64::tape64 {

namespace {

constexpr double kPi = std::numbers::pi;
// A pulse longer than tap::kLongPulseCycles is a pause: a dip, then silence.
constexpr double kDipSeconds = 0x30 * 8 / 2.0 / tap::kPalClock;
// The analog part runs at least this fast, then the sound card samples it.
constexpr double kAnalogRate = 192000.0;
constexpr double kAntiAliasFraction = 0.45;
constexpr double kClickSeconds = 40e-6;
constexpr double kDropoutMinSeconds = 0.005;
constexpr double kDropoutMaxSeconds = 0.030;
// The ends fade in and out over this time each. The shortest drop-out, 5 ms, is longer than both
// ends together, so at least 1 ms of it reaches the full depth.
constexpr double kDropoutEdgeSeconds = 0.002;

// A second-order section (transposed direct form II).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    // z1 takes the old z2, so it must be updated before z2. The state carries over from call to
    // call: each signal needs its own copy, fed with every sample in order.
    double operator()(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The coefficients are scaled so that the gain at 0 Hz is exactly 1: the b terms sum to 2(1 - c) /
// a0, and so does 1 + a1 + a2. `hz` must stay below half of `rate`.
Biquad lowPass(double hz, double q, double rate) {
    const double w = 2 * kPi * hz / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 - c) / 2 / a0;
    f.b1 = (1 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// First-order high-pass as a section.
Biquad highPass(double hz, double rate) {
    // The bilinear transform with its frequency prewarped by the tangent. b1 = -b0 blocks a
    // constant level completely, while the gain at half the rate is 1.
    const double k = std::tan(kPi * hz / rate);
    Biquad f;
    f.b0 = 1 / (1 + k);
    f.b1 = -f.b0;
    f.a1 = (k - 1) / (k + 1);
    return f;
}

// The sound card's anti-alias filter as sections: Butterworth of order 4, or
// Chebyshev (1 dB ripple) of order 8.
std::vector<Biquad> antiAlias(bool steep, double corner, double rate) {
    std::vector<Biquad> sections;
    const int order = steep ? 8 : 4;
    // 1 dB of ripple gives an epsilon of about 0.509. Only the steep filter uses it and `v`, which
    // squeeze the Butterworth circle of poles into the Chebyshev ellipse.
    const double epsilon = std::sqrt(std::pow(10.0, 0.1) - 1);
    const double v = std::asinh(1 / epsilon) / order;
    // Each pass takes one pole of a conjugate pair and makes a section of it, so order 4 gives two
    // sections and order 8 four. For order 4 the pole radius w0 is 1 and the q values are about
    // 1.31 and 0.54.
    for (int k = 1; k <= order / 2; ++k) {
        const double theta = kPi * (2 * k - 1) / (2.0 * order);
        double re = -std::sin(theta);
        double im = std::cos(theta);
        if (steep) {
            re *= std::sinh(v);
            im *= std::cosh(v);
        }
        const double w0 = std::hypot(re, im);
        const double q = w0 / (-2 * re);
        sections.push_back(lowPass(std::min(corner * w0, 0.49 * rate), q, rate));
    }
    return sections;
}

// Where the tape is (in seconds at nominal speed) after `t` seconds of
// recording: constant speed with wow and flutter on top.
class TapeClock {
  public:
    // The position is the integral of the speed, so a speed swing of `depth` at `hz` becomes a
    // position swing of depth / (2 pi hz). A depth of 0.001 at 1 Hz moves the tape by about 0.16
    // ms. Both frequencies must be nonzero even at depth 0, as 0 / 0 would make every position
    // NaN.
    TapeClock(const ChannelOptions& o, double step)
        : speed_(o.speed),
          wow_(o.wowDepth / (2 * kPi * o.wowHz)),
          flutter_(o.flutterDepth / (2 * kPi * o.flutterHz)),
          wowStep_(2 * kPi * o.wowHz * step),
          flutterStep_(2 * kPi * o.flutterHz * step),
          step_(step) {}
    // Position at the next step.
    double next() {
        // Time is the step count multiplied by the step, not a running sum, so rounding errors do
        // not pile up over a long tape. The first call gives the position after one step; the
        // caller starts from 0 itself.
        ++n_;
        const double t = static_cast<double>(n_) * step_;
        return speed_ * (t + wow_ * (1 - std::cos(wowStep_ * static_cast<double>(n_))) +
                         flutter_ * (1 - std::cos(flutterStep_ * static_cast<double>(n_))));
    }
    // Leaves wow and flutter out, so it is only approximate when they are on: 10.3 tape seconds at
    // speed 1.03 give 10.
    double recordingSeconds(double tape) const { return tape / speed_; }

  private:
    double speed_, wow_, flutter_, wowStep_, flutterStep_, step_;
    std::uint64_t n_ = 0;
};

// The magnetisation as levels (-1, 0 or 1) from given tape times on.
struct Segments {
    std::vector<double> start;
    std::vector<double> level;
    // Keeps the start times strictly increasing, which the forward walk in channelSamples relies
    // on. Jitter can put an edge at or before the previous one; it is then moved to 1 ns after
    // that one.
    void add(double time, double value) {
        if (!start.empty() && time <= start.back()) {
            time = start.back() + 1e-9;
        }
        start.push_back(time);
        level.push_back(value);
    }
};

// The magnetisation, and the tape times of the edges that start each pulse
// (and of the one that ends the last) in `starts` when given.
Segments magnetisation(const Pulses& pulses, const ChannelOptions& o, std::mt19937& random,
                       std::vector<double>* starts = nullptr) {
    // A normal distribution needs a positive spread: none is made without jitter.
    std::optional<std::normal_distribution<double>> jitter;
    if (o.jitterMicroseconds > 0) {
        jitter.emplace(0.0, o.jitterMicroseconds * 1e-6);
    }
    // Draws a random number only when there is jitter. Calls must keep their order, since
    // recordedPulses repeats the same draws from the same seed.
    auto shifted = [&](double t) { return jitter ? t + (*jitter)(random) : t; };
    Segments s;
    s.add(0.0, 0.0);
    double time = o.leadSeconds;
    // True when the entry before was kMaxRecordCycles, which means that the pulse goes on in this
    // entry. Such an entry adds its time but no edge: two maximum entries and one of 500 make one
    // pulse with a single starting edge.
    bool continuation = false;
    for (const std::uint32_t cycles : pulses) {
        const double length = cycles / static_cast<double>(tap::kPalClock);
        if (!continuation) {
            if (starts) {
                starts->push_back(0);  // its time once shifted
            }
            if (cycles > tap::kLongPulseCycles) {
                s.add(shifted(time), -1.0);
                s.add(time + kDipSeconds, 0.0);
            } else {
                s.add(shifted(time), -1.0);
                // `duty` is the share of the pulse spent at -1: with 0.5, a pulse of 400 cycles
                // has 200 at each level.
                s.add(shifted(time + o.duty * length), 1.0);
            }
            if (starts) {
                // Both branches add two segments, so the edge that starts the pulse is the last
                // but one. It is read back from the segments because add() may have moved it.
                starts->back() = s.start[s.start.size() - 2];
            }
        }
        // Advances by the nominal length, without the jitter, so the shifts of single edges do not
        // add up along the tape.
        time += length;
        continuation = cycles == tap::kMaxRecordCycles;
    }
    // The last pulse ends only where a next edge comes, so one more dip closes it. `starts` thus
    // gets one time more than there are pulses, or stays empty for an empty tape.
    if (!pulses.empty()) {
        s.add(shifted(time), -1.0);
        if (starts) {
            starts->push_back(s.start.back());
        }
        s.add(time + kDipSeconds, 0.0);
    }
    s.add(time + kDipSeconds + o.trailSeconds, 0.0);
    return s;
}

struct Dropout {
    double from, to;  // tape seconds
};

}  // namespace

std::vector<std::int32_t> channelSamples(const Pulses& pulses, const ChannelOptions& o) {
    std::mt19937 random(o.seed);
    // The edges must be drawn first, straight after seeding: recordedPulses makes only these
    // draws. Drop-outs, clicks and noise take theirs afterwards.
    const Segments segments = magnetisation(pulses, o, random);
    const double tapeEnd = segments.start.back();
    const double dataFrom = o.leadSeconds;
    const double dataTo = tapeEnd - o.trailSeconds;

    // A whole multiple of the output rate, so that every factor-th analog sample is an output
    // sample. For 44100 Hz the factor is 5 and the analog rate 220500 Hz; for 48000 Hz they are 4
    // and 192000 Hz.
    const int factor = std::max(1, static_cast<int>(std::ceil(kAnalogRate / o.sampleRate)));
    const double rate = static_cast<double>(o.sampleRate) * factor;
    TapeClock clock(o, 1.0 / rate);

    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<Dropout> dropouts;
    for (int i = 0; i < o.dropouts; ++i) {
        const double length =
            kDropoutMinSeconds + uniform(random) * (kDropoutMaxSeconds - kDropoutMinSeconds);
        const double at = dataFrom + uniform(random) * (dataTo - dataFrom - length);
        dropouts.push_back({at, at + length});
    }
    // Sorted so that the sampling loop needs one index that only moves forward. Where two overlap,
    // the later one acts only once the earlier one is over.
    std::sort(dropouts.begin(), dropouts.end(),
              [](const Dropout& a, const Dropout& b) { return a.from < b.from; });
    // Clicks, in analog samples from the start of the recording.
    struct Click {
        std::uint64_t at;
        double height;
    };
    std::vector<Click> clicks;
    const double recordingEnd = clock.recordingSeconds(tapeEnd);
    for (int i = 0; i < o.clicks; ++i) {
        const double t = clock.recordingSeconds(dataFrom) +
                         uniform(random) * clock.recordingSeconds(dataTo - dataFrom);
        // Between 0.3 and 2 in size, of either sign, on the scale where the magnetisation is -1 to
        // 1.
        const double height = (0.3 + 1.7 * uniform(random)) * (uniform(random) < 0.5 ? -1 : 1);
        clicks.push_back({static_cast<std::uint64_t>(t * rate), height});
    }
    std::sort(clicks.begin(), clicks.end(),
              [](const Click& a, const Click& b) { return a.at < b.at; });
    // At 220500 Hz the 40 microseconds come to 8 samples; at least one is kept at any rate.
    const auto clickSamples = static_cast<std::uint64_t>(std::max(1.0, kClickSeconds * rate));

    // The analog chain, once for the signal and once for the clicks (so the
    // level is set by the signal).
    const bool head = o.headHz > 0 && o.headHz < 0.45 * rate;
    Biquad headFilter = lowPass(head ? o.headHz : 1.0, o.headQ, rate);
    Biquad coupling = highPass(o.couplingHz > 0 ? o.couplingHz : 1.0, rate);
    // Copied before any sample has run through, so the clicks get the same coefficients with a
    // state of their own, still zero.
    Biquad clickCoupling = coupling;
    std::vector<Biquad> card = antiAlias(o.steepAntiAlias, kAntiAliasFraction * o.sampleRate, rate);
    std::vector<Biquad> clickCard = card;

    std::vector<float> signal;
    std::vector<float> clickSignal;
    const auto frames =
        static_cast<std::size_t>(std::ceil(recordingEnd * o.sampleRate * 1.05)) + 16;
    signal.reserve(frames);
    clickSignal.reserve(frames);

    std::size_t segment = 0;
    std::size_t dropout = 0;
    std::size_t click = 0;
    double from = 0.0;  // tape position at the start of this analog sample
    for (std::uint64_t n = 0;; ++n) {
        const double to = clock.next();
        if (from >= tapeEnd) {
            break;
        }
        // The magnetisation averaged over the stretch of tape this sample saw.
        double sum = 0.0;
        double t = from;
        while (segment + 1 < segments.start.size() && segments.start[segment + 1] <= t) {
            ++segment;
        }
        // `k` runs ahead over the segments this sample touches, while `segment` stays at the one
        // holding its start. Each level counts by the length of tape it covers: a change from -1
        // to 1 a quarter of the way through gives 0.5, so edges keep a precision finer than one
        // sample.
        std::size_t k = segment;
        while (true) {
            const double segmentEnd =
                k + 1 < segments.start.size() ? segments.start[k + 1] : tapeEnd + 1.0;
            const double until = std::min(segmentEnd, to);
            sum += segments.level[k] * (until - t);
            if (segmentEnd >= to || k + 1 >= segments.start.size()) {
                break;
            }
            t = until;
            ++k;
        }
        double x = sum / (to - from);
        // Drop-outs lower the level with soft ends.
        const double middle = 0.5 * (from + to);
        while (dropout < dropouts.size() && dropouts[dropout].to < middle) {
            ++dropout;
        }
        if (dropout < dropouts.size() && middle >= dropouts[dropout].from) {
            const Dropout& d = dropouts[dropout];
            const double edge = std::min({middle - d.from, d.to - middle, kDropoutEdgeSeconds});
            // A raised cosine from 0 at the ends to 1 at 2 ms inside. `dropoutDepth` is the level
            // that remains: with 0.1 the signal is multiplied by 0.55 at 1 ms and by 0.1 from 2 ms
            // on.
            const double w = 0.5 - 0.5 * std::cos(kPi * edge / kDropoutEdgeSeconds);
            x *= 1.0 - (1.0 - o.dropoutDepth) * w;
        }
        from = to;
        if (head) {
            x = headFilter(x);
        }
        double c = 0.0;
        while (click < clicks.size() && clicks[click].at + clickSamples <= n) {
            ++click;
        }
        if (click < clicks.size() && n >= clicks[click].at) {
            c = clicks[click].height;
        }
        if (o.couplingHz > 0) {
            x = coupling(x);
            c = clickCoupling(c);
        }
        // The filters must see every analog sample, also those not kept below, because their state
        // depends on all of them. Dropping samples before filtering would fold high frequencies
        // into the output.
        for (std::size_t i = 0; i < card.size(); ++i) {
            x = card[i](x);
            c = clickCard[i](c);
        }
        if ((n + 1) % static_cast<std::uint64_t>(factor) == 0) {
            signal.push_back(static_cast<float>(x));
            clickSignal.push_back(static_cast<float>(c));
        }
    }

    // The converter: level, noise over the whole band, clipping, bits.
    double peak = 1e-9;
    double power = 0.0;
    std::size_t counted = 0;
    const auto first = static_cast<std::size_t>(clock.recordingSeconds(dataFrom) * o.sampleRate);
    const auto last = static_cast<std::size_t>(clock.recordingSeconds(dataTo) * o.sampleRate);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::abs(signal[i])));
        // Only the data part counts for the signal's power; the silence of lead and trail would
        // lower the rms and with it the noise.
        if (i >= first && i < last) {
            power += static_cast<double>(signal[i]) * signal[i];
            ++counted;
        }
    }
    // Puts the signal's peak at the wanted level: -6 dB gives about 16422. Clicks, hum and noise
    // are not in `peak`, so they can go past full scale and are clipped below.
    const double gain = std::pow(10.0, o.peakDbfs / 20) * 32767.0 / peak;
    const double rms = counted ? std::sqrt(power / static_cast<double>(counted)) : 0.0;
    // Noise only with a positive spread (none without -snr: or without signal).
    const double noiseSpread = o.snrDb > 0 ? rms * std::pow(10.0, -o.snrDb / 20) : 0.0;
    std::optional<std::normal_distribution<double>> noise;
    if (noiseSpread > 0) {
        noise.emplace(0.0, noiseSpread);
    }
    const double sign = o.inverted ? -1.0 : 1.0;
    std::vector<std::int32_t> out(signal.size());
    const double humPeak = o.hum * peak;
    const double humStep = 2 * kPi * o.humHz / o.sampleRate;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        double clean = signal[i] + clickSignal[i];
        if (o.hum > 0) {
            const double phase = humStep * static_cast<double>(i);
            clean += humPeak * (std::sin(phase) + std::sin(3 * phase) / 3);
        }
        const double v = sign * gain * (clean + (noise ? (*noise)(random) : 0.0));
        if (o.bitsPerSample == 8) {
            // Rounds to one of 256 steps but stays on the 16-bit scale: 1000 / 256 rounds to 4 and
            // is stored as 1024.
            out[i] = static_cast<std::int32_t>(std::clamp(std::lround(v / 256), -128L, 127L) * 256);
        } else {
            out[i] = static_cast<std::int32_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    return out;
}

std::vector<RecordedPulse> recordedPulses(const Pulses& pulses, const ChannelOptions& o) {
    // The same random draws as channelSamples makes for the edges.
    std::mt19937 random(o.seed);
    std::vector<double> starts;
    const Segments segments = magnetisation(pulses, o, random, &starts);
    // Recording time of a tape position: the clock's position inverted
    // (Newton's method; speed never changes sign, so it converges at once).
    const TapeClock clock(o, 1.0);
    // These terms repeat the formula of TapeClock::next(); the two must change together, or the
    // reported times no longer match the samples.
    const double wow = o.wowDepth / (2 * kPi * o.wowHz);
    const double flutter = o.flutterDepth / (2 * kPi * o.flutterHz);
    const double wowW = 2 * kPi * o.wowHz;
    const double flutterW = 2 * kPi * o.flutterHz;
    auto recordingTime = [&](double tape) {
        double t = clock.recordingSeconds(tape);
        for (int i = 0; i < 50; ++i) {
            const double p = o.speed * (t + wow * (1 - std::cos(wowW * t)) +
                                        flutter * (1 - std::cos(flutterW * t)));
            // The derivative of `p`: the 2 pi hz in the swing cancels, which leaves the plain
            // depths.
            const double slope = o.speed * (1 + o.wowDepth * std::sin(wowW * t) +
                                            o.flutterDepth * std::sin(flutterW * t));
            const double step = (p - tape) / slope;
            t -= step;
            if (std::abs(step) < 1e-13) {
                break;
            }
        }
        return t;
    };
    std::vector<RecordedPulse> out;
    const double clockRate = static_cast<double>(tap::kPalClock);
    double last = 0;
    std::size_t entry = 0;
    // The first entry is the time before the first edge, with nothing written for it. Each later
    // edge closes the pulse before it.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const double t = recordingTime(starts[k]);
        std::uint64_t written = 0;
        if (k > 0) {
            // The entries of the pulse that ended here.
            do {
                // Adds up the entries that magnetisation joined into one pulse, by the same rule,
                // so `entry` stays in step with `starts`.
                written += pulses[entry];
            } while (pulses[entry++] == tap::kMaxRecordCycles && entry < pulses.size());
        }
        // A pulse written as 400 cycles and played at speed 1.03 without wow or jitter comes back
        // as about 388.3.
        out.push_back({(t - last) * clockRate, written});
        last = t;
    }
    // The recording ends where channelSamples stops sampling.
    const double end = recordingTime(segments.start.back());
    out.push_back({(end - last) * clockRate, 0});
    return out;
}

Pulses recordedTapPulses(const std::vector<RecordedPulse>& recorded) {
    Pulses out;
    for (const RecordedPulse& p : recorded) {
        // Lead and tail are turned into pulses too. The floor of 1 keeps an interval from rounding
        // to zero cycles.
        appendPulse(out, static_cast<std::uint64_t>(std::llround(std::max(p.cycles, 1.0))));
    }
    return out;
}

std::vector<std::uint8_t> channelWav(const Pulses& pulses, const ChannelOptions& options) {
    WavRenderOptions format;
    format.sampleRate = options.sampleRate;
    format.bitsPerSample = options.bitsPerSample;
    return wavFile(channelSamples(pulses, options), format);
}

}  // namespace c64::tape64
