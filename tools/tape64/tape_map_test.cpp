// SPDX-License-Identifier: GPL-2.0-or-later
// The tape map (SVG) and the JSON facts against the text report of the same
// run, for tapes of each kind: ROM files only, a loader with Turbo Tape
// files, damaged and cut-short files, worn recordings.
#include "cli_run.h"
#include "json_reader.h"
#include "report.h"
#include "rom_tape_decoder.h"
#include "rom_tape_format.h"
#include "tape_channel.h"
#include "tape_files.h"
#include "tape_json.h"
#include "tape_samples.h"
#include "test_files.h"
#include "turbo_tape_encoder.h"
#include "xml_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace c64::tape64 {
namespace {

namespace fs = std::filesystem;
using c64::testing::readFile;
using c64::testing::TempDir;
using c64::testing::writeFile;
using testing::JsonValue;
using testing::Outcome;
using testing::readJson;
using testing::readXml;
using testing::runTool;
using testing::testProgram;
using testing::XmlElement;
using Bytes = std::vector<std::uint8_t>;

std::string textOf(const fs::path& path) {
    const Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) {
        s += l + "\n";
    }
    return s;
}

// The report's lines about things on the tape, in order.
bool isEntryLine(const std::string& line) {
    static const std::regex entry(
        "^(File [0-9]+ at |Unrecognised pulses at |Turbo Tape data block without a header at |"
        "Block of |Header of unknown type |End-of-tape marker at ).*");
    return std::regex_match(line, entry);
}

std::vector<std::string> entryLines(const Outcome& o) {
    std::vector<std::string> lines;
    for (const std::string& l : o.lines) {
        if (isEntryLine(l)) {
            lines.push_back(l);
        }
    }
    return lines;
}

// The time a report line gives ("at 0:12.3").
std::string lineTime(const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, std::regex(" at ([0-9]+:[0-9][0-9]\\.[0-9])")) ? m[1].str()
                                                                                     : "";
}

// What a report line says of its file: damaged (or cut short) or not.
std::string lineState(const std::string& line) {
    if (line.starts_with("Unrecognised pulses")) {
        return "unrecognised";
    }
    return line.find("DAMAGED") != std::string::npos || line.find("CUT SHORT") != std::string::npos
               ? "damaged"
               : "ok";
}

// The copy states a ROM line gives for `block` ("header copies ok, damaged"),
// as the facts name them; a missing copy is left out.
std::vector<std::string> lineCopies(const std::string& line, const std::string& block) {
    std::smatch m;
    const std::regex words(block +
                           " copies (ok|damaged|cut short|missing), "
                           "(ok|damaged|cut short|missing)");
    std::vector<std::string> states;
    if (std::regex_search(line, m, words)) {
        for (int i = 1; i <= 2; ++i) {
            const std::string w = m[i].str();
            if (w != "missing") {
                states.push_back(w == "cut short" ? "cut-short" : w);
            }
        }
    }
    return states;
}

double number(const XmlElement& e, const char* key) {
    return std::stod(e.attribute(key).value_or("nan"));
}

