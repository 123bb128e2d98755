// SPDX-License-Identifier: GPL-2.0-or-later
// The false-ok sweep: recordings past the readable range (the conditions of
// tools/tape64/testing/harsh_recordings, each with several seeds), in the ROM
// format and as a ROM-format loader with Turbo Tape files, read by tape64 at
// its default settings and saved without -e. Each program generated counts
// once: read (saved, the right bytes), damaged (reported, not saved), not
// found, or saved with wrong bytes, the one outcome a preservation tool must
// never give. A saved program whose name matches none generated counts as
// saved with wrong bytes too.
// Usage: bench_false_ok [seeds per condition, default 5] [folder for the
// temporary files] [only the conditions whose label holds this text]
// [sample rate, default 44100: another rate puts the edges elsewhere]
// With BENCH_FALSE_OK_VERBOSE set, the file lines of recordings that gave
// wrong bytes are shown (set to "all": also of those with damaged files).
#include "cli.h"
#include "harsh_recordings.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "test_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace c64::tape64;
namespace fs = std::filesystem;

struct Counts {
    std::size_t read = 0;
    std::size_t damaged = 0;
    std::size_t notFound = 0;
    std::size_t wrong = 0;  // saved as good, the bytes wrong
    std::size_t extra = 0;  // saved as good under a name no program had
    std::size_t programs() const { return read + damaged + notFound + wrong; }
    std::size_t wrongSaved() const { return wrong + extra; }
    Counts& operator+=(const Counts& o) {
        read += o.read;
        damaged += o.damaged;
        notFound += o.notFound;
        wrong += o.wrong;
        extra += o.extra;
        return *this;
    }
};

// One recording: generated, written, read by tape64, compared.
Counts recording(bool turbo, const testing::HarshCondition& condition, std::uint32_t seed,
                 std::uint32_t tape, std::uint32_t rate, const fs::path& folder,
                 std::string& wrongNote) {
    const std::vector<TapeProgram> programs = testing::harshPrograms(turbo, tape);
    ChannelOptions o;
    o.seed = seed;
    o.sampleRate = rate;
    condition.apply(o);
    const fs::path wav = folder / "bench_false_ok.wav";
    const fs::path t64 = folder / "bench_false_ok.t64";
    c64::testing::writeFile(wav, channelWav(testing::harshTape(turbo, programs), o));
    std::error_code ignored;
    fs::remove(t64, ignored);
    std::vector<std::string> lines;
    const std::vector<std::string> args = {"-i:" + wav.string(), "-y", "-ot:" + t64.string()};
    run(args, [&lines](std::string_view line) { lines.emplace_back(line); });
    std::vector<ProgramImage> saved;
    if (fs::exists(t64)) {
        if (auto got = testing::readT64(c64::testing::readFile(t64))) {
            saved = std::move(*got);
        }
    }
    Counts c;
    std::vector<bool> matched(saved.size(), false);
    for (const TapeProgram& p : programs) {
        const ProgramImage want = testing::imageOf(p);
        const std::string name = nameAsAscii(p.name);
        bool found = false;
        for (std::size_t s = 0; s < saved.size() && !found; ++s) {
            if (!matched[s] && saved[s].name == want.name) {
                matched[s] = true;
                found = true;
                if (saved[s] == want) {
                    ++c.read;
                } else {
                    ++c.wrong;
                    wrongNote = name;
                }
            }
        }
        if (found) {
            continue;
        }
        bool reported = false;
        for (const std::string& l : lines) {
            reported = reported || l == "Not saved: \"" + name +
                                            "\" is damaged (give -e to save damaged files)";
        }
        ++(reported ? c.damaged : c.notFound);
    }
    for (std::size_t s = 0; s < saved.size(); ++s) {
        if (!matched[s]) {
            ++c.extra;
            wrongNote = "\"" + nameAsAscii(saved[s].name) + "\" (no such program)";
        }
    }
    const char* verbose = std::getenv("BENCH_FALSE_OK_VERBOSE");
    if (verbose && (c.wrong + c.extra > 0 || (std::string(verbose) == "all" && c.damaged > 0))) {
        std::printf("    %s, seed %u, tape %u:\n", condition.label, seed, tape);
        for (const std::string& l : lines) {
            if (l.rfind("File", 0) == 0 || l.rfind("Block", 0) == 0) {
                std::printf("      %s\n", l.c_str());
            }
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const std::string only = argc > 3 ? argv[3] : "";
    const auto rate =
        static_cast<std::uint32_t>(argc > 4 ? std::max(8000, std::atoi(argv[4])) : 44100);
    Counts all;
    std::uint32_t tape = 0;
    for (const bool turbo : {false, true}) {
        Counts format;
        std::printf("%s\n", turbo ? "ROM-format loader and Turbo Tape files:"
                                  : "ROM format (three programs a tape):");
        std::printf("  %-46s %6s %8s %10s %6s\n", "condition", "read", "damaged", "not found",
                    "WRONG");
        for (const testing::HarshCondition& condition : testing::harshConditions()) {
            if (std::string(condition.label).find(only) == std::string::npos) {
                tape += static_cast<std::uint32_t>(seeds);
                continue;
            }
            Counts row;
            std::string note;
            for (int s = 1; s <= seeds; ++s) {
                row += recording(turbo, condition, static_cast<std::uint32_t>(s), ++tape, rate,
                                 folder, note);
            }
            std::printf("  %-46s %6zu %8zu %10zu %6zu%s\n", condition.label, row.read, row.damaged,
                        row.notFound, row.wrongSaved(),
                        row.wrongSaved() ? ("  (" + note + ")").c_str() : "");
            std::fflush(stdout);
            format += row;
        }
        std::printf("  %-46s %6zu %8zu %10zu %6zu\n", "all", format.read, format.damaged,
                    format.notFound, format.wrongSaved());
        all += format;
    }
    std::printf(
        "False-ok sweep: %zu programs in %zu recordings: %zu read, %zu damaged, %zu not found, "
        "%zu saved with wrong bytes\n",
        all.programs(), static_cast<std::size_t>(tape), all.read, all.damaged, all.notFound,
        all.wrongSaved());
    std::error_code ignored;
    fs::remove(folder / "bench_false_ok.wav", ignored);
    fs::remove(folder / "bench_false_ok.t64", ignored);
    return 0;
}
