// SPDX-License-Identifier: GPL-2.0-or-later
// tapegen: makes sample tapes. Puts programs (two built-in samples, or PRG
// files) on tape in the standard ROM format or as Turbo Tape files and writes
// a TAP version 1 image or a WAV recording of it, made through a model of a
// real tape deck and sound card whose faults can be dialled in.
#include "output_file.h"
#include "path_text.h"
#include "tap_image.h"
#include "tap_pulses.h"
#include "tape_channel.h"
#include "tape_samples.h"
#include "tapegen_usage.h"
#include "turbo_tape_encoder.h"
#ifdef _WIN32
#include "console_text.h"
#endif

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace c64::tape64;

// Writes one whole line and flushes it, so that a reader merging standard
// output and standard error gets the lines in the order they were written.
void writeLine(std::FILE* stream, const std::string& text) {
    // The newline is joined on first so that text and line end go out in a single write, with
    // nothing able to land between them.
    const std::string line = text + '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

// The report, on standard output.
void say(const std::string& text) {
    writeLine(stdout, text);
}

// An error, on standard error.
int fail(const std::string& message, int status) {
    writeLine(stderr, "Error: " + message);
    // Handing the status back lets a caller report and leave in one statement, as in `return
    // fail(..., 1)`.
    return status;
}

// The stream is the caller's choice: help that was asked for goes to standard output, help after a
// mistake to standard error.
void usage(std::FILE* stream) {
    for (std::string_view line : c64::doc::tapegen::kUsage) {
        writeLine(stream, std::string(line));
    }
}

// Status 2 marks a command line that can't be used; input and output files that fail give 1
// instead.
int usageError(const std::string& message) {
    fail(message, 2);
    usage(stderr);
    return 2;
}

// Accepts the text only if all of it is one number: "2.5" passes, while "2.5x", " 2" and "+2" give
// nothing, as does a value too large for a double. "nan" and "inf" do parse, so callers must test
// a range with comparisons that both fail, as the option checks in generate() do.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Compares the last four bytes without regard to ASCII case, so "Tape.WAV" matches. Bytes outside
// A to Z stay as they are, which leaves UTF-8 sequences intact.
bool endsWithWav(std::string_view path) {
    if (path.size() < 4) {
        return false;
    }
    std::string end(path.substr(path.size() - 4));
    for (char& c : end) {
        c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    }
    return end == ".wav";
}

// Works in stages: read all options, gather the programs, encode them into one pulse train, write
// the output, then report. Nothing is written until the options and every input program have been
// accepted. Returns the exit status: 0 for success, 1 for a file problem, 2 for a usage error.
int generate(const std::vector<std::string>& arguments) {
    std::optional<std::string> output;
    std::optional<std::string> truthOutput;
    // PRG files, each with whether it goes on tape as a Turbo Tape file.
    std::vector<std::pair<std::string, bool>> prgs;
    // Applied only after all programs are known, so -turbo may stand anywhere on the command line.
    bool allTurbo = false;
    TurboOptions turbo;
    bool overwrite = false;
    double pause = 2.0;
    ChannelOptions wav;
    for (const std::string& arg : arguments) {
        // Splits at the first colon only, so a value may hold more of them: "-o:C:\a.tap" gives
        // "-o" and "C:\a.tap". Without a colon the name is the whole argument and the value is
        // empty.
        const std::size_t colon = arg.find(':');
        const std::string name = arg.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : arg.substr(colon + 1);
        // Tried on every value, text or not; for a path it is normally empty, and only the numeric
        // options look at it.
        const std::optional<double> n = number(value);
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--version") {
            say("tapegen " C64PREP_VERSION);
            return 0;
        } else if (arg == "-y") {
            overwrite = true;
        } else if (arg == "-invert") {
            wav.inverted = true;
        } else if (name == "-o" && !value.empty()) {
            output = value;
        } else if (name == "-truth" && !value.empty()) {
            truthOutput = value;
        } else if (name == "-p" && !value.empty()) {
            // Both -p and -tp append to the same list, so the tape order is the command-line
            // order. Most other options simply keep the last value given.
            prgs.emplace_back(value, false);
        } else if (name == "-tp" && !value.empty()) {
            prgs.emplace_back(value, true);
        } else if (arg == "-turbo") {
            allTurbo = true;
        } else if (name == "-timing" && n && *n >= 1 && *n <= 3 && *n == std::floor(*n)) {
            // The range and whole-number tests come first, so the index after subtracting 1 is 0,
            // 1 or 2.
            turbo.timing = turbo::kTimings[static_cast<std::size_t>(*n) - 1];
        } else if (name == "-header" && (value == "192" || value == "193" || value == "22")) {
            turbo.header = value == "192"   ? TurboHeaderForm::Common
                           : value == "193" ? TurboHeaderForm::WithChecksum
                                            : TurboHeaderForm::Short;
        } else if (name == "-trailer" && n && *n >= 0 && *n <= 4096 && *n == std::floor(*n)) {
            turbo.trailerBits = static_cast<std::size_t>(*n);
        } else if (name == "-pause" && n && *n >= 0 && *n <= 60) {
            pause = *n;
        } else if (name == "-rate" && n && *n >= 4000 && *n <= 384000) {
            // A fraction is accepted and cut off: 44100.5 becomes 44100.
            wav.sampleRate = static_cast<std::uint32_t>(*n);
        } else if (name == "-bits" && n && (*n == 8 || *n == 16 || *n == 24 || *n == 32)) {
            wav.bitsPerSample = static_cast<int>(*n);
        } else if (name == "-speed" && n && *n >= 0.5 && *n <= 2.0) {
            wav.speed = *n;
        } else if (name == "-level" && n && *n >= -90 && *n <= 20) {
            wav.peakDbfs = *n;
        } else if (name == "-snr" && n && *n > 0 && *n <= 120) {
            wav.snrDb = *n;
        } else if (name == "-head" && n && *n >= 0 && *n <= 100000) {
            wav.headHz = *n;
        } else if (name == "-q" && n && *n >= 0.3 && *n <= 5) {
            wav.headQ = *n;
        } else if (name == "-ac" && n && *n >= 0 && *n <= 1000) {
            wav.couplingHz = *n;
        } else if (arg == "-steep") {
            wav.steepAntiAlias = true;
        } else if (name == "-wow" && n && *n >= 0 && *n <= 10) {
            // Given in percent and stored as a fraction: 0.5 becomes 0.005. Flutter and hum are
            // converted the same way.
            wav.wowDepth = *n / 100;
        } else if (name == "-flutter" && n && *n >= 0 && *n <= 10) {
            wav.flutterDepth = *n / 100;
        } else if (name == "-duty" && n && *n >= 0.3 && *n <= 0.7) {
            wav.duty = *n;
        } else if (name == "-jitter" && n && *n >= 0 && *n <= 100) {
            wav.jitterMicroseconds = *n;
        } else if (name == "-dropouts" && n && *n >= 0 && *n <= 10000) {
            wav.dropouts = static_cast<int>(*n);
        } else if (name == "-clicks" && n && *n >= 0 && *n <= 100000) {
            wav.clicks = static_cast<int>(*n);
        } else if (name == "-hum" && n && *n >= 0 && *n <= 100) {
            wav.hum = *n / 100;
        } else if (name == "-seed" && n && *n >= 0 && *n <= 4294967295.0) {
            // The upper limit is the largest 32-bit unsigned value, so the conversion can't
            // overflow.
            wav.seed = static_cast<std::uint32_t>(*n);
        } else {
            // Range checks are part of the conditions above, so a known option with a value out of
            // range, such as "-speed:3", also ends up here.
            return usageError("unknown option or bad value " + std::string("\"") + arg + "\"");
        }
    }
    // Checked after the loop so that -h and --version work without an output.
    if (!output) {
        return usageError("no output given (-o:path)");
    }

    std::vector<TapeProgram> programs;
    std::vector<bool> turboFlags;
    if (prgs.empty()) {
        programs = samplePrograms();
        // turboFlags runs parallel to programs, one entry for each; anything that adds a program
        // must add a flag too.
        turboFlags.assign(programs.size(), false);
    }
    for (const auto& [path, isTurbo] : prgs) {
        std::ifstream in(pathFromText(path), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // The tape name is the file name without folder or extension: "games/maze.prg" becomes
        // "maze".
        std::optional<TapeProgram> p =
            in.bad() ? std::nullopt : programFromPrg(bytes, pathText(pathFromText(path).stem()));
        if (!in.is_open() || !p) {
            return fail("cannot read \"" + path + "\" as a PRG file", 1);
        }
        programs.push_back(std::move(*p));
        turboFlags.push_back(isTurbo);
    }
    // With -turbo the first program is the loader in the ROM format, as on
    // real tapes, and the others follow as Turbo Tape files.
    for (std::size_t i = 1; allTurbo && i < programs.size(); ++i) {
        // Starting at 1 leaves the first program with the flag from its own option.
        turboFlags[i] = true;
    }

    RomTapeEncoder encoder;
    std::string names;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        // Pauses go only between programs: three programs get two.
        if (i > 0) {
            encoder.addPause(pause);
        }
        if (turboFlags[i]) {
            // Each Turbo Tape file gets its own encoder, and its pulses are appended to the main
            // one, which holds the whole tape in order.
            TurboTapeEncoder fast(turbo);
            fast.addProgram(programs[i]);
            encoder.addPulses(fast.pulses());
        } else {
            encoder.addProgram(programs[i]);
        }
        names += (i ? ", \"" : "\"") + nameAsAscii(programs[i].name) + "\"" +
                 (turboFlags[i] ? " (Turbo Tape)" : "");
    }
    const bool isWav = endsWithWav(*output);
    // Tested before any writing, so this mistake leaves no file behind.
    if (truthOutput && !isWav) {
        return usageError("-truth: goes with a WAV output");
    }
    // The channel settings shape only the WAV; a TAP image takes the encoder's pulses directly.
    const std::vector<std::uint8_t> file =
        isWav ? channelWav(encoder.pulses(), wav) : tapFile(version1Data(encoder.pulses()));
    const WriteResult written = writeFileSafely(pathFromText(*output), file, overwrite);
    if (written.outcome == WriteOutcome::Exists) {
        return fail("\"" + *output + "\" already exists; give -y to overwrite it", 1);
    }
    if (written.outcome == WriteOutcome::Failed) {
        return fail("cannot write \"" + *output + "\": " + written.message, 1);
    }
    if (truthOutput) {
        // The pulses as the recording holds them, before the head.
        const Pulses truth = recordedTapPulses(recordedPulses(encoder.pulses(), wav));
        // Written second, so if this fails the WAV is already on disk although the status is 1.
        const WriteResult t =
            writeFileSafely(pathFromText(*truthOutput), tapFile(version1Data(truth)), overwrite);
        if (t.outcome == WriteOutcome::Exists) {
            return fail("\"" + *truthOutput + "\" already exists; give -y to overwrite it", 1);
        }
        if (t.outcome == WriteOutcome::Failed) {
            return fail("cannot write \"" + *truthOutput + "\": " + t.message, 1);
        }
    }
    char detail[160];
    const double seconds = static_cast<double>(totalCycles(encoder.pulses())) / c64::tap::kPalClock;
    if (isWav) {
        // Playing faster shortens the programs but not the lead and trail: 10 s of pulses at speed
        // 2.0 take 5 s, plus both ends.
        std::snprintf(detail, sizeof detail, "WAV, %u Hz, %d-bit, %.1f s", wav.sampleRate,
                      wav.bitsPerSample, seconds / wav.speed + wav.leadSeconds + wav.trailSeconds);
    } else {
        std::snprintf(detail, sizeof detail, "TAP version 1, %.1f s", seconds);
    }
    say("Wrote \"" + *output + "\" (" + detail + "): " + names);
    if (truthOutput) {
        say("Wrote \"" + *truthOutput + "\" (TAP version 1, the recorded pulses)");
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
// The arguments as Windows gives them, wide, so that any file name arrives.
int wmain(int argc, wchar_t** argv) {
    // Named so that it lives until generate() has returned; a temporary would be gone before the
    // first line is printed.
    const Utf8Console console;
    return generate(utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
    // Skips the program name, and gives an empty list even when argc is 0.
    return generate(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