// Reads the map back and compares each thing drawn with the report's line.
void expectMapMatchesReport(const std::string& svg, const Outcome& o) {
    const auto doc = readXml(svg);
    ASSERT_TRUE(doc.root) << doc.error;
    ASSERT_EQ("svg", doc.root->name);
    const double length = number(*doc.root, "data-seconds");
    const std::vector<std::string> report = entryLines(o);
    std::vector<const XmlElement*> items;
    std::size_t pauses = 0;
    for (const XmlElement* e : doc.root->descendants()) {
        const std::string kind = e->attribute("data-kind").value_or("");
        pauses += kind == "pause";
        if (e->name == "g" && e->attribute("data-start") && !kind.empty()) {
            items.push_back(e);
        }
    }
    std::vector<std::string> drawnLines;
    double previous = 0;
    for (const XmlElement* item : items) {
        const double start = number(*item, "data-start");
        const double end = number(*item, "data-end");
        EXPECT_LE(previous, start);
        EXPECT_LE(start, end);
        EXPECT_LE(end, length + 1e-6);
        previous = start;
        const std::optional<std::string> line = item->attribute("data-report");
        if (!line) {
            EXPECT_EQ("unrecognised", item->attribute("data-kind").value_or(""));
            continue;
        }
        drawnLines.push_back(*line);
        SCOPED_TRACE(*line);
        EXPECT_EQ(lineTime(*line), item->attribute("data-at"));
        EXPECT_EQ(lineTime(*line), tapeTime(start));
        EXPECT_EQ(lineState(*line), item->attribute("data-state"));
        std::smatch m;
        if (std::regex_search(*line, m, std::regex("^File ([0-9]+) at "))) {
            EXPECT_EQ(m[1].str(), item->attribute("data-file"));
        }
        // Each block copy: inside the thing, its leader first, in the state
        // the line gives.
        std::vector<std::string> headers;
        std::vector<std::string> data;
        for (const XmlElement* c : item->descendants()) {
            if (!c->attribute("data-block")) {
                continue;
            }
            const double from = number(*c, "data-start");
            const double block = number(*c, "data-block-start");
            const double to = number(*c, "data-end");
            EXPECT_LE(start - 1e-6, from);
            EXPECT_LE(from, block);
            EXPECT_LT(block, to);
            EXPECT_LE(to, end + 1e-6);
            (c->attribute("data-block") == "header" ? headers : data)
                .push_back(c->attribute("data-state").value_or(""));
        }
        if (line->starts_with("File ") && line->find("Turbo Tape") == std::string::npos) {
            EXPECT_EQ(lineCopies(*line, "header"), headers);
            if (line->find("; data copies ") != std::string::npos) {
                EXPECT_EQ(lineCopies(*line, "data"), data);
            }
        }
    }
    EXPECT_EQ(report, drawnLines);
}

// The report's lines from `first` (a prefix) up to the next line starting
// with `next`.
std::vector<std::string> linesBetween(const Outcome& o, const std::string& first,
                                      const std::string& next) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : o.lines) {
        if (l.starts_with(next) && in) {
            break;
        }
        in = in || l.starts_with(first);
        if (in) {
            out.push_back(l);
        }
    }
    return out;
}

std::vector<std::string> strings(const JsonValue& array) {
    std::vector<std::string> out;
    for (const JsonValue& v : array.array) {
        out.push_back(v.string);
    }
    return out;
}

std::string hex4(double value) {
    return hexAddress(static_cast<unsigned>(value));
}

// The bytes a report line counts as `words` ("2 bytes from the other copy"),
// over all its blocks.
int countedBytes(const std::string& line, const std::string& words) {
    const std::regex count("([0-9]+) bytes? " + words);
    int total = 0;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), count);
         it != std::sregex_iterator(); ++it) {
        total += std::stoi((*it)[1].str());
    }
    return total;
}

