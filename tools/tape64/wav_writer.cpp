// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_writer.h"

#include "little_endian.h"
#include "rom_tape_format.h"
#include "tap_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace c64::tape64 {

namespace {

constexpr std::size_t kPlainFmtSize = 16;
// The plain 16 bytes, a 2-byte extension length and 22 bytes of extension.
constexpr std::size_t kExtensibleFmtSize = 40;
// A pulse longer than tap::kLongPulseCycles is rendered as a pause: a dip of
// half a short pulse, then silence.
constexpr double kDipCycles = rom::kShortUnits * tap::kCyclesPerUnit / 2.0;

// Needs the final frame count, because the sizes come before the samples. The caller must then
// append exactly that many frames, plus a pad byte if their total size is odd.
std::vector<std::uint8_t> header(const WavRenderOptions& o, std::uint64_t frames) {
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(o.bitsPerSample / 8);
    const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(o.channels);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * blockAlign);
    const std::uint32_t fmtSize = o.extensible ? kExtensibleFmtSize : kPlainFmtSize;
    std::vector<std::uint8_t> out;
    out.reserve(64);
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(t[i]));
        }
    };
    tag("RIFF");
    // Everything after this field: WAVE (4), the format chunk's header (8) and body, the data
    // chunk's header (8), the samples and their pad byte. Two 16-bit mono samples give 4 + 8 + 16
    // + 8 + 4 = 40.
    le::append32(out, 4 + 8 + fmtSize + 8 + dataBytes + (dataBytes & 1));
    tag("WAVE");
    tag("fmt ");
    le::append32(out, fmtSize);
    // With 0xFFFE the real sample format is given by the GUID further down.
    le::append16(out, o.extensible ? 0xFFFE : 1);
    le::append16(out, static_cast<std::uint32_t>(o.channels));
    le::append32(out, o.sampleRate);
    le::append32(out, o.sampleRate * blockAlign);
    le::append16(out, blockAlign);
    le::append16(out, static_cast<std::uint32_t>(o.bitsPerSample));
    if (o.extensible) {
        // The bytes still to come in this chunk: valid bits (2), channel mask (4) and GUID (16).
        le::append16(out, 22);
        le::append16(out, static_cast<std::uint32_t>(o.bitsPerSample));
        le::append32(out, o.channels == 1 ? 0x4 : 0x3);
        static constexpr std::array<std::uint8_t, 16> kPcmGuid = {
            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        out.insert(out.end(), kPcmGuid.begin(), kPcmGuid.end());
    }
    tag("data");
    // The pad byte is left out here, although the RIFF size above includes it.
    le::append32(out, dataBytes);
    return out;
}

// Writes one frame: `value` on the 16-bit scale (may exceed it slightly) in
// channel 0, its inverse in the others.
void putFrame(std::vector<std::uint8_t>& out, double value, const WavRenderOptions& o) {
    for (int ch = 0; ch < o.channels; ++ch) {
        // The inverse of -32768 is 32768, one more than 16 bits can hold, so the clamps below are
        // needed even for samples that are in range.
        const double v = ch == 0 ? value : -value;
        switch (o.bitsPerSample) {
            case 8: {
                // 8-bit samples are unsigned with silence at 128: -32768 becomes 0, and 32767
                // rounds to 256 and is held at 255.
                const long s = std::clamp(std::lround(v / 256.0) + 128, 0L, 255L);
                out.push_back(static_cast<std::uint8_t>(s));
                break;
            }
            case 16: {
                const long s = std::clamp(std::lround(v), -32768L, 32767L);
                le::append16(out, static_cast<std::uint32_t>(s) & 0xFFFF);
                break;
            }
            case 24: {
                const long s = std::clamp(std::lround(v * 256.0), -8388608L, 8388607L);
                // Converting to unsigned keeps the two's complement bits, of which the low three
                // bytes are stored: -256 scales to -65536 and is written as 00 00 FF.
                const auto u = static_cast<std::uint32_t>(s);
                out.push_back(static_cast<std::uint8_t>(u));
                out.push_back(static_cast<std::uint8_t>(u >> 8));
                out.push_back(static_cast<std::uint8_t>(u >> 16));
                break;
            }
            default: {
                // 32768 * 65536 is 2147483648, too large for a 32-bit long, so this case rounds
                // and clamps in long long.
                const long long s =
                    std::clamp(std::llround(v * 65536.0), -2147483648LL, 2147483647LL);
                le::append32(out, static_cast<std::uint32_t>(s));
                break;
            }
        }
    }
}

}  // namespace

