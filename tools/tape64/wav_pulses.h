#pragma once

#include "tap_pulses.h"
#include "wav_reader.h"

#include <cstddef>
#include <cstdint>

// Turning a recorded signal into pulses: the time between two falling edges
// (rising ones when inverted), each edge found with hysteresis.
namespace c64::tape64 {

// How edges are found and pulse lengths measured.
struct EdgeOptions {
    std::uint32_t sampleRate = 44100;
    bool invert = false;  // measure between rising edges
    int hysteresis = 10;  // in 8-bit amplitude steps; a swing must exceed it
    double speed = 1.0;   // measured lengths are multiplied by it
};

// Finds edges in a stream of samples on the 16-bit scale and collects the
// pulses between them. A swing counts as an edge once the signal has moved
// more than the hysteresis away from its last peak; the edge's time is where
// the signal passed halfway between that peak and the trough before it,
// interpolated between two samples. The stretch before
// the first edge and the one after the last become pulses only when they are
// long ones (more than 255 units of 8 cycles): leading silence is one long
// pulse, a cut-off pulse at either end is dropped.
class PulseDetector {
  public:
    explicit PulseDetector(const EdgeOptions& options);

    void feed(const std::int32_t* samples, std::size_t count);
    // Ends the stream: adds the stretch after the last edge when it is long.
    void finish();

    const Pulses& pulses() const { return pulses_; }
    Pulses takePulses() { return std::move(pulses_); }
    std::uint64_t samples() const { return sampleCount_; }

  private:
    void edge(double time);
    // Where between the sample before and `after` (as an offset from the
    // latter, -1 to 0) the signal passed `level`.
    double crossing(std::int32_t before, std::int32_t after, double level) const;

    Pulses pulses_;
    double cyclesPerSample_;
    std::int32_t threshold_;
    std::int32_t sign_;
    int state_ = 0;  // 0 before the first swing, 1 rising, -1 falling
    std::int32_t high_ = 0;
    std::int32_t low_ = 0;
    std::int32_t previous_ = 0;
    bool started_ = false;
    bool haveEdge_ = false;
    bool pending_ = false;  // a falling swing whose halfway point is still ahead
    double pendingLevel_ = 0.0;
    double pendingFallback_ = 0.0;
    double lastEdge_ = 0.0;
    std::uint64_t sampleCount_ = 0;
};

// What reading a recording gave.
struct RecordingPulses {
    Pulses pulses;
    std::uint64_t frames = 0;
    bool readFailed = false;
};

// Reads all samples of a recording and gives its pulses.
RecordingPulses readRecordingPulses(WavSampleReader& reader, const EdgeOptions& options);

}  // namespace c64::tape64