// Reads the JSON back and finds each fact of the report in it.
void expectJsonMatchesReport(const std::string& json, const Outcome& o) {
    const auto doc = readJson(json);
    ASSERT_TRUE(doc.value) << doc.error;
    const JsonValue& j = *doc.value;
    const std::vector<std::string>& lines = o.lines;
    EXPECT_EQ(linesBetween(o, "Input ", "Tape length: "), strings(j["input"]["lines"]));
    EXPECT_TRUE(o.lines.end() !=
                std::find(lines.begin(), lines.end(), "Tape length: " + j["length"].string));
    EXPECT_EQ(linesBetween(o, "Pulse histogram", "Pulse classes"),
              strings(j["histogram"]["lines"]));
    EXPECT_TRUE(lines.end() != std::find(lines.begin(), lines.end(), j["classes"]["line"].string));
    EXPECT_EQ(lines.back(), j["summary"]["line"].string);
    EXPECT_EQ(lines.back(), "Summary: " + std::to_string(int(j["summary"]["files"].number)) +
                                (j["summary"]["files"].number == 1 ? " file" : " files") +
                                " found, " + std::to_string(int(j["summary"]["saved"].number)) +
                                " saved, " + std::to_string(int(j["summary"]["damaged"].number)) +
                                " damaged");

    // The histogram: its total, and each ten-unit line from the bins.
    const std::string histogramTitle = j["histogram"]["lines"].array.at(0).string;
    EXPECT_NE(std::string::npos,
              histogramTitle.find(std::to_string(std::uint64_t(j["histogram"]["total"].number)) +
                                  " pulses"));
    double units = j["histogram"]["longer"].number;
    for (const JsonValue& pair : j["histogram"]["units"].array) {
        units += pair.array.at(1).number;
    }
    EXPECT_EQ(j["histogram"]["total"].number, units);
    std::size_t row = 1;
    for (const JsonValue& bin : j["histogram"]["bins"].array) {
        char text[40];
        std::snprintf(text, sizeof text, "  0x%02X-0x%02X %7.0f", unsigned(bin["low"].number),
                      unsigned(bin["high"].number), bin["count"].number);
        EXPECT_TRUE(j["histogram"]["lines"].array.at(row++).string.starts_with(text)) << text;
    }
    char ranges[80];
    std::snprintf(ranges, sizeof ranges, "short 0x%02X-0x%02X, medium 0x%02X-0x%02X",
                  unsigned(j["classes"]["short"].array.at(0).number),
                  unsigned(j["classes"]["short"].array.at(1).number),
                  unsigned(j["classes"]["medium"].array.at(0).number),
                  unsigned(j["classes"]["medium"].array.at(1).number));
    EXPECT_NE(std::string::npos, j["classes"]["line"].string.find(ranges));

    // Every entry line, in order, and its facts in the line.
    std::vector<std::string> listed;
    for (const JsonValue& e : j["entries"].array) {
        if (e["line"].isNull()) {
            EXPECT_EQ("unrecognised", e["kind"].string);
            continue;
        }
        const std::string& line = e["line"].string;
        listed.push_back(line);
        SCOPED_TRACE(line);
        EXPECT_EQ(lineTime(line), e["at"].string);
        EXPECT_EQ(lineTime(line), tapeTime(e["start"].number));
        EXPECT_LE(e["start"].number, e["end"].number);
        EXPECT_EQ(lineState(line), e["state"].string);
        if (e.has("file")) {
            EXPECT_TRUE(line.starts_with("File " + std::to_string(int(e["file"].number)) + " at "));
        }
        if (e.has("name")) {
            // The end-of-tape marker's line leaves its name out.
            EXPECT_TRUE(e["kind"].string == "rom-end-of-tape" ||
                        line.find("\"" + e["name"]["text"].string + "\"") != std::string::npos);
            C64Name name{};
            ASSERT_EQ(name.size(), e["name"]["bytes"].array.size());
            for (std::size_t i = 0; i < name.size(); ++i) {
                name[i] = static_cast<std::uint8_t>(e["name"]["bytes"].array[i].number);
            }
            EXPECT_EQ(e["name"]["text"].string, nameAsAscii(name));
        }
        if (e.has("startAddress") && line.starts_with("File ")) {
            EXPECT_NE(std::string::npos, line.find(hex4(e["startAddress"].number) + "-" +
                                                   hex4(e["endAddress"].number)));
            EXPECT_NE(std::string::npos,
                      line.find(", " + std::to_string(int(e["length"].number)) + " byte"));
        }
        if (e["kind"].string == "unrecognised") {
            EXPECT_NE(std::string::npos,
                      line.find(": " + std::to_string(int(e["pulses"].number)) + " pulses"));
        }
        // The verdict's numbers: from the data block (ROM) or the data (Turbo Tape).
        std::smatch m;
        const bool turbo = e["kind"].string.starts_with("turbo");
        const JsonValue* data = turbo ? &e["data"] : nullptr;
        for (const JsonValue& b : e["blocks"].array) {
            data = b["block"].string == "data" ? &b : data;
        }
        if (std::regex_search(line, m, std::regex("CUT SHORT, ([0-9]+) of ([0-9]+) bytes"))) {
            ASSERT_TRUE(data);
            EXPECT_EQ(m[1].str(), std::to_string(int((*data)["read"].number)));
            EXPECT_EQ(m[2].str(),
                      std::to_string(int(turbo ? e["length"].number : (*data)["expected"].number)));
        }
        if (std::regex_search(line, m, std::regex("DAMAGED, ([0-9]+) bytes? unreadable"))) {
            ASSERT_TRUE(data);
            EXPECT_EQ(m[1].str(), std::to_string(int((*data)["unreadable"].number)));
        }
        if (e["kind"].string == "turbo-program") {
            EXPECT_EQ(line.find("; header checksum ok") != std::string::npos,
                      e["headerChecksum"].boolean);
            EXPECT_EQ(line.find("; data block: ok") != std::string::npos,
                      e["data"]["state"].string == "ok");
            const bool holds =
                std::regex_search(line, m, std::regex("it holds ([0-9]+) bytes? where"));
            EXPECT_EQ(holds, e["data"]["blockLength"].number != e["length"].number &&
                                 e["data"]["state"].string == "ok");
            if (holds) {
                EXPECT_EQ(m[1].str(), std::to_string(int(e["data"]["blockLength"].number)));
            }
        }
        if (e["kind"].string == "rom-program") {
            std::vector<std::string> headers;
            std::vector<std::string> data;
            for (const JsonValue& c : e["copies"].array) {
                (c["block"].string == "header" ? headers : data).push_back(c["state"].string);
                EXPECT_LE(e["start"].number - 1e-6, c["start"].number);
                EXPECT_LE(c["start"].number, c["blockStart"].number);
                EXPECT_LE(c["end"].number, e["end"].number + 1e-6);
            }
            EXPECT_EQ(lineCopies(line, "header"), headers);
            EXPECT_EQ(lineCopies(line, "data"), data);
            // The repairs the line counts are the JSON's, summed over the blocks.
            const std::pair<const char*, const char*> counted[] = {
                {"fromOtherCopy", "from the other copy"},
                {"byParity", "put right by parity"},
                {"fromBothCopies", "from both copies' bits weighed together"},
                {"byChecksum", "chosen to make the checksum match"},
                {"uncertainBytes", "uncertain"},
            };
            for (const auto& [field, words] : counted) {
                EXPECT_EQ(countedBytes(line, words), int(e["repairs"][field].number))
                    << field << " in " << line;
            }
        }
        if (e["kind"].string == "turbo-program") {
            EXPECT_EQ(
                line.find("; data block: ok, the checksum's last bit implied") != std::string::npos,
                e["data"]["lastBitImplied"].boolean);
            EXPECT_EQ(line.find("; header checksum ok, its last bit implied") != std::string::npos,
                      e["headerLastBitImplied"].boolean);
        }
    }
    EXPECT_EQ(entryLines(o), listed);
}

