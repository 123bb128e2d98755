// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_facts.h"

#include "report.h"
#include "rom_tape_format.h"
#include "tap_image.h"
#include "turbo_tape_format.h"

#include <algorithm>
#include <unordered_map>

namespace c64::tape64 {

namespace {

// With kPauseUnits at 255 this is 2040 cycles. findPauses compares with a strict "greater than",
// so a pulse of exactly 2040 cycles ends a run instead of joining it.
constexpr std::uint64_t kPauseCycles = static_cast<std::uint64_t>(kPauseUnits) * 8;

double secondsOf(std::uint64_t cycles) {
    return static_cast<double>(cycles) / tap::kPalClock;
}

// Where pulses begin on the tape, for the pulse indices asked for, in one
// pass over the pulses.
class PulseTimes {
  public:
    // Indices may come in any order and more than once, since measure sorts them and drops
    // repeats. All calls have to come before measure; an index added afterwards has no time to
    // look up.
    void want(std::size_t index) { wanted_.push_back(index); }

    // Stores for each wanted index the summed length of the pulses before it. With pulses of 400,
    // 500 and 600 cycles, index 0 gets 0 cycles and index 2 gets 900. An index at or past the end
    // gets the length of the whole tape, which is what an exclusive end index needs.
    template <typename Sequence>
    void measure(const Sequence& pulses) {
        std::sort(wanted_.begin(), wanted_.end());
        wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
        std::uint64_t cycles = 0;
        std::size_t at = 0;
        // `at` and `cycles` carry over from one wanted index to the next, so the tape is summed
        // once however many indices there are. This holds only because the indices are in
        // ascending order.
        for (const std::size_t index : wanted_) {
            for (; at < index && at < pulses.size(); ++at) {
                cycles += pulses[at];
            }
            times_[index] = secondsOf(cycles);
        }
    }

    // Throws std::out_of_range for an index that was not both wanted and measured.
    double operator()(std::size_t index) const { return times_.at(index); }

