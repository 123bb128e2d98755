// Measures tape64 on a generated 10-minute recording (44.1 kHz, 16-bit, mono,
// standard ROM format with full leaders): the WAV to TAP conversion in MB of
// WAV per second, and the analysis (with extraction to T64) against it.
// Usage: bench_tape64 [folder for the temporary files]
#include "cli.h"
#include "rom_tape_encoder.h"
#include "tap_image.h"
#include "wav_writer.h"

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

Pulses tapeOf(std::size_t programSize) {
    RomTapeEncoder encoder;
    for (int p = 0; p < kPrograms; ++p) {
        if (p > 0) {
            encoder.addPause(kPause);
        }
        TapeProgram program;
        program.name = c64Name("PROGRAM " + std::to_string(p + 1));
        program.start = 0x0801;
        program.type = 1;
        std::uint32_t x = 12345 + p;
        for (std::size_t i = 0; i < programSize; ++i) {
            x = x * 1103515245u + 12345u;
            program.data.push_back(static_cast<std::uint8_t>(x >> 16));
        }
        encoder.addProgram(program);
    }
    return encoder.pulses();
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

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path wav = folder / "bench_tape64.wav";
    const fs::path tap = folder / "bench_tape64.tap";
    const fs::path t64 = folder / "bench_tape64.t64";

    // Program size for a 10-minute tape: the time grows linearly with it.
    const double small = seconds(tapeOf(1000));
    const double large = seconds(tapeOf(11000));
    const auto size =
        static_cast<std::size_t>(1000 + (kTargetSeconds - small) / (large - small) * 10000);
    const Pulses pulses = tapeOf(size);
    WavRenderOptions options;  // 44100 Hz, 16-bit, mono
    options.leadSeconds = 0.5;
    options.trailSeconds = 0.5;
    options.noise = 2;
    {
        const std::vector<std::uint8_t> bytes = renderWav(pulses, options);
        std::ofstream out(wav, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const double megabytes = static_cast<double>(fs::file_size(wav)) / 1e6;
    std::printf("Recording: %.1f s, %d programs of %zu bytes, %zu pulses, %.1f MB of WAV\n",
                seconds(pulses) + 1.0, kPrograms, size, pulses.size(), megabytes);

    double convert = 1e9;
    double analyse = 1e9;
    std::string convertLast;
    std::string analyseLast;
    for (int round = 0; round < kRounds; ++round) {
        convert = std::min(convert,
                           timed({"-i:" + wav.string(), "-y", "-or:" + tap.string()}, convertLast));
        analyse = std::min(analyse,
                           timed({"-i:" + wav.string(), "-y", "-ot:" + t64.string()}, analyseLast));
    }
    std::printf("Conversion WAV -> TAP: %.3f s, %.0f MB of WAV per second (target 100)\n", convert,
                megabytes / convert);
    std::printf("Analysis and T64:      %.3f s, %.0f MB of WAV per second\n", analyse,
                megabytes / analyse);
    std::printf("Analysis / conversion: %.2f (target at most 2)\n", analyse / convert);
    std::printf("Last lines: %s | %s\n", convertLast.c_str(), analyseLast.c_str());
    std::error_code ignored;
    fs::remove(wav, ignored);
    fs::remove(tap, ignored);
    fs::remove(t64, ignored);
    return 0;
}