// The programs of the sample tapes: small ones and one of a few kilobytes.
std::vector<TapeProgram> programs() {
    return {testProgram("LOADER", 0x0801, 300, 1), testProgram("GAME", 0x1000, 4000, 2),
            testProgram("SCORES", 0xC000, 200, 3)};
}

// The programs, then a data file of two blocks and an end-of-tape marker,
// as the C64's own routines write them.
Pulses romOnly() {
    RomTapeEncoder rom = testing::encodeTape(programs());
    auto header = [](std::uint8_t type, const char* name) {
        std::vector<std::uint8_t> h(rom::kHeaderSize, 0x20);
        h[0] = type;
        const std::string n = name;
        std::copy(n.begin(), n.end(), h.begin() + rom::kHeaderNameOffset);
        return h;
    };
    rom.addPause(0.5);
    rom.addBlockPair(header(rom::kDataFileHeader, "NOTES"), BlockKind::Header, 5000);
    for (int i = 0; i < 2; ++i) {
        std::vector<std::uint8_t> block(rom::kHeaderSize, static_cast<std::uint8_t>('a' + i));
        block[0] = rom::kDataFileBlock;
        rom.addBlockPair(block, BlockKind::Header, 2000);
    }
    rom.addPause(0.5);
    rom.addBlockPair(header(rom::kEndOfTape, ""), BlockKind::Header, 5000);
    return rom.pulses();
}

Pulses loaderAndTurbo() {
    const std::vector<TapeProgram> p = programs();
    RomTapeEncoder rom;
    rom.addProgram(p[0]);
    TurboTapeEncoder turbo;
    for (std::size_t i = 1; i < p.size(); ++i) {
        turbo.addPause(1.0);
        // The last file saved without a trailer, its checksum's last pulse
        // lost in the silence after it.
        turbo.options().trailerBits = i + 1 == p.size() ? 0 : 64;
        turbo.addProgram(p[i]);
    }
    Pulses last = turbo.pulses();
    last.erase(last.begin() + static_cast<std::ptrdiff_t>(turbo.files().back().checksum + 7));
    rom.addPulses(last);
    return rom.pulses();
}