  private:
    std::vector<std::size_t> wanted_;
    std::unordered_map<std::size_t, double> times_;
};

// Collects runs of long pulses as half-open index ranges: if pulses 3, 4 and 5 are long and 6 is
// not, the run is first 3, end 6. The length test applies to the run as a whole, so several long
// pulses that are each too short can make a pause together.
template <typename Sequence>
std::vector<PauseFacts> findPauses(const Sequence& pulses) {
    std::vector<PauseFacts> pauses;
    std::uint64_t cycles = 0;
    std::size_t first = 0;
    std::uint64_t runStart = 0;
    bool inRun = false;
    // Relies on `cycles` still being the time at which pulse `end` starts. A run shorter than
    // kPauseSeconds is forgotten here without being recorded, and a call outside a run does
    // nothing.
    auto close = [&](std::size_t end) {
        if (inRun && secondsOf(cycles - runStart) >= kPauseSeconds) {
            pauses.push_back(PauseFacts{first, end, {secondsOf(runStart), secondsOf(cycles)}});
        }
        inRun = false;
    };
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        const std::uint64_t p = pulses[i];
        if (p > kPauseCycles) {
            if (!inRun) {
                inRun = true;
                first = i;
                runStart = cycles;
            }
        } else {
            close(i);
        }
        // Added only after the tests above: both runStart and the end that close reads must leave
        // out the current pulse.
        cycles += p;
    }
    // A run that reaches the end of the tape has no shorter pulse after it to close it.
    close(pulses.size());
    return pauses;
}

// True only when the block came out ok although neither copy was ok by itself, so one good copy is
// enough to make this false.
bool merged(const MergedBlock& block) {
    return block.ok() && block.copies[0] != CopyState::Ok && block.copies[1] != CopyState::Ok;
}

// The repairs an ok block's bytes rest on; a damaged block's reading was not
// taken, so nothing of it was put right.
const BlockRepairs& repairsMade(const MergedBlock& block) {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const BlockRepairs none;
    return block.ok() ? block.repaired : none;
}

// Adds one block to the item's totals, so it is called once for the header and once for the data.
// Unreadable and uncertain bytes count even for a damaged block, while the repair counts go
// through repairsMade and stay at zero for one.
void addRepairs(ItemFacts& item, const MergedBlock& block) {
    item.mergedBlocks += merged(block) ? 1 : 0;
    item.unreadableBytes += block.unreadable;
    item.uncertainBytes += block.uncertain;
    const BlockRepairs& r = repairsMade(block);
    item.repaired.fromOtherCopy += r.fromOtherCopy;
    item.repaired.byParity += r.byParity;
    item.repaired.fromBothCopies += r.fromBothCopies;
    item.repaired.byChecksum += r.byChecksum;
}

void addBlock(ItemFacts& item, const char* name, const MergedBlock& block) {
    // The values follow the field order of BlockFacts. Several neighbours share a type, so
    // reordering the fields there without changing this line could still compile and swap their
    // meanings.
    item.blocks.push_back(BlockFacts{name, block.payload.size(), block.expected, block.unreadable,
                                     block.uncertain, repairsMade(block), block.checksumOk,
                                     merged(block), block.ok()});
}

void addCopies(ItemFacts& item, const char* name, const MergedBlock& block) {
    addBlock(item, name, block);
    for (int c = 0; c < 2; ++c) {
        // A missing copy gets no entry, so the list position does not tell which copy it is; the
        // `copy` field does. If only the second copy was found, the single entry carries the
        // number 2.
        if (block.copies[c] == CopyState::Missing) {
            continue;
        }
        BlockCopyFacts copy;
        copy.block = name;
        copy.copy = c + 1;
        copy.state = copyStateName(block.copies[c]);
        // Only pulse indices are known here. The times in `span` and `blockStart` stay 0 until
        // facts has measured the tape.
        copy.firstPulse = block.spans[c].leader;
        copy.blockPulse = block.spans[c].start;
        copy.endPulse = block.spans[c].end;
        item.copies.push_back(copy);
    }
}

// `fileNumber` is the running count with this entry already included; an entry that is no file
// gets 0 instead. The end of the item's span is left for facts to fill in.
ItemFacts romItem(const TapeEntry& e, std::size_t fileNumber) {
    ItemFacts item;
    item.firstPulse = e.firstPulse;
    // An end before the start becomes an empty range at firstPulse.
    item.endPulse = std::max(e.endPulse, e.firstPulse);
    item.span.start = e.seconds;
    item.file = e.isFile() ? fileNumber : 0;
    const bool hasHeader = e.kind == EntryKind::Program || e.kind == EntryKind::DataFile ||
                           e.kind == EntryKind::EndOfTape || e.kind == EntryKind::UnknownHeader;
    if (hasHeader) {
        item.typeByte = e.type;
        item.name = e.name;
        addCopies(item, "header", e.header);
        addRepairs(item, e.header);
    }
    switch (e.kind) {
        case EntryKind::Program:
            item.kind = "rom-program";
            item.type =
                e.type == rom::kRelocatableProgram ? "relocatable program" : "absolute program";
            item.startAddress = e.start;
            item.endAddress = e.end;
            item.loadAddress = e.loadAddress();
            item.length = rom::programLength(e.start, e.end);
            // The length above comes from the header's addresses, so it is set even when there is
            // no data block to describe.
            if (!e.dataMissing) {
                addCopies(item, "data", e.data);
                addRepairs(item, e.data);
            }
            item.state = e.fileOk() ? "ok" : "damaged";
            break;
        case EntryKind::DataFile:
            item.kind = "rom-data-file";
            item.type = "data file";
            // The data blocks of a data file are only counted. The item's copies, blocks and
            // repair sums therefore cover its header alone.
            item.dataBlocks = e.dataBlocks;
            item.damagedBlocks = e.damagedBlocks;
            item.state = e.fileOk() ? "ok" : "damaged";
            break;
        case EntryKind::EndOfTape:
            item.kind = "rom-end-of-tape";
            item.type = "end-of-tape marker";
            item.state = e.header.ok() ? "ok" : "damaged";
            break;
        case EntryKind::UnknownHeader:
            item.kind = "rom-unknown-header";
            item.type = "header of unknown type";
            item.state = e.header.ok() ? "ok" : "damaged";
            break;
        case EntryKind::LoneBlock:
            item.kind = "rom-block";
            item.type = "block without a header";
            // Without a header there are no addresses to take a length from, so the block's
            // expected payload size stands in.
            item.length = e.data.expected;
            addCopies(item, "data", e.data);
            addRepairs(item, e.data);
            item.state = e.data.ok() ? "ok" : "damaged";
            break;
        case EntryKind::Unrecognised:
            item.kind = "unrecognised";
            item.type = "unrecognised pulses";
            item.pulseCount = e.pulseCount;
            item.state = "unrecognised";
            break;
    }
    return item;
}

std::string turboStateName(TurboDataState state) {
    switch (state) {
        case TurboDataState::Ok:
            return "ok";
        case TurboDataState::Damaged:
            return "damaged";
        case TurboDataState::CutShort:
            return "cut-short";
        case TurboDataState::Missing:
            return "missing";
    }
    return "missing";
}

// Turbo files fill `turboData` and leave `copies` and `blocks` empty, as those describe ROM
// blocks.
ItemFacts turboItem(const TurboFile& f, std::size_t fileNumber) {
    ItemFacts item;
    item.headerChecksum = f.headerChecksum;
    item.headerLastBitImplied = f.headerLastBitImplied;
    item.turboData =
        TurboDataFacts{turboStateName(f.state), f.data.size(), f.blockLength, f.lastBitImplied};
    item.firstPulse = f.firstPulse;
    item.endPulse = std::max(f.endPulse, f.firstPulse);
    item.span.start = f.seconds;
    // The item has only two outcomes here, so cut-short and missing data both read "damaged";
    // turboData keeps the finer state. Without a header, the state of the data alone decides.
    item.state = f.hasHeader ? (f.ok() ? "ok" : "damaged")
                             : (f.state == TurboDataState::Ok ? "ok" : "damaged");
    // Returning here leaves file at 0, typeByte at -1 and the name and addresses unset. The length
    // is the bytes read, whereas a file with a header reports the expected length.
    if (!f.hasHeader) {
        item.kind = "turbo-block";
        item.type = "data block without a header";
        item.length = f.data.size();
        return item;
    }
    item.kind = "turbo-program";
    item.file = fileNumber;
    item.type = turbo::isBasicId(f.id) ? "BASIC type program" : "absolute program";
    item.typeByte = f.id;
    item.name = f.name;
    item.startAddress = f.start;
    item.endAddress = f.end;
    item.loadAddress = f.loadAddress();
    item.length = f.expected;
    return item;
}

// Builds the items first, since they name the pulse indices whose times are needed, and only then
// walks the pulses to turn those indices into seconds. `input` is left at its defaults.
template <typename Sequence>
TapeFacts facts(const Sequence& pulses, const MixedAnalysis& mixed,
                std::size_t listedUnrecognised) {
    TapeFacts t;
    const TapeAnalysis& rom = mixed.rom;
    t.pulses = pulses.size();
    t.seconds = secondsOf(rom.totalCycles);
    t.histogram = rom.histogram;
    t.classes = rom.classes;
    t.turboPulses = mixed.turboPulses;
    t.histogramLines = histogramLines(rom.histogram);
    t.classesLine = classesLine(rom.classes, mixed.turboPulses);

    // Numbered and listed as the report numbers and lists them.
    std::size_t files = 0;
    std::size_t unrecognised = 0;
    for (const FoundEntry& found : mixed.entries) {
        if (found.turbo) {
            const TurboFile& f = mixed.turbo.files[found.index];
            // Counted before the item is built, so the first file is number 1. A block without a
            // header does not advance the number.
            files += f.hasHeader ? 1 : 0;
            ItemFacts item = turboItem(f, files);
            item.line = turboEntryLine(f, files);
            t.summary.files += f.hasHeader ? 1 : 0;
            t.summary.damaged += f.hasHeader && !f.ok() ? 1 : 0;
            t.items.push_back(std::move(item));
            continue;
        }
        const TapeEntry& e = rom.entries[found.index];
        files += e.isFile() ? 1 : 0;
        ItemFacts item = romItem(e, files);
        // The short circuit makes the counter move only for unrecognised stretches. With a limit
        // of 2 the third one compares 2 < 2 and gets no line, but its item is still added.
        const bool listed =
            e.kind != EntryKind::Unrecognised || unrecognised++ < listedUnrecognised;
        if (listed) {
            item.line = entryLine(e, files);
        }
        t.summary.files += e.isFile() ? 1 : 0;
        t.summary.damaged += e.isFile() && !e.fileOk() ? 1 : 0;
        t.items.push_back(std::move(item));
    }
    t.pauses = findPauses(pulses);

    PulseTimes times;
    for (const ItemFacts& item : t.items) {
        times.want(item.endPulse);
        for (const BlockCopyFacts& c : item.copies) {
            times.want(c.firstPulse);
            times.want(c.blockPulse);
            times.want(c.endPulse);
        }
    }
    times.measure(pulses);
    for (ItemFacts& item : t.items) {
        // The start comes from the analysis and the end from the sum over the pulses; the maximum
        // keeps the span from having a negative length.
        item.span.end = std::max(item.span.start, times(item.endPulse));
        for (BlockCopyFacts& c : item.copies) {
            c.span = {times(c.firstPulse), times(c.endPulse)};
            c.blockStart = times(c.blockPulse);
        }
    }
    // `saved` is still 0 at this point and the text is fixed here, so changing the counts later
    // means building the line again.
    t.summaryLine = summaryLine(t.summary);
    return t;
}

}  // namespace

