// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli.h"

#include "options.h"
#include "output_names.h"

#include "input_file.h"
#include "output_file.h"
#include "p00_writer.h"
#include "path_text.h"
#include "pulse_equaliser.h"
#include "report.h"
#include "rom_tape_decoder.h"
#include "t64_writer.h"
#include "tap_image.h"
#include "tap_pulses.h"
#include "tape_analysis.h"
#include "tape_facts.h"
#include "tape_json.h"
#include "tape_map_svg.h"
#include "wav_pulses.h"
#include "wav_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace c64::tape64 {

namespace {

namespace fs = std::filesystem;

// One limit serves two places: the lines that analyse() prints for unrecognised stretches, and the
// tapeFacts() call behind the map and the JSON.
constexpr std::size_t kMaxUnrecognisedLines = 20;
// Twelve bytes are enough for both signature checks in load(): a WAV file has "RIFF", a four-byte
// size and "WAVE" in that space.
constexpr std::size_t kSignatureProbe = 12;

// The usual Turbo Tape 0 bit, and the fewest samples it may span in a
// recording that is to be read.
constexpr double kTurboZeroCycles = 208;
constexpr double kTurboZeroMinSamples = 3;

// One decimal, rounded: 9.1875 gives "9.2 s". snprintf keeps within the buffer whatever the value.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The input, read: a TAP image's header, its data left in the file to be
// read in pieces, or a recording's pulses.
struct Input {
    // Tells which members count: when true, `tap` and `file` are set and `pulses` stays empty;
    // when false, it is the other way round.
    bool isTap = false;
    tap::Header tap;
    // Set for a TAP image only, and kept open after load(), since countTapData(), copyAsVersion1()
    // and readTapPulses() read the data from it later.
    std::unique_ptr<std::istream> file;
    Pulses pulses;
    // A recording's Turbo Tape files, decoded when its polarity was chosen.
    std::optional<TurboAnalysis> turbo;
    // The file ends before what its header (or its last record) promises.
    bool cutShort = false;
    // What the report's first lines say about it.
    InputFacts facts;
};

// The input, or why it could not be read.
struct LoadedInput {
    // Empty means that loading failed and `error` holds the reason; callers test this before they
    // touch anything else.
    std::optional<Input> input;
    std::string error;
};

// Reports go through this; it remembers nothing but the sinks.
class Run {
  public:
    // Only references are kept, so the options and both sinks must outlive the object.
    Run(const Options& options, const LineSink& out, const LineSink& err)
        : o_(options), out_(out), err_(err) {}

    // A TAP output name alone selects conversion. convert() never looks at the T64, P00, map or
    // JSON outputs; those belong to analyse().
    ExitStatus execute() { return o_.tapOutput ? convert() : analyse(); }

  private:
    // A line of the report (standard output).
    void line(std::string_view text) const { out_(text); }
    // Errors and warnings (standard error).
    ExitStatus fail(const std::string& message) const {
        // Returns the status as well as printing, so that a caller can leave with "return
        // fail(...)".
        err_("Error: " + message);
        return ExitStatus::Failed;
    }
    // A warning goes to the error sink but leaves the exit status alone. What makes an analysis
    // end as damaged is the damaged count or `cutShort`.
    void warn(const std::string& message) const { err_("Warning: " + message); }
    ExitStatus exists(const std::string& path) const {
        return fail(inQuotes(path) + " already exists; give -y to overwrite it");
    }

    // Shared by convertTap(), outcome() and analyse() for a TAP image whose data fail to read
    // after load() has succeeded.
    std::string readError() const { return "cannot read " + inQuotes(o_.input) + ": read error"; }