// A ROM tape with faults: GAME's first data copy hit (ok from the other),
// SCORES's data hit in both copies at the same place (damaged), and the
// tape cut off inside a last file's data.
Pulses damagedTape() {
    std::vector<TapeProgram> p = programs();
    p.push_back(testProgram("LAST", 0x2000, 2000, 4));
    Pulses pulses = testing::encodeTape(p).pulses();
    const TapeAnalysis clean = analyseTape(pulses);
    // A byte's first bit turned round (its pulse pair swapped): the byte
    // fails its parity, as a drop-out leaves it. A byte is a marker pair and
    // nine bit pairs.
    auto hitBlock = [&](const MergedBlock& b, int copy, std::size_t byte) {
        const std::size_t first = b.spans[copy].start + 20 * (rom::kCountdownSize + byte) + 2;
        std::swap(pulses[first], pulses[first + 1]);
    };
    auto hit = [&](const TapeEntry& e, int copy, std::size_t byte) {
        hitBlock(e.data, copy, byte);
    };
    // The first program's header and data each put right from the other
    // copy: the entry's repairs are the two blocks' together.
    hitBlock(clean.entries.at(0).header, 0, 20);
    hitBlock(clean.entries.at(0).header, 1, 30);
    hit(clean.entries.at(0), 0, 10);
    hit(clean.entries.at(0), 1, 100);
    hit(clean.entries.at(1), 0, 3000);
    hit(clean.entries.at(1), 1, 10);  // both copies damaged: merged, a byte from each
    // SCORES: each copy misread at a byte of its own in two bits, so that its
    // parity holds: two readings pass the checksum, and the bytes are uncertain.
    auto hitTwice = [&](const TapeEntry& e, int copy, std::size_t byte) {
        const std::size_t first = e.data.spans[copy].start + 20 * (rom::kCountdownSize + byte) + 2;
        std::swap(pulses[first], pulses[first + 1]);
        std::swap(pulses[first + 2], pulses[first + 3]);
    };
    hitTwice(clean.entries.at(2), 0, 150);
    hitTwice(clean.entries.at(2), 1, 160);
    pulses.resize(clean.entries.at(3).data.spans[0].start + 20 * 900);
    return pulses;
}

// A worn recording: a weak, noisy, unevenly running tape with drop-outs and
// clicks, through a dull head.
Bytes wornRecording() {
    ChannelOptions c;
    c.sampleRate = 44100;
    c.snrDb = 14;
    c.headHz = 3500;
    c.wowDepth = 0.008;
    c.flutterDepth = 0.004;
    c.dropouts = 3;
    c.clicks = 30;
    c.hum = 0.05;
    c.seed = 7;
    return channelWav(loaderAndTurbo(), c);
}

struct Sample {
    const char* name;
    const char* file;
    std::function<Bytes()> make;
    // A report line that the sample must hold, so that it tests what it says.
    const char* mustHold;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> list{
        {"RomOnly", "rom.tap", [] { return testing::tapOf(romOnly()); }, "data file \"NOTES\""},
        {"LoaderAndTurboTape", "turbo.tap", [] { return testing::tapOf(loaderAndTurbo()); },
         ": Turbo Tape, "},
        {"LoaderAndTurboTapeRecorded", "turbo.wav",
         [] {
             ChannelOptions c;
             c.snrDb = 30;
             return channelWav(loaderAndTurbo(), c);
         },
         ": Turbo Tape, "},
        {"Damaged", "damaged.tap", [] { return testing::tapOf(damagedTape()); }, "CUT SHORT"},
        {"Worn", "worn.wav", wornRecording, "Unrecognised pulses at "},
        {"FixedImpairedRecording", "", nullptr, "Unrecognised pulses at "},
        {"MoreUnrecognisedThanListed", "other.tap",
         [] {
             // Pulses far too short for either format, each stretch ended by
             // a pause: one more than the report lists.
             Pulses pulses;
             for (int i = 0; i < 21; ++i) {
                 pulses.insert(pulses.end(), 100, 0x0C * 8);
                 pulses.push_back(100000);
             }
             return testing::tapOf(pulses);
         },
         "... and 1 more stretches of unrecognised pulses"},
    };
    return list;
}

void PrintTo(const Sample& s, std::ostream* os) {
    *os << s.name;
}

class TapeMapTest : public ::testing::TestWithParam<Sample> {};

