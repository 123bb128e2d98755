// SPDX-License-Identifier: GPL-2.0-or-later
// Measures tape64 on generated 10-minute recordings (44.1 kHz, 16-bit, mono,
// a clean tape deck): one in the standard ROM format with full leaders, one
// of a ROM-format loader followed by Turbo Tape files. For each, the WAV to
// TAP conversion in MB of WAV per second beside the time it takes only to
// read the samples, and the analysis (with extraction to T64) against it.
// Then the decode rate at the default settings over the impaired recordings
// that the impairment test reads (tools/tape64/testing/impairments).
// Usage: bench_tape64 [folder for the temporary files]
#include "cli.h"
#include "impairments.h"
#include "rom_tape_encoder.h"
#include "tap_image.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"
#include "wav_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace c64::tape64;
namespace fs = std::filesystem;

constexpr double kTargetSeconds = 600.0;
constexpr int kPrograms = 3;
constexpr double kPause = 2.0;
constexpr int kRounds = 3;

TapeProgram program(int p, std::size_t size) {
    TapeProgram program;
    program.name = c64Name("PROGRAM " + std::to_string(p + 1));
    program.start = 0x0801;
    program.type = 1;
    std::uint32_t x = 12345 + p;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        program.data.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    return program;
}

// Three programs in the ROM format.
Pulses romTapeOf(std::size_t programSize) {
    RomTapeEncoder encoder;
    for (int p = 0; p < kPrograms; ++p) {
        if (p > 0) {
            encoder.addPause(kPause);
        }
        encoder.addProgram(program(p, programSize));
    }
    return encoder.pulses();
}

// A loader of 2000 bytes in the ROM format, then Turbo Tape files of the
// given size (they hold about five times as much in the same time, so there
// are more of them: a program fits in 64 KB).
constexpr int kTurboPrograms = 6;

Pulses turboTapeOf(std::size_t programSize) {
    std::vector<TapeProgram> programs = {program(0, 2000)};
    for (int p = 1; p <= kTurboPrograms; ++p) {
        programs.push_back(program(p, programSize));
    }
    return mixedTape(programs, LeaderLengths{}, TurboOptions{}, kPause);
}

double seconds(const Pulses& p) {
    return static_cast<double>(totalCycles(p)) / c64::tap::kPalClock;
}

// Runs the tool in this process; gives the seconds taken and the last line.
double timed(const std::vector<std::string>& args, std::string& last) {
    const auto start = std::chrono::steady_clock::now();
    const ExitStatus status = run(args, [&last](std::string_view line) { last = line; });
    const auto end = std::chrono::steady_clock::now();
    if (status != ExitStatus::Done) {
        std::printf("tape64 failed: %s\n", last.c_str());
    }
    return std::chrono::duration<double>(end - start).count();
}

// Reads every sample of a WAV file and does nothing with them.
double readOnly(const fs::path& path) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    const WavHeaderResult header = readWavHeader(in, fs::file_size(path));
    WavSampleReader reader(in, *header.format);
    std::vector<std::int32_t> block(1 << 16);
    std::int64_t sum = 0;
    while (const std::size_t got = reader.read(block)) {
        sum += block[got - 1];
    }
    const auto end = std::chrono::steady_clock::now();
    if (sum == 42) {
        std::printf(" ");
    }
    return std::chrono::duration<double>(end - start).count();
}