    LoadedInput load() const;
    ExitStatus convert();
    ExitStatus convertTap(Input& input);
    ExitStatus convertPulses(const Pulses& pulses);
    ExitStatus tooLong(std::uint64_t length) const;
    // Reports the outcome of writing the converted image.
    ExitStatus outcome(const std::string& target, const WriteResult& result, std::uint64_t length,
                       bool readFailed) const;
    // The pulses of a TAP image's data, read from the file.
    std::optional<CompactPulses> tapPulses(Input& input) const;
    ExitStatus analyse();
    // Writes the tape map and the JSON facts asked for.
    ExitStatus writeDescriptions(const TapeFacts& facts);
    ExitStatus writeText(const std::string& target, const std::string& text,
                         const std::string& what);
    // `damaged` runs parallel to `programs`: the same index means the same program, and both must
    // have the same length.
    ExitStatus writeT64(const std::vector<ProgramImage>& programs,
                        const std::vector<bool>& damaged);
    // Writes the P00 files; `saved` is raised to the number written.
    ExitStatus writeP00(const std::vector<ProgramImage>& programs, const std::vector<bool>& damaged,
                        const std::vector<std::size_t>& positions, std::size_t& saved);

    const Options& o_;
    const LineSink& out_;
    const LineSink& err_;
};

// Tells the format from the first bytes, then either parses a TAP header and leaves the data in
// the file, or reads a whole WAV recording into pulses. Report lines are printed as it goes, so a
// failure late in a recording comes after some of them.
LoadedInput Run::load() const {
    auto failed = [](std::string error) { return LoadedInput{std::nullopt, std::move(error)}; };
    InputFile file = openInputFile(pathFromText(o_.input));
    if (!file.stream) {
        return failed(file.error);
    }
    std::istream& in = *file.stream;
    const std::uint64_t size = file.size;
    // The probe is cut to what was really read, so a file shorter than twelve bytes gives a
    // shorter probe rather than one padded with zeros.
    std::vector<std::uint8_t> probe(kSignatureProbe, 0);
    in.read(reinterpret_cast<char*>(probe.data()), static_cast<std::streamsize>(probe.size()));
    probe.resize(static_cast<std::size_t>(in.gcount()));

    Input input;
    input.facts.path = o_.input;
    // A report line about the input, kept for the facts too.
    auto say = [&](const std::string& text) {
        // Each line is both printed and stored, so the descriptions written at the end of
        // analyse() can repeat the report's opening word for word.
        input.facts.lines.push_back(text);
        line(text);
    };
    if (hasTapSignature(probe)) {
        // Sized by the smaller of file and header, so a file that ends inside its header reaches
        // parseTapHeader(), which gets the real size too, and is not taken for a read error below.
        std::vector<std::uint8_t> header(
            static_cast<std::size_t>(std::min<std::uint64_t>(size, tap::kHeaderSize)));
        // A stream with its fail bit set ignores seekg(), so the state is cleared before going
        // back to the start to read the header whole.
        in.clear();
        in.seekg(0);
        in.read(reinterpret_cast<char*>(header.data()),
                static_cast<std::streamsize>(header.size()));
        // The buffer never exceeds the file's size, so fewer bytes here mean that the read itself
        // failed, not that the file is short.
        if (static_cast<std::size_t>(in.gcount()) != header.size()) {
            return failed("cannot read " + inQuotes(o_.input) + ": read error");
        }
        const TapHeaderResult tap = parseTapHeader(header, size);
        if (!tap.header) {
            return failed(inQuotes(o_.input) + ": " + tap.error);
        }
        say("Input " + inQuotes(o_.input) + ": TAP version " + std::to_string(tap.header->version) +
            ", " + std::to_string(tap.header->dataSize) + " bytes of pulse data");
        // Only a warning: convertTap() copies both bytes into the header it writes, so the marking
        // survives a conversion.
        if (tap.header->machine != 0 || tap.header->video != 0) {
            warn("the header marks another machine or video standard (bytes 13 and 14: " +
                 std::to_string(tap.header->machine) + ", " + std::to_string(tap.header->video) +
                 "); the pulses are kept as they are");
        }
        for (const std::string& w : tap.warnings) {
            warn(w);
        }
        // These options shape how edges are found in samples, and a TAP image has none. Giving
        // them is no error, so the report says that they had no effect.
        if (o_.invert || o_.sampleRate || o_.hysteresis != 0 || o_.speed != 1.0) {
            say("Note: -r, -s:, -f: and -t: apply to WAV recordings; this TAP image is read as it "
                "is");
        }
        input.isTap = true;
        input.facts.isTap = true;
        input.facts.tapVersion = tap.header->version;
        input.facts.dataBytes = tap.header->dataSize;
        input.tap = *tap.header;
        input.cutShort = isCutShort(*tap.header);
        // The stream changes owner here, because the pulse data are read only after load() has
        // returned.
        input.file = std::move(file.stream);
        return {std::move(input), {}};
    }
    if (!hasWavSignature(probe)) {
        return failed(inQuotes(o_.input) + " is neither a TAP image nor a WAV recording");
    }
    const WavHeaderResult header = readWavHeader(in, size);
    if (!header.format) {
        return failed(inQuotes(o_.input) + ": " + header.error);
    }
    const WavFormat& f = *header.format;
    // The -s: rate replaces the header's everywhere below, durations included: 441000 frames are
    // 10.0 s at 44100 Hz, but 9.2 s when read as 48000 Hz. The facts keep both rates.
    const std::uint32_t rate = o_.sampleRate.value_or(f.sampleRate);
    std::string description = "Input " + inQuotes(o_.input) + ": WAV, " +
                              std::to_string(f.bitsPerSample) + "-bit PCM, " +
                              std::to_string(f.channels) +
                              (f.channels == 1 ? " channel" : " channels (using the first)") +
                              ", " + std::to_string(f.sampleRate) + " Hz";
    if (rate != f.sampleRate) {
        description += ", read as " + std::to_string(rate) + " Hz";
    }
    say(description + ", " + secondsText(static_cast<double>(f.frames()) / rate));
    input.facts.bitsPerSample = f.bitsPerSample;
    input.facts.channels = f.channels;
    input.facts.sampleRate = f.sampleRate;
    input.facts.readRate = rate;
    input.facts.recordingSeconds = static_cast<double>(f.frames()) / rate;
    for (const std::string& w : header.warnings) {
        warn(w);
    }
    input.cutShort = header.cutShort;
    // With -r the inversion happens in the reader, so `recording.pulses` already holds the
    // rising-edge pulses and needs no swap later.
    EdgeOptions edges;
    edges.sampleRate = rate;
    edges.invert = o_.invert;
    edges.hysteresis = o_.hysteresis;
    edges.speed = o_.speed;
    WavSampleReader reader(in, f);
    RecordingPulses recording = readRecordingPulses(reader, edges);
    // One failed read of the samples gives up the whole recording; the pulses gathered before it
    // are not used.
    if (recording.readFailed) {
        return failed("cannot read " + inQuotes(o_.input) + ": read error in the samples");
    }
    // Without -r, the edge direction whose pulses read as more bytes of the
    // ROM format and Turbo Tape (falling ones when neither reads).
    bool rising = o_.invert;
    std::string choice = o_.invert ? "between rising edges (-r)" : "between falling edges";
    // Both directions are read and compared only without -r. With -r, `input.turbo` stays empty
    // and analyse() has the Turbo Tape part decoded then.
    if (!o_.invert) {
        TapeReading fallingReading = readTapeBytes(recording.pulses);
        TapeReading otherReading = readTapeBytes(recording.otherPulses);
        const std::size_t falling = fallingReading.bytes;
        const std::size_t other = otherReading.bytes;
        // Strictly greater, so a tie keeps the falling edges: 1200 bytes against 1200 leaves
        // `rising` false, 1201 for the other direction makes it true.
        rising = other > falling;
        if (rising) {
            // After this, `recording.pulses` is the chosen direction whichever won, and the code
            // below need not ask.
            std::swap(recording.pulses, recording.otherPulses);
        }
        // Must come from the same direction as the pulses kept above, since analyseMixedTape()
        // later takes the two together.
        input.turbo = std::move(rising ? otherReading.turbo : fallingReading.turbo);
        input.facts.edgesChosen = true;
        input.facts.bytesChosen = std::max(falling, other);
        input.facts.bytesOther = std::min(falling, other);
        choice = std::string(rising ? "between rising edges" : "between falling edges") +
                 ", chosen automatically (" + std::to_string(std::max(falling, other)) +
                 " bytes read that way, " + std::to_string(std::min(falling, other)) +
                 " the other)";
    }
    char settings[200];
    // The step count's temporary string lives until the end of this whole statement, which is why
    // c_str() on it may be passed here. It could not be stored in a pointer first and used
    // afterwards.
    std::snprintf(settings, sizeof settings, "Pulses: %zu, %s; smallest swing %s, speed %.2f",
                  recording.pulses.size(), choice.c_str(),
                  o_.hysteresis ? (std::to_string(o_.hysteresis) + " steps").c_str() : "automatic",
                  o_.speed);
    say(settings);
    input.facts.risingEdges = rising;
    input.facts.smallestSwing = o_.hysteresis;
    input.facts.speed = o_.speed;
    input.facts.peakDbfs = peakDbfs(recording.peak);
    char level[80];
    std::snprintf(level, sizeof level, "Level: peak at %.1f dBFS%s", peakDbfs(recording.peak),
                  recording.peak >= 32512 ? ", at full scale: it may clip" : "");
    say(level);
    // A Turbo Tape 0 bit (about 208 cycles) needs a few samples to be told
    // from a 1; below that the rate cannot hold the format.
    const double zeroSamples = kTurboZeroCycles * rate / tap::kPalClock;
    // At 11025 Hz a 0 bit spans 208 * 11025 / 985248, about 2.3 samples, and the note appears; at
    // 44100 Hz it is about 9.3 and nothing is said. The recording is read in either case.
    if (zeroSamples < kTurboZeroMinSamples) {
        char low[120];
        std::snprintf(low, sizeof low,
                      "Sample rate %u Hz: too low for Turbo Tape (a 0 bit is %.1f samples)", rate,
                      zeroSamples);
        say(low);
    }
    // The edges of the direction chosen, without a resonant head's ringing.
    equalisePulses(recording.pulses);
    input.pulses = std::move(recording.pulses);
    return {std::move(input), {}};
}

// An existing target is refused before the input is loaded, so no long read is spent on a
// conversion that may not be written. The write is given the same -y setting and can still report
// the file as existing.
ExitStatus Run::convert() {
    const std::string target = tap::tapOutputName(*o_.tapOutput);
    if (!o_.overwrite && pathExists(pathFromText(target))) {
        return exists(target);
    }
    LoadedInput loaded = load();
    if (!loaded.input) {
        return fail(loaded.error);
    }
    // Points into `loaded`, which therefore has to stay alive until the conversion has returned.
    Input* const input = &*loaded.input;
    return input->isTap ? convertTap(*input) : convertPulses(input->pulses);
}

ExitStatus Run::convertTap(Input& input) {
    // Counted first: a short version 0 image with long zero bytes can stand
    // for more data than a TAP image holds. The data then go from the input
    // to the output in pieces.
    const tap::Header& header = input.tap;
    // The counting and the copying must use this same value, or the length put in the header would
    // not match the data that follow it.
    const std::uint64_t zero = zeroByteCycles(o_.zeroMilliseconds);
    // A first pass over the data that only counts. The output header comes before the data and
    // holds their length, so it must be known before a byte is written.
    const std::optional<TapDataCount> count = countTapData(*input.file, header, zero);
    if (!count) {
        return fail(readError());
    }
    const std::uint64_t length = count->version1Length;
    // Checked in 64 bits, before the length is narrowed to 32 for the header below.
    if (length > kMaxVersion1Length) {
        return tooLong(length);
    }
    if (header.version == 0) {
        line("Version 0 to 1: " + std::to_string(count->zeroBytes) +
             (count->zeroBytes == 1 ? " zero byte becomes a pause of "
                                    : " zero bytes become pauses of ") +
             std::to_string(o_.zeroMilliseconds) + " ms (" + std::to_string(zero) + " cycles)");
    } else if (count->cutOff > 0) {
        warn("the data end inside a long-pulse record; its " + std::to_string(count->cutOff) +
             " bytes are left out");
    }
    const std::string target = tap::tapOutputName(*o_.tapOutput);
    // Which side stopped the copy: the output's reason is in `written`.
    bool readFailed = false;
    // The callback supplies the file's content in order, header first. It returns false to stop,
    // on a failed write as well as on a failed read.
    const WriteResult written = writeFileInPieces(
        pathFromText(target),
        [&](const PieceWriter& write) {
            if (!write(tap::header(static_cast<std::uint32_t>(length), 1, header.machine,
                                   header.video))) {
                return false;
            }
            const TapCopy copy = copyAsVersion1(*input.file, header, zero, length, write);
            // Noted before returning, because false alone does not say which side failed;
            // outcome() uses it to choose between the read and the write message.
            readFailed = copy == TapCopy::ReadFailed;
            return copy == TapCopy::Copied;
        },
        o_.overwrite);
    return outcome(target, written, length, readFailed);
}

// The length is worked out from the pulses before any data are built, so a recording too long for
// a TAP image is refused without allocating its bytes.
ExitStatus Run::convertPulses(const Pulses& pulses) {
    const std::uint64_t length = version1Length(pulses);
    if (length > kMaxVersion1Length) {
        return tooLong(length);
    }
    const std::vector<std::uint8_t> data = version1Data(pulses);
    const std::string target = tap::tapOutputName(*o_.tapOutput);
    return outcome(target, writeFileSafely(pathFromText(target), tapFile(data), o_.overwrite),
                   data.size(), false);
}

ExitStatus Run::tooLong(std::uint64_t length) const {
    return fail("the pulse data would take " + std::to_string(length) + " bytes, more than the " +
                std::to_string(kMaxVersion1Length) + " a TAP image can hold; nothing written");
}

// Turns the result of either conversion into a message and a status. `readFailed` matters only
// when the write is reported as failed; convertPulses() passes false, as its input is already in
// memory.
ExitStatus Run::outcome(const std::string& target, const WriteResult& result, std::uint64_t length,
                        bool readFailed) const {
    if (result.outcome == WriteOutcome::Exists) {
        return exists(target);
    }
    if (result.outcome == WriteOutcome::Failed) {
        return fail(readFailed ? readError()
                               : "cannot write " + inQuotes(target) + ": " + result.message);
    }
    line("Wrote " + inQuotes(target) + ": TAP version 1, " + std::to_string(length) +
         " bytes of pulse data");
    return ExitStatus::Done;
}

// Reads all pulses of the image in one go. An empty result means a read error, whereas data that
// end inside a record still give their pulses.
std::optional<CompactPulses> Run::tapPulses(Input& input) const {
    std::optional<TapPulseRead> read =
        readTapPulses(*input.file, input.tap, zeroByteCycles(o_.zeroMilliseconds));
    if (!read) {
        return std::nullopt;
    }
    // Adds to what load() found in the header and never clears it: either cause is enough for a
    // damaged status at the end.
    input.cutShort = input.cutShort || read->cutOff > 0;
    return std::move(read->pulses);
}

// Works in a fixed order: refuse bad targets, load, analyse, report each entry, save programs,
// write the descriptions, then print the summary. The descriptions come after the saving because
// they contain the number of programs saved.
ExitStatus Run::analyse() {
    std::optional<P00Target> p00;
    for (const std::optional<std::string>* output :
         {&o_.t64Output, &o_.mapOutput, &o_.jsonOutput}) {
        // `output` points to an optional: one star asks whether that output was requested, two
        // give its name.
        if (*output && !o_.overwrite && pathExists(pathFromText(**output))) {
            return exists(**output);
        }
    }
    // Only the folder can be checked this early. The file names depend on the programs found, so
    // writeP00() looks for existing files itself.
    if (o_.p00Output) {
        p00 = splitP00Target(*o_.p00Output);
        std::error_code code;
        // The overload with an error code returns false where the other would throw, so a folder
        // that cannot be examined ends in the message below.
        if (!fs::is_directory(pathFromText(p00->folder), code)) {
            return fail("the P00 folder " + inQuotes(p00->folder) + " does not exist");
        }
    }
    LoadedInput loaded = load();
    if (!loaded.input) {
        return fail(loaded.error);
    }
    Input* const input = &*loaded.input;
    MixedAnalysis mixed;
    // The facts for the tape map and the JSON output, taken while the pulses
    // are at hand.
    std::optional<TapeFacts> facts;
    const bool describe = o_.mapOutput || o_.jsonOutput;
    if (input->isTap) {
        // Local to this branch, so the pulses are freed before the report is built; the facts that
        // need them must be taken inside it.
        const std::optional<CompactPulses> pulses = tapPulses(*input);
        if (!pulses) {
            return fail(readError());
        }
        mixed = analyseMixedTape(*pulses);
        if (describe) {
            facts = tapeFacts(*pulses, mixed, kMaxUnrecognisedLines);
        }
    } else {
        // Reuses the Turbo Tape files decoded while the polarity was chosen, and moves them out,
        // so `input->turbo` must not be read after this.
        mixed = input->turbo ? analyseMixedTape(input->pulses, std::move(*input->turbo))
                             : analyseMixedTape(input->pulses);
        if (describe) {
            facts = tapeFacts(input->pulses, mixed, kMaxUnrecognisedLines);
        }
    }
    const TapeAnalysis& analysis = mixed.rom;
    line("Tape length: " + tapeTime(static_cast<double>(analysis.totalCycles) / tap::kPalClock));
    for (const std::string& l : histogramLines(analysis.histogram)) {
        line(l);
    }
    line(classesLine(analysis.classes, mixed.turboPulses));

    // This vector, `damagedFlags` and `positions` grow together in offer(), one element each per
    // program; the writers rely on equal indices.
    std::vector<ProgramImage> programs;
    std::vector<bool> damagedFlags;
    std::vector<std::size_t> positions;
    std::vector<std::string> skipped;
    // Counts files of both formats in tape order. The value at the time of an entry is also its
    // number in the report and its position for the P00 names.
    std::size_t files = 0;
    // Files of any format that did not read cleanly: the summary's count, and
    // what makes a finished analysis end with ExitStatus::Damaged.
    std::size_t damaged = 0;
    std::size_t unrecognisedShown = 0;
    std::size_t unrecognisedMore = 0;
    std::uint64_t unrecognisedPulses = 0;
    // A program found, saved when it checked or with -e.
    auto offer = [&](const C64Name& name, bool ok, std::uint16_t load,
                     const std::vector<std::uint8_t>& data) {
        // Without -e a damaged program is only noted as skipped, and the note is printed later, if
        // a T64 or P00 output was asked for.
        if (!ok && !o_.saveDamaged) {
            skipped.push_back(inQuotes(nameAsAscii(name)) +
                              " is damaged (give -e to save damaged files)");
            return;
        }
        // Reached only with -e: there is nothing to write for a program of which no byte was read.
        // An empty program that checked is still kept.
        if (!ok && data.empty()) {
            skipped.push_back(inQuotes(nameAsAscii(name)) + ": no data were read");
            return;
        }
        ProgramImage image;
        image.name = name;
        image.load = load;
        image.data = data;
        // A program cannot reach past the end of memory.
        image.data.resize(std::min<std::size_t>(image.data.size(), 0x10000u - image.load));
        programs.push_back(std::move(image));
        damagedFlags.push_back(!ok);
        // The caller has already counted this file, so positions start at 1.
        positions.push_back(files);
    };
    // Each found entry names a list and an index in it: `turbo` selects the Turbo Tape files,
    // otherwise the index is into the ROM entries.
    for (const FoundEntry& found : mixed.entries) {
        if (found.turbo) {
            const TurboFile& t = mixed.turbo.files[found.index];
            files += t.hasHeader ? 1 : 0;
            line(turboEntryLine(t, files));
            // Data without a header get their line in the report, but are not counted as a file,
            // cannot raise the damaged count and are not offered for saving.
            if (t.hasHeader) {
                damaged += t.ok() ? 0 : 1;
                offer(t.name, t.ok(), t.loadAddress(), t.data);
            }
            continue;
        }
        const TapeEntry& e = analysis.entries[found.index];
        if (e.kind == EntryKind::Unrecognised) {
            // The first 20 stretches get a line each and later ones are only summed: with 25 of
            // them, 20 are printed and the line after the loop speaks of 5 more.
            if (unrecognisedShown == kMaxUnrecognisedLines) {
                ++unrecognisedMore;
                unrecognisedPulses += e.pulseCount;
                continue;
            }
            ++unrecognisedShown;
        }
        // Counted before the line is printed, so that a file's line carries its own number and not
        // the one before.
        files += e.isFile() ? 1 : 0;
        line(entryLine(e, files));
        if (!e.isFile()) {
            continue;
        }
        const bool ok = e.fileOk();
        damaged += ok ? 0 : 1;
        // Other kinds of file count towards the totals and can be damaged, but only programs are
        // offered to the T64 and P00 writers.
        if (e.kind == EntryKind::Program) {
            offer(e.name, ok, e.loadAddress(), e.data.payload);
        }
    }
    if (unrecognisedMore > 0) {
        line("... and " + std::to_string(unrecognisedMore) +
             " more stretches of unrecognised pulses (" + std::to_string(unrecognisedPulses) +
             " pulses)");
    }

    ExitStatus status = ExitStatus::Done;
    std::size_t saved = 0;
    if (o_.t64Output || p00) {
        for (const std::string& name : skipped) {
            line("Not saved: " + name);
        }
        // `files` tells the two cases apart: zero means that nothing was found; otherwise there
        // were files, but none was a program that could be kept.
        if (programs.empty()) {
            status = fail(files == 0 ? "no programs found; nothing written"
                                     : "no program to save; nothing written");
        } else {
            if (o_.t64Output) {
                status = writeT64(programs, damagedFlags);
                saved = status == ExitStatus::Done ? programs.size() : 0;
            }
            // Runs only if the T64 image, when asked for, was written. Both outputs hold the same
            // programs, so `saved` is not added up: five programs in both give 5, not 10.
            if (p00 && status == ExitStatus::Done) {
                status = writeP00(programs, damagedFlags, positions, saved);
            }
        }
    }
    const SummaryFacts summary{files, saved, damaged};
    // A failed save leaves the map and the JSON unwritten. `facts` is empty when neither was
    // requested.
    if (facts && status == ExitStatus::Done) {
        facts->input = input->facts;
        // Copied this late because tapPulses() may have raised it after load() filled in the other
        // facts.
        facts->input.cutShort = input->cutShort;
        facts->summary = summary;
        facts->summaryLine = summaryLine(summary);
        status = writeDescriptions(*facts);
    }
    line(summaryLine(summary));
    // Damage changes the status only when all else went well; a failure to save or describe is
    // returned as it is.
    return status == ExitStatus::Done && (damaged > 0 || input->cutShort) ? ExitStatus::Damaged
                                                                          : status;
}

// The map comes first, and a failure there stops before the JSON; a map already written stays when
// the JSON then fails.
ExitStatus Run::writeDescriptions(const TapeFacts& facts) {
    if (o_.mapOutput) {
        const ExitStatus s = writeText(*o_.mapOutput, tapeMapSvg(facts), "the tape map (SVG)");
        if (s != ExitStatus::Done) {
            return s;
        }
    }
    if (o_.jsonOutput) {
        return writeText(*o_.jsonOutput, tapeFactsJson(facts), "the analysis as JSON");
    }
    return ExitStatus::Done;
}

ExitStatus Run::writeText(const std::string& target, const std::string& text,
                          const std::string& what) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const WriteResult written = writeFileSafely(pathFromText(target), bytes, o_.overwrite);
    if (written.outcome == WriteOutcome::Exists) {
        return exists(target);
    }
    if (written.outcome == WriteOutcome::Failed) {
        return fail("cannot write " + inQuotes(target) + ": " + written.message);
    }
    line("Wrote " + inQuotes(target) + ": " + what);
    return ExitStatus::Done;
}