TEST_P(TapeMapTest, MapAndJsonHoldWhatTheReportSays) {
    const Sample& s = GetParam();
    TempDir dir;
    fs::path input = dir / s.file;
    if (s.make) {
        writeFile(input, s.make());
    } else {
        input = fs::path(TAPE64_TESTDATA) / "mixed_impaired_22050.wav";
    }
    const Outcome plain = runTool({"-i:" + input.string()});
    const Outcome o = runTool({"-i:" + input.string(), "-map:" + (dir / "map.svg").string(),
                               "-json:" + (dir / "facts.json").string()});
    ASSERT_NE(ExitStatus::Failed, o.code) << joined(o.lines);
    EXPECT_EQ(plain.code, o.code);
    ASSERT_NE(std::string::npos, joined(o.lines).find(s.mustHold)) << joined(o.lines);
    // The report is that of a plain analysis, with the two files' lines.
    std::vector<std::string> lines = o.lines;
    std::erase_if(lines, [](const std::string& l) { return l.starts_with("Wrote "); });
    EXPECT_EQ(plain.lines, lines);
    EXPECT_TRUE(
        testing::hasLine(o, "Wrote \"" + (dir / "map.svg").string() + "\": the tape map (SVG)"));

    expectMapMatchesReport(textOf(dir / "map.svg"), o);
    expectJsonMatchesReport(textOf(dir / "facts.json"), o);
}

INSTANTIATE_TEST_SUITE_P(Samples, TapeMapTest, ::testing::ValuesIn(samples()),
                         [](const auto& info) { return std::string(info.param.name); });

// The damaged sample reads as planned: one repaired copy, one damaged file,
// one cut short, each in its colour on the map.
TEST(TapeMap, DamagedCopiesAreDrawnInTheirStates) {
    TempDir dir;
    writeFile(dir / "in.tap", testing::tapOf(damagedTape()));
    const Outcome o =
        runTool({"-i:" + (dir / "in.tap").string(), "-map:" + (dir / "m.svg").string()});
    const std::string report = joined(o.lines);
    ASSERT_NE(std::string::npos, report.find("\"GAME\" $1000-$1FA0, 4000 bytes; header copies ok, "
                                             "ok; data copies damaged, damaged: ok, 1 byte from "
                                             "the other copy"))
        << report;
    ASSERT_NE(std::string::npos, report.find("\"SCORES\" $C000-$C0C8, 200 bytes; header copies "
                                             "ok, ok; data copies damaged, damaged: DAMAGED"))
        << report;
    const auto doc = readXml(textOf(dir / "m.svg"));
    ASSERT_TRUE(doc.root) << doc.error;
    std::map<std::string, std::vector<std::string>> fills;  // by the copy's state
    for (const XmlElement* g : doc.root->descendants()) {
        if (g->attribute("data-block")) {
            // The last rectangle is the block after its leader.
            fills[g->attribute("data-state").value_or("")].push_back(
                g->children.back()->attribute("fill").value_or(""));
        }
    }
    for (const auto& [state, colours] : fills) {
        for (const std::string& c : colours) {
            EXPECT_EQ(state == "damaged", c == "#d62728") << state;
            EXPECT_EQ(state == "cut-short", c == "#e05fb0") << state;
        }
    }
    EXPECT_EQ(1u, fills.count("cut-short")) << report;
}

// The map lists 80 entries, then a line that counts the rest: a tape of 81
// has a map one row taller than a tape of 80, for that line.
TEST(TapeMap, ListEndsAfterEightyRows) {
    std::vector<TapeProgram> programs;
    for (int i = 0; i < 81; ++i) {
        const std::string name = "P" + std::to_string(i);
        programs.push_back(
            testProgram(name.c_str(), 0x0801, 8, static_cast<std::uint8_t>(100 + i)));
    }
    std::vector<double> heights;
    for (const std::size_t n : {80, 81}) {
        SCOPED_TRACE(n);
        TempDir dir;
        const std::vector<TapeProgram> some(programs.begin(),
                                            programs.begin() + static_cast<std::ptrdiff_t>(n));
        writeFile(dir / "many.tap",
                  testing::tapOf(testing::encodeTape(some, {400, 100, 100, 40}, 0.1).pulses()));
        const Outcome o =
            runTool({"-i:" + (dir / "many.tap").string(), "-map:" + (dir / "map.svg").string()});
        ASSERT_EQ(ExitStatus::Done, o.code) << joined(o.lines);
        ASSERT_EQ(n, entryLines(o).size()) << joined(o.lines);
        const auto doc = readXml(textOf(dir / "map.svg"));
        ASSERT_TRUE(doc.root) << doc.error;
        bool counted = false;
        for (const XmlElement* e : doc.root->descendants()) {
            counted =
                counted || (e->name == "text" && e->text == "... and 1 more (see the report)");
        }
        EXPECT_EQ(n > 80, counted);
        heights.push_back(std::stod(doc.root->attribute("height").value_or("nan")));
    }
    ASSERT_EQ(2u, heights.size());
    EXPECT_DOUBLE_EQ(18, heights[1] - heights[0]);
}

