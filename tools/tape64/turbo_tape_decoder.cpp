// SPDX-License-Identifier: GPL-2.0-or-later
#include "turbo_tape_decoder.h"

#include "tap_image.h"
#include "turbo_tape_format.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace c64::tape64 {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// So many pilot bytes in a row make a pilot (savers write hundreds).
constexpr std::size_t kMinPilotBytes = 16;
// A pilot's 1 is longer than each of the 0s around it by a tenth (coarse
// sampling leaves no more), the pilot's lengths measured are 1.25 apart or
// more, and its 0s last a plausible time (the saver's 200 cycles at half to
// twice the speed).
constexpr std::uint64_t kLongerNum = 11;
constexpr std::uint64_t kLongerDen = 10;
constexpr std::uint64_t kMaxPilotStep = 3;
constexpr double kMinZeroCycles = 100;
constexpr double kMaxZeroCycles = 420;
constexpr double kMinRatio = 1.25;
constexpr double kMaxRatio = 2.2;
// Pulses shorter than this part of a 0 are a pulse split by noise and are
// joined with the next; longer than this part of a 1 they end the stretch.
constexpr double kSplitPart = 0.55;
constexpr double kEndPart = 1.45;
// How quickly the measured lengths follow the tape's speed.
constexpr double kTrack = 1.0 / 32;
// The longest block that can make sense: the ID, a whole 64 KB of memory,
// the checksum and some trailer. Bytes beyond it are not kept.
constexpr std::size_t kMaxBlockBytes = 1 + 0x10000 + 1 + 256;
constexpr std::size_t kMaxProgramBytes = 0x10000;
// After a pause, so many pulses may be left before the next block, whose
// pilot then starts within so many bytes.
constexpr std::size_t kPauseSkip = 16;
constexpr std::size_t kMaxShortPilot = 64;
// A countdown of one byte needs so many pilot bytes before it.
constexpr std::size_t kMinPilotForShortCountdown = 4;

struct Pilot {
    std::size_t first = 0;      // first pulse of the first pilot byte found
    std::size_t firstLong = 0;  // its 1
    std::size_t found = 0;      // where it was recognised
    double zero = 0;
    double one = 0;
};

// Finds the next pilot from `from`: a long pulse every eight, with seven
// shorter ones between, kMinPilotBytes times in a row.
template <typename Sequence>
std::optional<Pilot> findPilot(const Sequence& p, std::size_t from) {
    const std::size_t n = p.size();
    std::size_t run = 0;
    std::size_t last = kNone;
    for (std::size_t j = from + 1; j + 1 < n; ++j) {
        const std::uint64_t c = p[j];
        if (c * kLongerDen <= std::uint64_t{p[j - 1]} * kLongerNum ||
            c * kLongerDen <= std::uint64_t{p[j + 1]} * kLongerNum) {
            continue;
        }
        // A 0 longer than its neighbours, within a pilot byte, is passed over
        // (after a 1, not after a pause).
        if (last != kNone && j - last < 8 && c * kLongerNum < std::uint64_t{p[last]} * kLongerDen &&
            std::uint64_t{p[last]} < c * kMaxPilotStep) {
            continue;
        }
        bool between = last != kNone && j - last == 8;
        for (std::size_t k = last + 1; between && k < j; ++k) {
            between = std::uint64_t{p[k]} * kLongerNum < c * kLongerDen &&
                      std::uint64_t{p[k]} * kLongerNum < std::uint64_t{p[last]} * kLongerDen;
        }
        run = between ? run + 1 : 1;
        last = j;
        if (run < kMinPilotBytes) {
            continue;
        }
        // Measured over the whole bytes after the first 1: run - 1 ones and
        // seven times as many zeros.
        const std::size_t firstLong = j - 8 * (run - 1);
        double zeros = 0;
        double ones = 0;
        for (std::size_t k = firstLong + 1; k <= j; ++k) {
            ((j - k) % 8 == 0 ? ones : zeros) += p[k];
        }
        Pilot pilot;
        // The pilot byte's 1 is its seventh bit.
        pilot.first = firstLong >= from + 6 ? firstLong - 6 : from;
        pilot.firstLong = firstLong;
        pilot.found = j;
        pilot.zero = zeros / static_cast<double>(7 * (run - 1));
        pilot.one = ones / static_cast<double>(run - 1);
        const double ratio = pilot.one / pilot.zero;
        if (pilot.zero >= kMinZeroCycles && pilot.zero <= kMaxZeroCycles && ratio >= kMinRatio &&
            ratio <= kMaxRatio) {
            return pilot;
        }
        run = 0;
    }
    return std::nullopt;
}

