// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tap_pulses.h"
#include "wav_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Turning a recorded signal into pulses. A pulse is the time between two
// edges of one direction; both directions are measured at once, so the
// caller can choose the polarity from the data.
namespace c64::tape64 {

// The two edge directions.
enum class EdgeDirection { Falling = 0, Rising = 1 };

// How edges are found and pulse lengths measured.
struct EdgeOptions {
    // kMinSampleRate to kMaxSampleRate; the detector takes a rate outside as
    // the nearer bound, so nothing it sizes by the rate grows past them.
    std::uint32_t sampleRate = 44100;
    bool invert = false;  // pulses() gives the pulses between rising edges
    // The smallest swing that counts, in 8-bit amplitude steps (scaled to the
    // 16-bit scale). 0: automatic, relative to the recording's own level.
    int hysteresis = 0;
    double speed = 1.0;  // measured lengths are multiplied by it
    // Corner of the low-pass filter before detection; 0 turns it off.
    double lowPassHz = 5000.0;
};

// Finds edges in a stream of samples on the 16-bit scale.
//
// The signal is low-pass filtered (second order, designed for the sample
// rate) and followed from peak to trough. A swing counts once the signal has
// moved more than the hysteresis away from its last extreme and past the
// midpoint between that extreme and the one before it: a ripple that turns
// back before the midpoint is no edge. The hysteresis is a third of the last
// swing, at least -t: when given. Where the midpoint lies drifts with the
// baseline: the reference extreme fades towards the tracked baseline within a
// few pulses, so a level that droops after long pulses, pauses or a drop-out
// is followed.
//
// An edge's time is where the unfiltered signal (lightly smoothed by a
// filter of linear phase, 1 2 1, whose delay is taken back out) crosses the
// baseline, interpolated between samples, nearest to where the filtered one
// crosses it less the low-pass's delay. The baseline follows the middle of
// each swing by a part (and starts anew at a swing of much more than the
// one before, the first whole one after a pause), so it follows drift, hum
// and droop but not one pulse: the midpoint of a swing's own extremes would pull each edge towards
// its neighbours (a short band-limited pulse swings less), and the low-pass's
// delay differs between short and long pulses.
//
// Without -t:, edges whose swing is below a tenth of the recording's level
// around them (within a second on either side) are noise in silence and are
// dropped.
//
// The stretch before the first edge and the one after the last become pulses
// only when they are long ones (more than 255 units of 8 cycles): leading
// silence is one long pulse, a cut-off pulse at either end is dropped.
class PulseDetector {
  public:
    explicit PulseDetector(const EdgeOptions& options);

    void feed(const std::int32_t* samples, std::size_t count);
    // Ends the stream: decides the edges still waiting and adds the stretch
    // after the last edge when it is long.
    void finish();

    // The pulses between edges of the direction the options ask for.
    const Pulses& pulses() const {
        return pulses(invert_ ? EdgeDirection::Rising : EdgeDirection::Falling);
    }
    Pulses takePulses() {
        return takePulses(invert_ ? EdgeDirection::Rising : EdgeDirection::Falling);
    }
    const Pulses& pulses(EdgeDirection d) const { return streams_[index(d)].pulses; }
    Pulses takePulses(EdgeDirection d) { return std::move(streams_[index(d)].pulses); }

    std::uint64_t samples() const { return sampleCount_; }
    // The largest magnitude of any sample, on the 16-bit scale.
    std::int32_t peak() const { return peak_; }

  private:
    static std::size_t index(EdgeDirection d) { return static_cast<std::size_t>(d); }

    struct Edge {
        double time;
        float swing;
    };
    // The edges of one direction, waiting until the level around them is
    // known, and the pulses between the edges kept.
    struct Stream {
        std::vector<Edge> edges;  // from one before the oldest still in a window
        std::size_t first = 0;    // first edge in the window of edge `next`
        std::size_t next = 0;     // first undecided edge
        std::size_t right = 0;    // one past the last edge in its window
        double windowSum = 0;     // swings of edges [first, right)
        double windowSquares = 0;
        float largest = 0;  // the largest swing of any edge so far
        double lastKept = 0;
        double lastAdded = 0;  // the time of the last edge added
        bool haveKept = false;
        Pulses pulses;
    };