// Only the layout options and the sample rate matter here; amplitude, noise, speed and the lead
// and trail times are not applied, so the samples reach the file as given.
std::vector<std::uint8_t> wavFile(const std::vector<std::int32_t>& samples,
                                  const WavRenderOptions& options) {
    std::vector<std::uint8_t> out = header(options, samples.size());
    for (const std::int32_t s : samples) {
        putFrame(out, s, options);
    }
    // The header has an even length (44 or 68 bytes), so the file is odd exactly when the samples
    // are, which is when the RIFF size counted a pad byte.
    if (out.size() & 1) {
        out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> renderWav(const Pulses& pulses, const WavRenderOptions& o) {
    // Level changes in samples; the signal is the box-filtered square wave,
    // so an edge between two samples gives the sample a value in between.
    const double samplesPerCycle = o.sampleRate / (static_cast<double>(tap::kPalClock) * o.speed);
    const double amplitude = o.amplitude * 32767.0 * (o.inverted ? -1.0 : 1.0);
    // The extra dip is the closing edge after the last pulse. At 8 cycles per sample, pulses of 80
    // and 3200 cycles without lead or trail give 410 + 24 = 434 samples.
    const double total = static_cast<double>(totalCycles(pulses)) * samplesPerCycle +
                         (o.leadSeconds + o.trailSeconds) * o.sampleRate +
                         (pulses.empty() ? 0.0 : kDipCycles * samplesPerCycle);
    const std::uint64_t frames = static_cast<std::uint64_t>(std::ceil(total));

    std::vector<std::uint8_t> out = header(o, frames);
    out.reserve(out.size() + frames * static_cast<std::uint64_t>(o.channels * o.bitsPerSample / 8) +
                1);

    // A fixed seed makes the noise, and so the file, repeatable on each run.
    std::mt19937 random(o.seed);
    std::uniform_real_distribution<double> noise(-o.noise * 256.0, o.noise * 256.0);
    std::uint64_t written = 0;
    double position = 0.0;  // in samples
    // The sum of level times duration since the current sample began; once the sample is complete,
    // this is its mean level.
    double accumulated = 0.0;
    double filtered = 0.0;
    auto emit = [&](double value) {
        // A low-pass step towards the new value. With smoothing 0 the value passes unchanged; with
        // 0.9 a step from 0 to 1 gives 0.1, 0.19, 0.271. Noise is added afterwards and is not
        // smoothed.
        filtered += (1.0 - o.smoothing) * (value - filtered);
        putFrame(out, filtered * amplitude + (o.noise > 0 ? noise(random) : 0.0), o);
        ++written;
    };
    // Holds `level` (-1, 0 or 1) until the time `until`, in samples.
    auto hold = [&](double level, double until) {
        // Emits each sample that is complete by `until`; what is left over stays in `accumulated`
        // for the next call. A pulse of 5 samples is low until 2.5, so sample 2 gets -0.5 from
        // this call and +0.5 from the next, and comes out as 0.
        while (until >= static_cast<double>(written + 1) && written < frames) {
            accumulated += level * (static_cast<double>(written + 1) - position);
            emit(accumulated);
            accumulated = 0.0;
            // emit has already counted the sample, so this is the start of the next one.
            position = static_cast<double>(written);
        }
        if (until > position) {
            accumulated += level * (until - position);
            position = until;
        }
    };

    double time = o.leadSeconds * o.sampleRate;
    hold(0.0, time);
    bool continuation = false;
    for (const std::uint32_t cycles : pulses) {
        const double length = cycles * samplesPerCycle;
        if (continuation) {
            // The rest of a pulse longer than one entry: more silence.
            hold(0.0, time + length);
        } else if (cycles > tap::kLongPulseCycles) {
            hold(-1.0, time + kDipCycles * samplesPerCycle);
            hold(0.0, time + length);
        } else {
            hold(-1.0, time + length / 2);
            hold(1.0, time + length);
        }
        // Times are kept as fractions and never rounded to whole samples, so errors do not add up
        // over a long tape.
        time += length;
        // An entry at the maximum says that the pulse goes on in the next entry. This is set anew
        // for each entry, so several full ones in a row stay one pause with a single dip.
        continuation = cycles == tap::kMaxRecordCycles;
    }
    // The last pulse ends with a falling edge into silence.
    if (!pulses.empty()) {
        hold(-1.0, time + kDipCycles * samplesPerCycle);
    }
    hold(0.0, static_cast<double>(frames));
    while (written < frames) {
        emit(accumulated);
        accumulated = 0.0;
    }
    if (out.size() & 1) {
        out.push_back(0);
    }
    return out;
}

}  // namespace c64::tape64