ExitStatus Run::writeT64(const std::vector<ProgramImage>& programs,
                         const std::vector<bool>& damaged) {
    const std::string& target = *o_.t64Output;
    // Asked before the image is built, so a list of programs that is refused leaves no file
    // behind.
    if (const std::optional<std::string> refusal = t64Refusal(programs)) {
        return fail(*refusal + "; nothing written");
    }
    // The file name without folder and extension goes into the image: "out/games.t64" gives
    // "games".
    const std::vector<std::uint8_t> image =
        t64Image(programs, pathText(pathFromText(target).stem()));
    const WriteResult written = writeFileSafely(pathFromText(target), image, o_.overwrite);
    if (written.outcome == WriteOutcome::Exists) {
        return exists(target);
    }
    if (written.outcome == WriteOutcome::Failed) {
        return fail("cannot write " + inQuotes(target) + ": " + written.message);
    }
    // Names the damaged programs, separated by commas. It can be non-empty only with -e, as
    // offer() drops them otherwise.
    std::string marks;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (damaged[i]) {
            marks += (marks.empty() ? "" : ", ") + inQuotes(nameAsAscii(programs[i].name));
        }
    }
    line("Wrote " + inQuotes(target) + ": " + std::to_string(programs.size()) +
         (programs.size() == 1 ? " program" : " programs") +
         (marks.empty() ? "" : "; damaged, saved with -e: " + marks));
    return ExitStatus::Done;
}