// Impaired recordings: how many of their programs come out whole at the
// default settings.
void decodeRate(const fs::path& folder) {
    const std::vector<TapeProgram> programs = {
        c64::tape64::testing::testProgram("ONE", 0x0801, 1200, 1),
        c64::tape64::testing::testProgram("TWO", 0xC000, 200, 2),
        c64::tape64::testing::testProgram("THREE", 0x3000, 2000, 3)};
    const LeaderLengths leaders = {5000, 1500, 79, 78};
    const Pulses romPulses = c64::tape64::testing::encodeTape(programs, leaders, 1.0).pulses();
    // ONE in the ROM format, TWO and THREE as Turbo Tape files.
    const Pulses turboPulses = mixedTape(programs, leaders, TurboOptions{}, 1.0);
    const fs::path wav = folder / "bench_tape64_row.wav";
    const fs::path t64 = folder / "bench_tape64_row.t64";
    const auto& rows = c64::tape64::testing::impairments();
    std::size_t read = 0;
    std::size_t total = 0;
    std::size_t turboRead = 0;
    std::size_t turboTotal = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ChannelOptions o;
        o.seed = static_cast<std::uint32_t>(r + 1);
        rows[r].apply(o);
        c64::testing::writeFile(wav, channelWav(rows[r].turbo ? turboPulses : romPulses, o));
        std::string last;
        timed({"-i:" + wav.string(), "-y", "-ot:" + t64.string()}, last);
        const auto got = c64::tape64::testing::readT64(c64::testing::readFile(t64));
        std::size_t whole = 0;
        for (std::size_t p = 0; got && p < programs.size() && p < got->size(); ++p) {
            whole += (*got)[p] == c64::tape64::testing::imageOf(programs[p]) ? 1 : 0;
        }
        std::printf("  %-40s %zu of %zu programs\n", rows[r].label, whole, programs.size());
        read += whole;
        total += programs.size();
        turboRead += rows[r].turbo ? whole : 0;
        turboTotal += rows[r].turbo ? programs.size() : 0;
        std::error_code ignored;
        fs::remove(t64, ignored);
    }
    std::printf("Decode rate over %zu impaired recordings: %zu of %zu programs (%.0f %%)\n",
                rows.size(), read, total, 100.0 * static_cast<double>(read) / total);
    std::printf("  of them with Turbo Tape files: %zu of %zu programs (%.0f %%)\n", turboRead,
                turboTotal, turboTotal ? 100.0 * static_cast<double>(turboRead) / turboTotal : 0.0);
    std::error_code ignored;
    fs::remove(wav, ignored);
}

// Makes a 10-minute recording with `tapeOf`, then times reading, conversion
// and analysis of it.
void measure(const char* title, int programs, Pulses (*tapeOf)(std::size_t),
             const fs::path& folder) {
    const fs::path wav = folder / "bench_tape64.wav";
    const fs::path tap = folder / "bench_tape64.tap";
    const fs::path t64 = folder / "bench_tape64.t64";

    // Program size for a 10-minute tape: the time grows linearly with it.
    const double small = seconds(tapeOf(1000));
    const double large = seconds(tapeOf(11000));
    const auto size =
        static_cast<std::size_t>(1000 + (kTargetSeconds - small) / (large - small) * 10000);
    const Pulses pulses = tapeOf(size);
    ChannelOptions options;  // 44100 Hz, 16-bit, mono, a clean tape deck
    c64::testing::writeFile(wav, channelWav(pulses, options));
    const double megabytes = static_cast<double>(fs::file_size(wav)) / 1e6;
    std::printf("%s: %.1f s, %d programs of %zu bytes, %zu pulses, %.1f MB of WAV\n", title,
                seconds(pulses) + 1.0, programs, size, pulses.size(), megabytes);

    double convert = 1e9;
    double analyse = 1e9;
    double reading = 1e9;
    std::string convertLast;
    std::string analyseLast;
    for (int round = 0; round < kRounds; ++round) {
        reading = std::min(reading, readOnly(wav));
        convert = std::min(convert,
                           timed({"-i:" + wav.string(), "-y", "-or:" + tap.string()}, convertLast));
        analyse = std::min(analyse,
                           timed({"-i:" + wav.string(), "-y", "-ot:" + t64.string()}, analyseLast));
    }
    std::printf("  Reading the samples:   %.3f s, %.0f MB of WAV per second\n", reading,
                megabytes / reading);
    std::printf("  Conversion WAV -> TAP: %.3f s, %.0f MB of WAV per second (target 200)\n",
                convert, megabytes / convert);
    std::printf("  Conversion / reading:  %.2f (target at most 4)\n", convert / reading);
    std::printf("  Analysis and T64:      %.3f s, %.0f MB of WAV per second (target 200)\n",
                analyse, megabytes / analyse);
    std::printf("  Analysis / conversion: %.2f (target at most 2)\n", analyse / convert);
    std::printf("  Last lines: %s | %s\n", convertLast.c_str(), analyseLast.c_str());
    std::error_code ignored;
    fs::remove(wav, ignored);
    fs::remove(tap, ignored);
    fs::remove(t64, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    measure("ROM format", kPrograms, romTapeOf, folder);
    measure("Loader and Turbo Tape files", kTurboPrograms, turboTapeOf, folder);
    decodeRate(folder);
    return 0;
}
