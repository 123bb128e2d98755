// SPDX-License-Identifier: GPL-2.0-or-later
// How faithful tape64's WAV to TAP conversion is: each recording of the
// impairment table (tools/tape64/testing/impairments) converted at the
// default settings, its pulses lined up with the ones the recording holds
// (tape_channel's truth, before head, coupling, noise and sound card) by
// sequence alignment. Per row and pulse format (ROM, and Turbo Tape where the
// row has it): the share of pulses within 1 and 2 TAP units of the truth's
// own TAP value, the mean error of each pulse class in cycles against that
// value (the bias the conversion adds beyond the TAP's rounding, over the
// pulses within 64 cycles of it), the 99th percentile of the absolute error
// against the true length in cycles, and edges missed and invented per
// 10,000 pulses (a merge or a split counts once).
// Usage: bench_tape_fidelity [folder for the temporary files] [part of a row label]
#include "cli.h"
#include "impairments.h"
#include "pulse_alignment.h"
#include "tap_image.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace c64::tape64;
namespace fs = std::filesystem;

// Turbo Tape's pulses are all shorter than the ROM format's short one.
constexpr std::uint64_t kTurboBelow = 0x2C * 8;

void printRow(const char* label, const char* format, const testing::Fidelity& f) {
    std::string classes;
    for (const testing::ClassFigures& c : f.classes) {
        char part[40];
        std::snprintf(part, sizeof part, " %llu:%+.1f", static_cast<unsigned long long>(c.written),
                      c.meanError);
        classes += part;
    }
    std::printf("  %-38s %-5s %6.2f %6.2f %5.0f %6.1f %6.1f %s\n", label, format, 100 * f.withinOne,
                100 * f.withinTwo, f.p99, f.missedPer10k, f.inventedPer10k, classes.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string only = argc > 2 ? argv[2] : "";
    // The tapes bench_tape64 counts its decode rate over.
    const std::vector<TapeProgram> programs = {testing::testProgram("ONE", 0x0801, 1200, 1),
                                               testing::testProgram("TWO", 0xC000, 200, 2),
                                               testing::testProgram("THREE", 0x3000, 2000, 3)};
    const LeaderLengths leaders = {5000, 1500, 79, 78};
    const Pulses romPulses = testing::encodeTape(programs, leaders, 1.0).pulses();
    const Pulses turboPulses = mixedTape(programs, leaders, TurboOptions{}, 1.0);
    const fs::path wav = folder / "bench_tape_fidelity.wav";
    const fs::path tap = folder / "bench_tape_fidelity.tap";
    std::printf("  %-38s %-5s %6s %6s %5s %6s %6s %s\n", "recording", "", "+-1 %", "+-2 %", "p99",
                "miss", "inv", "mean error per class (cycles written: cycles)");
    for (std::size_t r = 0; r < testing::impairments().size(); ++r) {
        const testing::Impairment& row = testing::impairments()[r];
        if (!only.empty() && std::string(row.label).find(only) == std::string::npos) {
            continue;
        }
        ChannelOptions o;
        o.seed = static_cast<std::uint32_t>(r + 1);
        row.apply(o);
        const Pulses& pulses = row.turbo ? turboPulses : romPulses;
        c64::testing::writeFile(wav, channelWav(pulses, o));
        const std::vector<RecordedPulse> truth = recordedPulses(pulses, o);
        const std::vector<std::string> args = {"-i:" + wav.string(), "-y", "-or:" + tap.string()};
        std::string last;
        if (run(args, [&last](std::string_view line) { last = line; }) != ExitStatus::Done) {
            std::printf("  %-38s tape64 failed: %s\n", row.label, last.c_str());
            continue;
        }
        const std::vector<std::uint8_t> file = c64::testing::readFile(tap);
        const std::vector<std::uint8_t> data(
            file.begin() + static_cast<std::ptrdiff_t>(c64::tap::kHeaderSize), file.end());
        const Pulses converted = testing::wholeTapPulses(1, data, 0);
        printRow(row.label, "ROM", testing::measureFidelity(truth, converted, [](std::uint64_t w) {
                     return w >= kTurboBelow;
                 }));
        if (row.turbo) {
            printRow("", "Turbo", testing::measureFidelity(truth, converted, [](std::uint64_t w) {
                         return w < kTurboBelow;
                     }));
        }
    }
    std::error_code ignored;
    fs::remove(wav, ignored);
    fs::remove(tap, ignored);
    return 0;
}