// Works in three passes: name all files, look for existing ones, then write. A name that runs out
// or a file in the way is thus found before anything is written.
ExitStatus Run::writeP00(const std::vector<ProgramImage>& programs,
                         const std::vector<bool>& damaged,
                         const std::vector<std::size_t>& positions, std::size_t& saved) {
    const P00Target target = splitP00Target(*o_.p00Output);
    // One namer serves the whole loop, since the name it gives can depend on those it gave before;
    // a new one per program would lose that.
    P00Namer namer(target.prefix, o_.numbered);
    std::vector<fs::path> paths;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::optional<std::string> name = namer.next(programs[i].name, positions[i]);
        if (!name) {
            return fail("more than " + std::to_string(kLastP00Extension + 1) +
                        " programs are named " + inQuotes(nameAsAscii(programs[i].name)) +
                        " (the P00 extensions end at \".p" + std::to_string(kLastP00Extension) +
                        "\"); give -n to number the files; no P00 file written");
        }
        paths.push_back(pathFromText(target.folder) / pathFromText(*name));
    }
    if (!o_.overwrite) {
        std::vector<std::string> existing;
        for (const fs::path& p : paths) {
            if (pathExists(p)) {
                existing.push_back(pathText(p));
            }
        }
        if (!existing.empty()) {
            // With three files in the way the message names the first and adds "and 2 more files
            // already exist"; with one, `more` is 0 and only that file is named.
            const std::size_t more = existing.size() - 1;
            return fail(inQuotes(existing.front()) +
                        (more == 0
                             ? " already exists"
                             : " and " + std::to_string(more) +
                                   (more == 1 ? " more file" : " more files") + " already exist") +
                        "; give -y to overwrite; no P00 file written");
        }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string path = pathText(paths[i]);
        // Still passes the -y setting, so a file that appeared since the check above is reported
        // as existing. Files written earlier in this loop stay.
        const WriteResult written = writeFileSafely(paths[i], p00Image(programs[i]), o_.overwrite);
        if (written.outcome == WriteOutcome::Exists) {
            return exists(path);
        }
        if (written.outcome == WriteOutcome::Failed) {
            return fail("cannot write " + inQuotes(path) + ": " + written.message);
        }
        line("Wrote " + inQuotes(path) + (damaged[i] ? " (damaged, saved with -e)" : ""));
        // Updated after each file, so the summary is right when a later write fails: failing on
        // the third leaves 2. The maximum keeps a higher count from the T64 image.
        saved = std::max(saved, i + 1);
    }
    return ExitStatus::Done;
}

}  // namespace