// Text in the JSON file is UTF-8 whatever the bytes: each byte of a form that
// is not (overlong, a surrogate, past U+10FFFF, cut short) becomes U+FFFD, and
// control characters are escaped.
TEST(TapeMap, JsonStringsAreValidUtf8) {
    const struct {
        std::string_view bytes;
        std::string_view json;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC1\xBF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"a\xC3", "\"a\xEF\xBF\xBD\""},
        {"\x01\x1F\x7F ~", "\"\\u0001\\u001F\\u007F ~\""},
        {"\"\\\n\r\t", "\"\\\"\\\\\\n\\r\\t\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.json, jsonString(c.bytes)) << c.bytes;
    }
}

// Names are escaped for XML and JSON, whatever bytes the input's path holds.
TEST(TapeMap, OddInputNamesStayWellFormed) {
    TempDir dir;
#ifdef _WIN32
    // Windows names hold no quotes, backslashes, angle brackets or control
    // characters, and are always text.
    const std::string name = "a&b'c d.tap";
    const std::string valid = name;
#else
    const std::string name = "a\"b\\c<d>&e'f\tg\xff.tap";
    const std::string valid = "a\"b\\c<d>&e'f\tg\xEF\xBF\xBD.tap";
#endif
    const fs::path input = dir / name;
    writeFile(input, testing::tapOf(testing::encodeTape({programs()[0]}).pulses()));
    const Outcome o = runTool({"-i:" + input.string(), "-map:" + (dir / "m.svg").string(),
                               "-json:" + (dir / "f.json").string()});
    ASSERT_EQ(ExitStatus::Done, o.code) << joined(o.lines);
    const auto doc = readXml(textOf(dir / "m.svg"));
    ASSERT_TRUE(doc.root) << doc.error;
    const auto json = readJson(textOf(dir / "f.json"));
    ASSERT_TRUE(json.value) << json.error;
    EXPECT_EQ((dir / valid).string(), (*json.value)["input"]["path"].string);
    EXPECT_TRUE((*json.value)["input"]["lines"].array.at(0).string.starts_with(
        "Input \"" + (dir / valid).string() + "\": TAP version 1, "));
    bool titled = false;
    for (const XmlElement* e : doc.root->descendants()) {
        titled = titled || (e->name == "text" && e->text == "Tape map of " + valid);
    }
    EXPECT_TRUE(titled);
}

// The two outputs follow the rules of the others: -y to overwrite, never
// with a conversion, a failed write reported.
TEST(TapeMap, OutputsFollowTheRulesOfTheOthers) {
    TempDir dir;
    const std::string input = (dir / "in.tap").string();
    writeFile(dir / "in.tap", testing::tapOf(testing::encodeTape({programs()[0]}).pulses()));
    writeFile(dir / "old.svg", Bytes{'x'});
    for (const char* option : {"-map:", "-json:"}) {
        SCOPED_TRACE(option);
        Outcome o = runTool({"-i:" + input, option + (dir / "old.svg").string()});
        EXPECT_EQ(ExitStatus::Failed, o.code);
        EXPECT_EQ(Bytes{'x'}, readFile(dir / "old.svg"));
        o = runTool({"-i:" + input, "-or:" + (dir / "c").string(), option + (dir / "n").string()});
        EXPECT_EQ(ExitStatus::Usage, o.code);
        EXPECT_FALSE(fs::exists(dir / "c.tap"));
        o = runTool({"-i:" + input, option + (dir / "none" / "m").string()});
        EXPECT_EQ(ExitStatus::Failed, o.code);
        EXPECT_NE(std::string::npos, joined(o.lines).find("Error: cannot write "));
    }
    const Outcome o = runTool({"-i:" + input, "-y", "-map:" + (dir / "old.svg").string()});
    EXPECT_EQ(ExitStatus::Done, o.code);
    EXPECT_TRUE(readXml(textOf(dir / "old.svg")).root);
}

}  // namespace
}  // namespace c64::tape64