// The bits of one stretch of turbo pulses. A bit is one pulse, or two where
// a split pulse was joined: those bits are listed.
struct Stream {
    std::size_t first = 0;
    std::size_t end = 0;  // one past its last pulse
    double zero = 0;      // the lengths measured at its end
    double one = 0;
    std::vector<std::uint8_t> bits;
    std::vector<std::size_t> joined;  // bits of two pulses, in order
    std::size_t pulseOfBit(std::size_t bit) const {
        if (bit >= bits.size()) {
            return end;
        }
        const auto before = std::lower_bound(joined.begin(), joined.end(), bit) - joined.begin();
        return first + bit + static_cast<std::size_t>(before);
    }
    int byteAt(std::size_t bit) const {
        if (bit + 8 > bits.size()) {
            return -1;
        }
        unsigned v = 0;
        for (std::size_t k = bit; k < bit + 8; ++k) {
            v = (v << 1) | bits[k];
        }
        return static_cast<int>(v);
    }
};

// Reads bits from the pilot on until a pulse too long for a 1 (a pause, or
// another format) or the end of the tape. The threshold lies halfway between
// the measured lengths of 0 and 1, which follow the tape's speed.
template <typename Sequence>
Stream readStream(const Sequence& p, const Pilot& pilot) {
    const std::size_t n = p.size();
    Stream s;
    s.first = pilot.first;
    s.bits.reserve(std::min<std::size_t>(n - pilot.first, std::size_t{1} << 16));
    double zero = pilot.zero;
    double one = pilot.one;
    std::size_t k = pilot.first;
    while (k < n) {
        // The threshold holds for a byte's worth of bits, then the measured
        // lengths take them in: no bit's decision waits for the one before.
        const double twiceThreshold = zero + one;
        const double split = kSplitPart * zero;
        const double tooLong = kEndPart * one;
        double ones = 0;
        double all = 0;
        double oneCount = 0;
        double count = 0;
        const std::size_t size = s.bits.size();
        s.bits.resize(size + 8);
        std::uint8_t* out = s.bits.data() + size;
        std::size_t written = 0;
        while (written < 8 && k < n) {
            const double c = p[k];
            if (c < split || c > tooLong) [[unlikely]] {
                break;
            }
            ++k;
            const unsigned bit = c * 2 >= twiceThreshold ? 1u : 0u;
            const double b = static_cast<double>(bit);
            ones += b * c;
            all += c;
            oneCount += b;
            count += 1;
            out[written++] = static_cast<std::uint8_t>(bit);
        }
        s.bits.resize(size + written);
        one += kTrack * (ones - oneCount * one);
        zero += kTrack * ((all - ones) - (count - oneCount) * zero);
        one = std::min(std::max(one, zero * kMinRatio), zero * kMaxRatio);
        if (written == 8 || k >= n) {
            continue;
        }
        // A pulse too short (split by noise: joined with the next) or too long.
        double c = p[k];
        std::size_t used = 1;
        if (c < split && k + 1 < n) {
            c += p[k + 1];
            used = 2;
        }
        if (c < split || c > tooLong) {
            if (k + used <= pilot.firstLong) {
                // The pilot's first byte lost a pulse to the pause before it.
                k += used;
                s.first = k;
                s.bits.clear();
                s.joined.clear();
                continue;
            }
            break;  // the stretch ends here
        }
        if (used == 2) {
            s.joined.push_back(s.bits.size());
        }
        s.bits.push_back(c * 2 >= twiceThreshold ? 1 : 0);
        k += used;
    }
    s.end = k;
    s.zero = zero;
    s.one = one;
    return s;
}

// A block's start in a stream: its pilot's first bit and its ID's.
struct Sync {
    std::size_t pilotBit = 0;
    std::size_t idBit = 0;
    std::uint8_t countdown = 0;
};