// The outermost level: standard exceptions from parsing, reading or writing end here as an error
// line and ExitStatus::Failed, and do not reach the caller.
ExitStatus run(std::span<const std::string> arguments, const LineSink& out, const LineSink& err) {
    try {
        const ParsedArguments parsed = parseArguments(arguments);
        // After a mistake in the arguments the usage text goes to the error sink; when asked for
        // with the help option, it goes to the output.
        if (!parsed.options) {
            err("Error: " + parsed.error);
            for (const std::string& l : usageLines()) {
                err(l);
            }
            return ExitStatus::Usage;
        }
        if (parsed.options->help) {
            for (const std::string& l : usageLines()) {
                out(l);
            }
            return ExitStatus::Done;
        }
        if (parsed.options->version) {
            out(versionLine());
            return ExitStatus::Done;
        }
        // `parsed` owns the options that the runner refers to, and lives until execute() has
        // returned.
        Run runner(*parsed.options, out, err);
        return runner.execute();
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, from which std::bad_alloc
        // derives; the other way round it would never be reached.
        err("Error: not enough memory");
    } catch (const std::exception& e) {
        err(std::string("Error: ") + e.what());
    }
    return ExitStatus::Failed;
}

// Sends report, warnings and errors to a single sink, in the order in which they arise.
ExitStatus run(std::span<const std::string> arguments, const LineSink& out) {
    return run(arguments, out, out);
}

}  // namespace c64::tape64