    void addEdge(EdgeDirection d, double time, float swing);
    void decide(Stream& s, bool all);
    // Drops the edges before `start` from the window.
    static void moveWindowStart(Stream& s, double start);
    void keep(Stream& s, double time);
    // A swing of more than the smallest swing, its edge still to be placed.
    struct Swing {
        std::uint64_t from, to, near;
        float fromLevel, toLevel, swing;
        float base;  // the baseline after it
        double time;
        // While the edge is placed: the level searched for, the sign that
        // makes the swing rise, and whether its time is known already.
        float level, sign;
        bool placed;
    };
    // Emits the swing from the opposite extreme to the current one, once.
    void emitSwing();
    // Places the edges of the swings emitted and adds them to their streams.
    void placeSwings();
    // Low-pass filters `count` samples into `out`.
    void filter(const std::int32_t* samples, std::size_t count, float* out);
    // Follows the filtered samples [n, end) in the ring from extreme to
    // extreme, emitting a swing at every turn; gives `end`.
    std::uint64_t follow(std::uint64_t n, std::uint64_t end);
    // Follows [n, end) sample by sample.
    std::uint64_t followRange(std::uint64_t n, std::uint64_t end);

    double cyclesPerSample_;
    bool invert_;
    float minSwing_;
    bool automatic_;
    double window_;  // samples on either side for the level
    // Low-pass filter: y[n] = g (x[n] + 2 x[n-1] + x[n-2]) - a1 y[n-1] - a2 y[n-2],
    // computed four samples at a time from the state before them, so only
    // one multiply-add per four samples waits for the one before.
    bool filter_;
    double gain_ = 1, a1_ = 0, a2_ = 0;
    std::array<double, 4> impulse_{};                  // response to an input of 1 (zero state)
    std::array<double, 4> fromLast_{}, fromSecond_{};  // response to y[n-1], y[n-2]
    std::int32_t x1_ = 0, x2_ = 0;
    double y1_ = 0, y2_ = 0;
    // The filter state repeats itself while its input level does (silence).
    bool settled_ = false;
    // The last piece filtered ends in a stretch of one output level, which
    // began at sample steadySince_.
    bool steady_ = false;
    std::uint64_t steadySince_ = 0;
    // Filtered samples, for finding edge times after the fact.
    std::vector<float> ring_;
    // The samples themselves, smoothed by 1 2 1 when the filter is on (then
    // sample n of the ring holds the value of sample n - rawLag_), in a ring
    // of the same positions.
    std::vector<float> raw_;
    std::uint64_t rawLag_ = 0;
    float rawLast_ = 0, rawSecond_ = 0;
    void smoothRaw(const std::int32_t* samples, std::size_t count, float* out);
    double delay_ = 0;  // of the low-pass at low frequencies, in samples
    std::uint64_t placeDelay_ = 0;
    std::uint64_t filtered_ = 0;  // samples written to the ring
    // Tracking: +1 rising (following a peak), -1 falling (following a trough).
    int phase_ = 1;
    float extreme_ = 0;  // the current peak or trough
    std::uint64_t extremeAt_ = 0;
    float opposite_ = 0;  // the extreme before it
    std::uint64_t oppositeAt_ = 0;
    // opposite_ - baseline_ at the turn, fading by fadePowers_[samples since].
    float oppositeOffset_ = 0;
    std::uint64_t turnedAt_ = 0;
    std::vector<float> fadePowers_;  // the last one is 0
    float baseline_ = 0;
    // The baseline edges are placed at, from the first whole swing on.
    float level_ = 0;
    bool levelled_ = false;
    float lastSwing_ = 0;
    bool turned_ = false;
    bool emitted_ = false;  // the current swing's edge is out already
    bool started_ = false;
    std::vector<Swing> swings_;
    std::array<Stream, 2> streams_;
    std::uint64_t sampleCount_ = 0;
    std::int32_t peak_ = 0;
    std::int32_t high_ = 0, low_ = 0;  // of all samples
};

// What reading a recording gave.
struct RecordingPulses {
    Pulses pulses;       // the direction the options ask for
    Pulses otherPulses;  // the other direction
    std::uint64_t frames = 0;
    std::int32_t peak = 0;  // largest sample magnitude on the 16-bit scale
    bool readFailed = false;
};

// Reads all samples of a recording and gives its pulses.
RecordingPulses readRecordingPulses(WavSampleReader& reader, const EdgeOptions& options);

// A peak on the 16-bit scale in dB relative to full scale.
double peakDbfs(std::int32_t peak);

}  // namespace c64::tape64