// Every pilot byte followed by a countdown down to 1, at any bit offset.
std::vector<Sync> findSyncs(const Stream& s) {
    std::vector<Sync> syncs;
    unsigned reg = 0;
    std::size_t filled = 0;
    std::size_t floor = 0;
    for (std::size_t b = 0; b < s.bits.size(); ++b) {
        reg = ((reg << 1) | s.bits[b]) & 0xFFFF;
        if (++filled < 16 || (reg >> 8) != turbo::kPilotByte) {
            continue;
        }
        const unsigned count = reg & 0xFF;
        if (count < 1 || count > turbo::kCountdownStart) {
            continue;
        }
        const std::size_t first = b - 7;  // the countdown's first bit
        bool countdown = true;
        for (unsigned i = 1; countdown && i < count; ++i) {
            countdown = s.byteAt(first + 8 * i) == static_cast<int>(count - i);
        }
        const std::size_t idBit = first + 8 * count;
        if (!countdown || s.byteAt(idBit) < 0) {
            continue;
        }
        // The pilot reaches back at most to the end of the last block's ID.
        std::size_t pilotBytes = 0;
        std::size_t pilotBit = first;
        while (pilotBit >= floor + 8 && s.byteAt(pilotBit - 8) == turbo::kPilotByte) {
            pilotBit -= 8;
            ++pilotBytes;
        }
        if (count == 1 && pilotBytes < kMinPilotForShortCountdown) {
            continue;
        }
        syncs.push_back(Sync{pilotBit, idBit, static_cast<std::uint8_t>(count)});
        floor = idBit + 8;
        b = idBit + 7;
        filled = 0;
        reg = 0;
    }
    return syncs;
}

// One block as read: its ID and the bytes after it, up to the next block's
// pilot or the end of the stretch.
struct Block {
    std::size_t firstPulse = 0;
    std::size_t endPulse = 0;
    std::uint8_t countdown = 0;
    std::vector<std::uint8_t> bytes;  // the ID first
    // The bits after the last whole byte when the block is the last of its
    // stretch (a block without a trailer loses its last pulse to the pause
    // after it), most significant first, and how many.
    unsigned tail = 0;
    std::size_t tailBits = 0;
    // Whether the block's last bit is the last of its stretch: its pulse ran
    // into the pause after it, so its length says little.
    bool endsStretch = false;
    bool isHeader() const { return bytes[0] != turbo::kDataId; }
};

// Adds the blocks of a stream, none when its first pilot starts later than
// `firstPilotBit`; gives how many.
std::size_t addBlocks(const Stream& s, std::vector<Block>& blocks,
                      std::size_t firstPilotBit = kNone) {
    const std::vector<Sync> syncs = findSyncs(s);
    if (syncs.empty() || syncs[0].pilotBit > firstPilotBit) {
        return 0;
    }
    for (std::size_t j = 0; j < syncs.size(); ++j) {
        const std::size_t limit = j + 1 < syncs.size() ? syncs[j + 1].pilotBit : s.bits.size();
        Block block;
        block.firstPulse = j == 0 ? s.first : s.pulseOfBit(syncs[j].pilotBit);
        block.endPulse = j + 1 < syncs.size() ? s.pulseOfBit(limit) : s.end;
        block.countdown = syncs[j].countdown;
        std::size_t bit = syncs[j].idBit;
        for (; bit + 8 <= limit && block.bytes.size() < kMaxBlockBytes; bit += 8) {
            block.bytes.push_back(static_cast<std::uint8_t>(s.byteAt(bit)));
        }
        if (j + 1 == syncs.size() && block.bytes.size() < kMaxBlockBytes) {
            block.endsStretch = true;
            for (; bit < limit; ++bit) {
                block.tail = (block.tail << 1) | s.bits[bit];
                ++block.tailBits;
            }
        }
        blocks.push_back(std::move(block));
    }
    return syncs.size();
}

// Whether a block holds `length` program bytes and their checksum after its
// ID, whatever the ID.
bool checksAsData(const Block& block, std::size_t length) {
    if (length == 0 || block.bytes.size() < length + 2) {
        return false;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= length + 1; ++i) {
        sum ^= block.bytes[i];
    }
    return sum == 0;
}