std::string copyStateName(CopyState state) {
    switch (state) {
        case CopyState::Ok:
            return "ok";
        case CopyState::Damaged:
            return "damaged";
        case CopyState::CutShort:
            return "cut-short";
        case CopyState::Missing:
            return "missing";
    }
    return "missing";
}

std::string utf8Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length of the sequence the lead byte announces. It is 0 for bytes that cannot lead
        // one: 80 to BF continue a sequence, C0 and C1 could only start overlong forms, and F5 and
        // above lie beyond U+10FFFF.
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        // The length is checked first so that the loop and the test of the second byte never read
        // past the end of the text.
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (good && length >= 3) {
            // No overlong forms, surrogates or code points above U+10FFFF.
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // These four lead bytes allow only part of the continuation range as second byte. ED
            // A0 80, for example, would decode to the surrogate U+D800 and is refused.
            good = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) &&
                   !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!good) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so valid text right after a bad byte survives: C3 41
            // becomes U+FFFD followed by "A".
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string summaryLine(const SummaryFacts& s) {
    return "Summary: " + std::to_string(s.files) + (s.files == 1 ? " file" : " files") +
           " found, " + std::to_string(s.saved) + " saved, " + std::to_string(s.damaged) +
           " damaged";
}

TapeFacts tapeFacts(const Pulses& pulses, const MixedAnalysis& analysis,
                    std::size_t listedUnrecognised) {
    return facts(pulses, analysis, listedUnrecognised);
}

TapeFacts tapeFacts(const CompactPulses& pulses, const MixedAnalysis& analysis,
                    std::size_t listedUnrecognised) {
    return facts(pulses, analysis, listedUnrecognised);
}

}  // namespace c64::tape64