void readHeader(const Block& block, TurboFile& file) {
    const std::vector<std::uint8_t>& h = block.bytes;
    file.id = h[0];
    file.start =
        static_cast<std::uint16_t>(h[turbo::kStartOffset] | (h[turbo::kStartOffset + 1] << 8));
    file.end = static_cast<std::uint16_t>(h[turbo::kEndOffset] | (h[turbo::kEndOffset + 1] << 8));
    std::copy_n(h.begin() + turbo::kNameOffset, kNameSize, file.name.begin());
    const std::uint32_t stop = file.end == 0 ? 0x10000u : file.end;
    file.expected = stop > file.start ? stop - file.start : 0;
    // A checksum byte may end the header: the exclusive or of the bytes
    // before it, with or without the ID. 0 bits may follow it; a checksum
    // that is 0 itself is not told apart from them.
    std::size_t last = h.size();
    while (last > turbo::kHeaderFieldsSize && h[last - 1] == 0) {
        --last;
    }
    std::uint8_t all = 0;
    for (std::size_t c = 0; c + 1 < last; ++c) {
        all ^= h[c];
    }
    const std::uint8_t afterId = all ^ h[0];
    file.headerChecksum =
        last > turbo::kHeaderFieldsSize && (h[last - 1] == all || h[last - 1] == afterId);
    file.headerBytes = file.headerChecksum ? last - 1 : last;
    // A header that ran into a pause without a trailer: its checksum's last
    // bit was lost, and the seven before it agree with the header.
    if (!file.headerChecksum && block.endsStretch && block.tailBits == 7 &&
        h.size() > turbo::kHeaderFieldsSize) {
        std::uint8_t sum = 0;
        for (const std::uint8_t b : h) {
            sum ^= b;
        }
        const std::uint8_t sumAfterId = sum ^ h[0];
        if (block.tail == (sum >> 1u) || block.tail == (sumAfterId >> 1u)) {
            file.headerChecksum = true;
            file.headerLastBitImplied = true;
            file.headerBytes = h.size();
        }
    }
}

// A block without a trailer loses the last pulse of its checksum to the
// pause after it (or that pulse runs on into the pause and reads as a 1):
// with every program byte there, the checksum's seven other bits must agree
// with the data, and the last bit is implied.
bool lastBitLost(const Block& block, std::span<const std::uint8_t> b,
                 const std::vector<std::uint8_t>& sums, std::size_t expected) {
    const std::size_t n = b.size();
    if (expected > n) {
        return false;
    }
    const std::uint8_t sum = sums[expected];
    const bool lost = n == expected && block.tailBits == 7 && block.tail == (sum >> 1u);
    const bool ranOn = n == expected + 1 && block.tailBits == 0 && (b[expected] ^ sum) == 1;
    return lost || ranOn;
}

// Whether a block ends after its first `length` bytes: only the trailer's 0
// bits follow (a bit of one here and there from noise), up to a last byte
// that the end of the stretch may leave half read. Program bytes that go on
// after a checksum that matched by chance (once in 256) do not end it.
bool endsAfter(std::span<const std::uint8_t> b, std::size_t length) {
    for (std::size_t k = length; k + 1 < b.size(); ++k) {
        if (std::popcount(unsigned{b[k]}) > 1) {
            return false;
        }
    }
    return true;
}

// The program bytes of a data block: as many as its checksum allows, the
// header's length when that checks too; 0 bits after the checksum are the
// trailer.
void readData(const Block& block, TurboFile& file) {
    const std::span<const std::uint8_t> b = std::span(block.bytes).subspan(1);
    const std::size_t n = b.size();
    std::size_t last = n;  // one past the last byte that is not 0
    while (last > 0 && b[last - 1] == 0) {
        --last;
    }
    std::vector<std::uint8_t> sums(n + 1, 0);  // sums[k]: exclusive or of b[0..k-1]
    for (std::size_t k = 0; k < n; ++k) {
        sums[k + 1] = sums[k] ^ b[k];
    }
    const bool known = file.hasHeader && file.expected > 0;
    std::size_t length = 0;
    if (known && file.expected < n && sums[file.expected + 1] == 0 &&
        endsAfter(b, file.expected + 1)) {
        length = file.expected;
        file.state = TurboDataState::Ok;
    } else if (known && block.endsStretch && lastBitLost(block, b, sums, file.expected)) {
        length = file.expected;
        file.state = TurboDataState::Ok;
        file.lastBitImplied = true;
    } else if (n > 0 && sums[last] == 0 && (!known || last < n)) {
        // The checksum is the last byte that is not 0 (or a 0 after the data).
        // Against the header's length, only where a trailer of 0 bits
        // follows: a stretch cut off in the middle of the data (a click, a
        // drop-out) ends on a byte that matches the bytes before it once in
        // 256.
        length = last > 0 ? last - 1 : 0;
        file.state = TurboDataState::Ok;
    } else if (known) {
        length = std::min(file.expected, n);
        file.state = n < file.expected + 1 ? TurboDataState::CutShort : TurboDataState::Damaged;
    } else {
        length = last > 0 ? last - 1 : 0;
        file.state = TurboDataState::Damaged;
    }
    length = std::min(length, kMaxProgramBytes);
    file.blockLength = file.state == TurboDataState::Ok ? length : 0;
    file.data.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
}

template <typename Sequence>
TurboAnalysis decode(const Sequence& pulses) {
    TurboAnalysis analysis;
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < pulses.size();) {
        const std::optional<Pilot> pilot = findPilot(pulses, i);
        if (!pilot) {
            break;
        }
        Stream stream = readStream(pulses, *pilot);
        bool found = addBlocks(stream, blocks) > 0;
        i = std::max(stream.end, pilot->found + 1);
        // A block after a pause may have a pilot too short to be found on its
        // own (loaders need one byte before a data block): the pulses after
        // the pause are read with the lengths measured before it.
        while (found && i < pulses.size()) {
            std::size_t k = i;
            auto isBit = [&](std::size_t at) {
                return pulses[at] <= kEndPart * stream.one &&
                       pulses[at] >= kSplitPart * stream.zero;
            };
            while (k < pulses.size() && k < i + kPauseSkip && !isBit(k)) {
                ++k;
            }
            if (k == pulses.size() || !isBit(k)) {
                break;
            }
            Pilot after;
            after.first = k;
            after.firstLong = k;
            after.found = k;
            after.zero = stream.zero;
            after.one = stream.one;
            Stream next = readStream(pulses, after);
            found = addBlocks(next, blocks, 8 * kMaxShortPilot) > 0;
            if (found) {
                i = std::max(next.end, k + 1);
                stream = std::move(next);
            }
        }
    }
    // A header takes the data block after it; a header that is too short to
    // hold its fields counts as lost.
    std::optional<TurboFile> pending;
    auto finish = [&] {
        if (pending) {
            analysis.files.push_back(std::move(*pending));
            pending.reset();
        }
    };
    for (const Block& block : blocks) {
        analysis.ranges.emplace_back(block.firstPulse, block.endPulse);
        analysis.bytes += block.bytes.size();
        if (block.isHeader() &&
            !(pending && pending->hasHeader && checksAsData(block, pending->expected))) {
            finish();
            if (block.bytes.size() >= turbo::kHeaderFieldsSize) {
                TurboFile file;
                file.firstPulse = block.firstPulse;
                file.endPulse = block.endPulse;
                file.countdownStart = block.countdown;
                readHeader(block, file);
                pending = std::move(file);
            }
            continue;
        }
        if (!pending) {
            TurboFile lone;
            lone.hasHeader = false;
            lone.firstPulse = block.firstPulse;
            lone.countdownStart = block.countdown;
            pending = std::move(lone);
        }
        pending->endPulse = block.endPulse;
        readData(block, *pending);
        finish();
    }
    finish();
    // Where each file starts on the tape.
    std::uint64_t cycles = 0;
    std::size_t at = 0;
    for (TurboFile& f : analysis.files) {
        for (; at < f.firstPulse; ++at) {
            cycles += pulses[at];
        }
        f.seconds = static_cast<double>(cycles) / tap::kPalClock;
    }
    return analysis;
}

}  // namespace

std::uint16_t TurboFile::loadAddress() const {
    return turbo::isBasicId(id) ? turbo::kBasicStart : start;
}

TurboAnalysis decodeTurboTape(const Pulses& pulses) {
    return decode(pulses);
}

TurboAnalysis decodeTurboTape(const CompactPulses& pulses) {
    return decode(pulses);
}

}  // namespace c64::tape64
