// SPDX-License-Identifier: GPL-2.0-or-later
#include "rom_tape_decoder.h"

#include "rom_tape_format.h"
#include "tap_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace c64::tape64 {

namespace {

// Pulse classes as symbols.
enum Symbol : std::uint8_t { kShort = 0, kMedium = 1, kLong = 2, kOther = 3 };

// A run of at least this many short pulses is a leader (or a trailer).
constexpr std::size_t kMinLeader = 16;
constexpr std::size_t kLongLeader = 256;
// After an end-of-data marker at least this many short pulses follow (the
// next leader), unless the tape ends or pauses.
constexpr std::size_t kEndConfirmShorts = 8;
// How far the decoder looks for the next byte marker after damage: so many
// pulses, and no gap in the signal longer than so many bytes take.
constexpr std::size_t kMaxResyncPulses = 2000;
constexpr double kMaxGapBytes = 64;
// After a leader, countdown bytes are looked for this far when the first
// byte marker is damaged.
constexpr std::size_t kCountdownSearchPulses = 4 * rom::kPulsesPerByte;
// The byte length follows about this many recent good bytes.
constexpr std::size_t kByteLengthMemory = 16;
// Pulse lengths that jitter: a bit pair is read from which of its two pulses
// is longer, as a margin in units of the medium-short spacing (about 1 for a
// clean pair, 0 where it could be either bit). A pair counts as one when its
// two pulses add up to a short and a medium within this many spacings.
constexpr double kPairSumTolerance = 0.9;
// A byte whose parity fails is put right by flipping its weakest bit when
// that bit's margin is below this; the checksum and the other copy judge it.
constexpr double kWeakMargin = 0.5;
// The bits of a byte differ clearly on the whole: their margins average at
// least this (pairs of equal pulses, such as a trailer's, do not).
constexpr double kMinMeanMargin = 0.5;
// Smaller stretches of unrecognised pulses (glitches) are not reported.
constexpr std::size_t kMinUnrecognised = 32;
// A leader shorter than this comes before a repeated copy.
constexpr std::size_t kRepeatLeaderLimit = 1000;
// Header blocks hold the countdown, 192 payload bytes and the checksum.
constexpr std::size_t kHeaderBlockBytes = rom::kCountdownSize + rom::kHeaderSize + 1;
constexpr std::size_t kHeaderFieldsSize = rom::kHeaderExtraOffset;
// The longest block that can make sense: countdown, a whole 64 KB of memory
// and the checksum. A copy that runs on beyond it ends there.
constexpr std::size_t kMaxBlockBytes = rom::kCountdownSize + 0x10000 + 1;

// The nine bits of a byte (eight data bits and the parity bit) as signed
// margins in kSoftScale steps (rounded towards 0): positive for a 0 (the
// pair's second pulse the longer), negative for a 1, 0 where nothing could be
// read.
using SoftBits = std::array<std::int8_t, 9>;
constexpr double kSoftScale = 48;

std::int8_t softBit(double margin) {
    return static_cast<std::int8_t>(std::clamp(margin * kSoftScale, -127.0, 127.0));
}

// A byte from the margins of its nine bits: the bits by their signs, and when
// the parity fails, the weakest bit flipped if it is weaker than
// `weakLimit(bit)` (on a clean tape a broken byte has no weak bit and stays
// damaged). The confidence is how much more the reading is worth than the
// nearest other one that passes: the two weakest margins together when the
// parity held, their difference when a bit was flipped.
struct ParityRead {
    unsigned value = 0;  // the eight data bits
    bool ok = false;
    float confidence = 0;
};

template <typename WeakLimit>
ParityRead parityDecode(const std::array<double, 9>& margins, WeakLimit weakLimit) {
    ParityRead r;
    unsigned ones = 0;
    double weakest = std::numeric_limits<double>::max();
    double second = weakest;
    unsigned weakestBit = 0;
    for (unsigned bit = 0; bit < 9; ++bit) {
        const unsigned one = margins[bit] < 0 ? 1 : 0;
        r.value |= bit < 8 ? one << bit : 0;
        ones += one;
        const double margin = std::abs(margins[bit]);
        if (margin < weakest) {
            second = weakest;
            weakest = margin;
            weakestBit = bit;
        } else if (margin < second) {
            second = margin;
        }
    }
    if ((ones & 1) == 1) {
        r.ok = true;
        r.confidence = static_cast<float>(weakest + second);
    } else if (weakest < weakLimit(weakestBit)) {
        r.ok = true;
        r.value ^= weakestBit < 8 ? 1u << weakestBit : 0;
        r.confidence = static_cast<float>(second - weakest);
    }
    return r;
}

// One decoded copy of a block, as read.
struct RawBlock {
    std::size_t leaderStart = 0;
    std::size_t leaderLength = 0;
    std::size_t start = 0;  // first byte marker
    std::size_t end = 0;    // one past the block
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> good;  // per byte: marker, bits and parity right
    // Per byte: how far the bits read are from the nearest other reading that
    // passes the parity check, in margins (0 for bytes that are not good).
    std::vector<float> confidence;
    // Per byte: the margin of each of its nine bits as read, signed (see
    // SoftBits), so the two copies can be weighed bit by bit.
    std::vector<SoftBits> soft;
    int copy = 1;
};

// The two copies of one block; either may be missing.
struct BlockPair {
    std::array<const RawBlock*, 2> copies{nullptr, nullptr};
    const RawBlock& any() const { return copies[0] ? *copies[0] : *copies[1]; }
};

// One past the last pulse of either copy.
std::size_t pairEnd(const BlockPair& pair) {
    std::size_t end = 0;
    for (const RawBlock* c : pair.copies) {
        end = c ? std::max(end, c->end) : end;
    }
    return end;
}

// A stretch of unrecognised pulses: its first pulse, the pulses in it that
// no block used, and one past its last such pulse.
struct Stretch {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t end = 0;
};

// A merged block with the readable state of each byte.
struct Merge {
    MergedBlock block;
    std::vector<std::uint8_t> resolved;
};

// Cycle positions of pulses, kept every 1024 pulses.
template <typename Sequence>
class TimeIndex {
  public:
    explicit TimeIndex(const Sequence& pulses) : pulses_(pulses) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            if (i % kStride == 0) {
                marks_.push_back(sum);
            }
            sum += pulses[i];
        }
        total_ = sum;
    }
    double seconds(std::size_t index) const {
        if (index >= pulses_.size()) {
            return static_cast<double>(total_) / tap::kPalClock;
        }
        std::uint64_t sum = marks_[index / kStride];
        for (std::size_t i = index / kStride * kStride; i < index; ++i) {
            sum += pulses_[i];
        }
        return static_cast<double>(sum) / tap::kPalClock;
    }
    std::uint64_t total() const { return total_; }

  private:
    static constexpr std::size_t kStride = 1024;
    const Sequence& pulses_;
    std::vector<std::uint64_t> marks_;
    std::uint64_t total_ = 0;
};

// The symbol of each pulse length in units, 256 standing for all longer ones.
using SymbolTable = std::array<std::uint8_t, tap::kMaxByteUnits + 2>;

SymbolTable symbolTable(const PulseClasses& classes) {
    SymbolTable table{};
    for (std::uint32_t u = 0; u < table.size(); ++u) {
        table[u] = u < classes.shortMin     ? kOther
                   : u <= classes.shortMax  ? kShort
                   : u <= classes.mediumMax ? kMedium
                   : u <= classes.longMax   ? kLong
                                            : kOther;
    }
    return table;
}

// The symbols of a pulse sequence, looked up as they are read: the compact
// form holds the units already, one byte per pulse.
template <typename Sequence>
class Symbols {
  public:
    Symbols(const Sequence& pulses, const PulseClasses& classes)
        : pulses_(pulses), table_(symbolTable(classes)) {}
    std::uint8_t operator[](std::size_t i) const { return table_[unitsAt(pulses_, i)]; }
    std::size_t size() const { return pulses_.size(); }

  private:
    const Sequence& pulses_;
    SymbolTable table_;
};

// Pulses in cycles are sorted once into a byte per pulse.
template <>
class Symbols<Pulses> {
  public:
    Symbols(const Pulses& pulses, const PulseClasses& classes) : symbols_(pulses.size()) {
        const SymbolTable table = symbolTable(classes);
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            symbols_[i] = table[unitsAt(pulses, i)];
        }
    }
    std::uint8_t operator[](std::size_t i) const { return symbols_[i]; }
    std::size_t size() const { return symbols_.size(); }

  private:
    std::vector<std::uint8_t> symbols_;
};

// Two bits per pulse: what the decoder took it for.
class PulseMarks {
  public:
    explicit PulseMarks(std::size_t n) : bits_((n + 3) / 4, 0) {}
    std::uint8_t operator[](std::size_t i) const { return (bits_[i / 4] >> (2 * (i % 4))) & 3; }
    void fill(std::size_t from, std::size_t to, std::uint8_t m) {
        for (; from < to && from % 4 != 0; ++from) {
            set(from, m);
        }
        const std::size_t wholeTo = to / 4 * 4;
        if (from < wholeTo) {
            std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(from / 4),
                      bits_.begin() + static_cast<std::ptrdiff_t>(wholeTo / 4),
                      static_cast<std::uint8_t>(m * 0x55));
            from = wholeTo;
        }
        for (; from < to; ++from) {
            set(from, m);
        }
    }

  private:
    void set(std::size_t i, std::uint8_t m) {
        std::uint8_t& b = bits_[i / 4];
        const unsigned shift = 2 * (i % 4);
        b = static_cast<std::uint8_t>((b & ~(3u << shift)) | (unsigned{m} << shift));
    }
    std::vector<std::uint8_t> bits_;
};

// The bits of the byte whose marker is at `at` (nine bit pairs after it, odd
// parity): true when every pair and the parity read. `value` keeps the bits
// that read, a pair in neither order counting as 0.
template <typename Sym>
bool byteBits(const Sym& sym, std::size_t at, unsigned& value) {
    value = 0;
    unsigned ones = 0;
    bool ok = true;
    for (unsigned bit = 0; bit < 9; ++bit) {
        const std::uint8_t a = sym[at + 2 + 2 * bit];
        const std::uint8_t b = sym[at + 3 + 2 * bit];
        unsigned one = 0;
        if (a == kMedium && b == kShort) {
            one = 1;
        } else if (!(a == kShort && b == kMedium)) {
            ok = false;
        }
        value |= bit < 8 ? one << bit : 0;
        ones += one;
    }
    return ok && (ones & 1) == 1;
}

// The byte starting at `at` (a long-medium marker, nine bit pairs, odd
// parity), if it reads.
template <typename Sym>
std::optional<std::uint8_t> byteAt(const Sym& sym, std::size_t at, std::size_t n) {
    if (at + rom::kPulsesPerByte > n || sym[at] != kLong || sym[at + 1] != kMedium) {
        return std::nullopt;
    }
    unsigned value = 0;
    if (!byteBits(sym, at, value)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

template <typename Sequence>
class Decoder {
  public:
    Decoder(const Sequence& pulses, const PulseClasses& classes)
        : pulses_(pulses),
          symbols_(pulses, classes),
          marks_(pulses.size()),
          fillBudget_(pulses.size()) {
        const double s = classes.fromHistogram ? classes.shortPeak : rom::kShortUnits;
        const double m = classes.fromHistogram ? classes.mediumPeak : rom::kMediumUnits;
        const double l = classes.fromHistogram ? classes.longPeak : rom::kLongUnits;
        nominalByteCycles_ = (l + 10 * m + 9 * s) * tap::kCyclesPerUnit;
        shortCycles_ = s * tap::kCyclesPerUnit;
        mediumCycles_ = m * tap::kCyclesPerUnit;
        longCycles_ = l * tap::kCyclesPerUnit;
    }

    std::vector<RawBlock> findBlocks();
    // Stretches of pulses outside every leader and block: first pulse and
    // the number of such pulses in the stretch.
    std::vector<Stretch> unrecognisedStretches() const;

  private:
    // Leaders of at least kLongLeader pulses end a stretch of unrecognised
    // pulses; shorter runs of short pulses may be part of one.
    enum Mark : std::uint8_t { kUnused = 0, kLeader = 1, kBlock = 2, kLongLeaderMark = 3 };
    void markLeader(std::size_t from, std::size_t to) {
        mark(from, to, to - from >= kLongLeader ? kLongLeaderMark : kLeader);
    }

    // A byte read from pulse lengths at a place where one is due.
    struct ByteRead {
        bool marker = false;  // a byte marker starts here
        bool ok = false;      // nine bit pairs and the parity (perhaps put right)
        unsigned value = 0;   // the bits as read, also when not ok
        float confidence = 0;
        SoftBits soft{};
    };
    // `speed` scales the nominal pulse lengths to the stretch being read.
    ByteRead readByte(std::size_t at, double speed) const;
    // Whether the end-of-data marker (long, short, then the trailer) is at `at`.
    bool endAt(std::size_t at, double speed) const;
    // Whether the pulses from `at` look like a trailer of short pulses (or a
    // pause, or the end of the tape, comes first).
    bool trailerFollows(std::size_t at, double speed) const;

    // Whether pulse `at` is a short one out of its class inside a leader:
    // neither far too short nor long, and short pulses follow.
    bool leaderGoesOn(std::size_t at) const;

    RawBlock decodeBlock(std::size_t start);
    bool endConfirmed(std::size_t at) const;
    // Whether a readable countdown byte lies within the next few bytes.
    bool countdownAhead(std::size_t at) const;
    void mark(std::size_t from, std::size_t to, Mark m) { marks_.fill(from, to, m); }
    // Pulses beyond what a data byte holds are pauses, not data.
    bool isPause(std::size_t i) const { return pulses_[i] > tap::kLongPulseCycles; }

    const Sequence& pulses_;
    Symbols<Sequence> symbols_;
    PulseMarks marks_;
    double nominalByteCycles_ = 0;
    double shortCycles_ = 0;  // the class peaks, in cycles
    double mediumCycles_ = 0;
    double longCycles_ = 0;
    // Byte places that damaged stretches may still fill on the whole tape.
    // Counted by time, a stretch of long pulses would otherwise stand for far
    // more bytes than the input holds pulses (hostile files ran out of memory).
    std::size_t fillBudget_ = 0;
};

template <typename Sequence>
bool Decoder<Sequence>::endConfirmed(std::size_t at) const {
    // A real end marker is followed by the trailer (short pulses), a pause or
    // the end of the tape; a click or noise after a long-short pair is not.
    const std::size_t n = symbols_.size();
    for (std::size_t k = at; k < n && k < at + kEndConfirmShorts; ++k) {
        if (isPause(k)) {
            return true;
        }
        if (symbols_[k] != kShort) {
            return false;
        }
    }
    return true;
}

template <typename Sequence>
bool Decoder<Sequence>::countdownAhead(std::size_t at) const {
    const std::size_t n = symbols_.size();
    const std::size_t until = std::min(n, at + kCountdownSearchPulses);
    auto countdown = [](unsigned v) {
        return (v <= rom::kFirstCountdown && v > rom::kFirstCountdown - rom::kCountdownSize) ||
               (v <= rom::kRepeatCountdown && v > rom::kRepeatCountdown - rom::kCountdownSize);
    };
    for (std::size_t k = at; k < until; ++k) {
        const std::optional<std::uint8_t> v = byteAt(symbols_, k, n);
        if (v && countdown(*v)) {
            return true;
        }
        const ByteRead read = readByte(k, 1.0);
        if (read.ok && countdown(read.value)) {
            return true;
        }
    }
    return false;
}

template <typename Sequence>
bool Decoder<Sequence>::trailerFollows(std::size_t at, double speed) const {
    // Short pulses add up to less than bit pairs would: the sum is compared,
    // since single pulses may stray across the short-medium boundary.
    const double s = shortCycles_ * speed;
    const double m = mediumCycles_ * speed;
    const double l = longCycles_ * speed;
    const std::size_t n = pulses_.size();
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = at; k < n && k < at + kEndConfirmShorts && !isPause(k); ++k) {
        const double p = pulses_[k];
        if (p < 0.6 * s || p > (m + l) / 2) {
            return false;
        }
        sum += p;
        ++count;
    }
    return sum <= static_cast<double>(count) * (s + (m - s) / 4);
}

template <typename Sequence>
bool Decoder<Sequence>::leaderGoesOn(std::size_t at) const {
    const double s = shortCycles_;
    const double m = mediumCycles_;
    const double l = longCycles_;
    const double p = at < pulses_.size() ? pulses_[at] : 0;
    return at + kEndConfirmShorts < pulses_.size() && p >= 0.6 * s && p <= (m + l) / 2 &&
           !isPause(at + kEndConfirmShorts) && trailerFollows(at + 1, 1.0);
}

template <typename Sequence>
bool Decoder<Sequence>::endAt(std::size_t at, double speed) const {
    const std::size_t n = symbols_.size();
    if (at + 1 >= n) {
        return false;
    }
    if (symbols_[at] == kLong && symbols_[at + 1] == kShort && endConfirmed(at + 2)) {
        return true;
    }
    // A long and a short pulse by their sum, between a pair of short pulses
    // and a byte marker, whatever class each falls in alone.
    const double s = shortCycles_ * speed;
    const double m = mediumCycles_ * speed;
    const double l = longCycles_ * speed;
    const double a = pulses_[at];
    const double sum = a + pulses_[at + 1];
    return a > (s + m) / 2 && sum >= 2 * s + (l - s) / 2 && sum <= l + m + (l - s) / 2 &&
           trailerFollows(at + 2, speed);
}

template <typename Sequence>
typename Decoder<Sequence>::ByteRead Decoder<Sequence>::readByte(std::size_t at,
                                                                 double speed) const {
    ByteRead r;
    if (at + rom::kPulsesPerByte > pulses_.size()) {
        return r;
    }
    const double s = shortCycles_ * speed;
    const double m = mediumCycles_ * speed;
    const double l = longCycles_ * speed;
    const double spacing = m - s;
    // The marker: a long and a medium pulse by their classes, or by their sum
    // (nearer a long and a medium than a short and a medium or two longs).
    const double markerSum = static_cast<double>(pulses_[at]) + pulses_[at + 1];
    r.marker = (symbols_[at] == kLong && symbols_[at + 1] == kMedium) ||
               (markerSum >= s + m + (l - s) / 2 && markerSum <= l + m + (l - s) / 2);
    if (!r.marker) {
        return r;
    }
    // Each pair adds up to a short and a medium pulse; the bit is 0 when the
    // second pulse is the longer. Edge jitter moves the shared edge of the
    // two pulses, so their difference stays clear where one pulse alone
    // crosses a class boundary.
    const double perSpacing = 1 / spacing;
    const double pairFrom = s + m - kPairSumTolerance * spacing;
    const double pairTo = s + m + kPairSumTolerance * spacing;
    bool pairs = true;
    double contrast = 0;
    std::array<double, 9> margins{};
    for (unsigned bit = 0; bit < 9; ++bit) {
        const double a = pulses_[at + 2 + 2 * bit];
        const double b = pulses_[at + 3 + 2 * bit];
        const bool pair = a + b >= pairFrom && a + b <= pairTo;
        margins[bit] = (b - a) * perSpacing;
        contrast += std::abs(margins[bit]);
        r.soft[bit] = pair ? softBit(margins[bit]) : 0;
        pairs = pairs && pair;
    }
    const ParityRead bits = parityDecode(margins, [](unsigned) { return kWeakMargin; });
    r.value = bits.value;
    r.ok = pairs && contrast >= 9 * kMinMeanMargin && bits.ok;
    r.confidence = r.ok ? bits.confidence : 0;
    return r;
}

template <typename Sequence>
RawBlock Decoder<Sequence>::decodeBlock(std::size_t start) {
    const std::size_t n = symbols_.size();
    const Symbols<Sequence>& sym = symbols_;
    RawBlock block;
    block.start = start;
    std::size_t pos = start;
    // The length of a byte (every byte lasts the same, whatever its bits),
    // followed over the recent good bytes so speed drift is tracked.
    double byteCycles = nominalByteCycles_;
    std::size_t goodBytes = 0;
    // What rounding the byte places of damaged stretches left over: a split
    // or false marker cuts a byte place in parts, and the parts must add up.
    double carry = 0;
    while (pos < n && block.bytes.size() < kMaxBlockBytes) {
        // A byte that reads is no end-of-data marker: a trailer holds no bit
        // pairs.
        const double speed = byteCycles / nominalByteCycles_;
        const ByteRead read = readByte(pos, speed);
        if (!read.ok && endAt(pos, speed)) {
            pos += 2;
            break;
        }
        const bool marker = read.marker;
        const unsigned value = read.value;
        if (marker) {
            if (read.ok) {
                block.bytes.push_back(static_cast<std::uint8_t>(value));
                block.good.push_back(1);
                block.confidence.push_back(read.confidence);
                block.soft.push_back(read.soft);
                double cycles = 0;
                for (std::size_t k = pos; k < pos + rom::kPulsesPerByte; ++k) {
                    cycles += pulses_[k];
                }
                ++goodBytes;
                const double weight =
                    1.0 / static_cast<double>(std::min(goodBytes, kByteLengthMemory));
                byteCycles += weight * (cycles - byteCycles);
                carry = 0;
                pos += rom::kPulsesPerByte;
                continue;
            }
        }
        // A damaged byte or no marker here: find the next byte marker, and
        // count the byte places passed by the time they took (every byte
        // lasts the same, whatever its bits).
        std::size_t k = pos;
        double elapsed = 0;
        if (sym[k] == kLong) {
            elapsed += pulses_[k];
            ++k;
        }
        std::size_t shorts = 0;
        bool stop = false;
        while (k < n && sym[k] != kLong) {
            if (pulses_[k] > kMaxGapBytes * byteCycles || k - pos >= kMaxResyncPulses) {
                stop = true;
                break;
            }
            if (sym[k] == kShort) {
                if (++shorts >= kMinLeader) {
                    // The next leader: this copy ended without its marker.
                    k -= shorts - 1;
                    stop = true;
                    break;
                }
            } else {
                shorts = 0;
            }
            elapsed += pulses_[k];
            ++k;
        }
        // A damaged byte keeps what could be read of it in its place. Up to a
        // gap or the next leader the pulses belong to this copy; at the end
        // of the tape or after too many pulses without a marker nothing more
        // is counted.
        const bool tooFar = k - pos >= kMaxResyncPulses;
        // A marker whose place the time does not reach lies inside a byte
        // already counted (a false one).
        const double exact = elapsed / byteCycles + carry;
        const long long rounded = (tooFar || k >= n) ? 0 : std::llround(exact);
        carry = exact - static_cast<double>(rounded);
        std::size_t places = static_cast<std::size_t>(std::max(rounded, 0LL));
        if (marker && places > 0) {
            block.bytes.push_back(static_cast<std::uint8_t>(value));
            block.good.push_back(0);
            block.confidence.push_back(0);
            block.soft.push_back(read.soft);
            --places;
        }
        places = std::min({places, fillBudget_, kMaxBlockBytes - block.bytes.size()});
        fillBudget_ -= places;
        block.bytes.insert(block.bytes.end(), places, 0);
        block.good.insert(block.good.end(), places, 0);
        block.confidence.insert(block.confidence.end(), places, 0);
        block.soft.insert(block.soft.end(), places, SoftBits{});
        if (stop || k >= n) {
            pos = tooFar ? pos : k;
            break;
        }
        pos = k;
    }
    block.end = std::min(pos, n);
    return block;
}

template <typename Sequence>
std::vector<RawBlock> Decoder<Sequence>::findBlocks() {
    std::vector<RawBlock> blocks;
    const std::size_t n = symbols_.size();
    std::size_t i = 0;
    std::size_t run = 0;
    std::size_t runStart = 0;
    while (i < n) {
        const std::uint8_t s = symbols_[i];
        if (s == kShort) {
            if (run == 0) {
                runStart = i;
            }
            ++run;
            ++i;
            continue;
        }
        // A short pulse that jitter moved out of its class does not end a
        // leader that goes on after it.
        if (run > 0 && leaderGoesOn(i)) {
            ++run;
            ++i;
            continue;
        }
        // A block starts after a leader with its first byte marker, or,
        // when that is damaged, where countdown bytes follow.
        if (run >= kMinLeader &&
            ((s == kLong && i + 1 < n && symbols_[i + 1] == kMedium) || countdownAhead(i))) {
            RawBlock block = decodeBlock(i);
            if (!block.bytes.empty()) {
                markLeader(runStart, i);
                mark(i, block.end, kBlock);
                block.leaderStart = runStart;
                block.leaderLength = run;
                i = block.end;
                run = 0;
                blocks.push_back(std::move(block));
                continue;
            }
        }
        if (run >= kMinLeader) {
            markLeader(runStart, i);
        }
        run = 0;
        ++i;
    }
    if (run >= kMinLeader) {
        markLeader(runStart, n);
    }
    return blocks;
}

template <typename Sequence>
std::vector<Stretch> Decoder<Sequence>::unrecognisedStretches() const {
    // A stretch runs over unused pulses and leaders between them; blocks and
    // pauses end it. Its count is of the unused pulses only; it ends after
    // the last of them.
    std::vector<Stretch> stretches;
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t last = 0;
    auto close = [&] {
        if (count >= kMinUnrecognised) {
            stretches.push_back(Stretch{first, count, last + 1});
        }
        count = 0;
    };
    for (std::size_t i = 0; i < pulses_.size(); ++i) {
        if (marks_[i] == kBlock || marks_[i] == kLongLeaderMark || isPause(i)) {
            close();
        } else if (marks_[i] == kUnused) {
            if (count == 0) {
                first = i;
            }
            last = i;
            ++count;
        }
    }
    close();
    return stretches;
}

int copyNumber(const RawBlock& block) {
    int first = 0;
    int repeat = 0;
    for (std::size_t i = 0; i < rom::kCountdownSize && i < block.bytes.size(); ++i) {
        if (!block.good[i]) {
            continue;
        }
        first += block.bytes[i] == rom::kFirstCountdown - i;
        repeat += block.bytes[i] == rom::kRepeatCountdown - i;
    }
    if (first != repeat) {
        return first > repeat ? 1 : 2;
    }
    return block.leaderLength < kRepeatLeaderLimit ? 2 : 1;
}

std::vector<BlockPair> pairCopies(std::vector<RawBlock>& blocks) {
    for (RawBlock& b : blocks) {
        b.copy = copyNumber(b);
    }
    std::vector<BlockPair> pairs;
    for (std::size_t i = 0; i < blocks.size();) {
        BlockPair pair;
        if (blocks[i].copy == 1) {
            pair.copies[0] = &blocks[i];
            if (i + 1 < blocks.size() && blocks[i + 1].copy == 2) {
                pair.copies[1] = &blocks[i + 1];
                ++i;
            }
        } else {
            pair.copies[1] = &blocks[i];
        }
        ++i;
        pairs.push_back(pair);
    }
    return pairs;
}

// The state of one copy holding `expected` payload bytes.
CopyState copyState(const RawBlock* block, std::size_t expected) {
    if (!block) {
        return CopyState::Missing;
    }
    const std::size_t wanted = rom::kCountdownSize + expected + 1;
    if (block->bytes.size() < wanted) {
        return CopyState::CutShort;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = rom::kCountdownSize; i < wanted; ++i) {
        if (!block->good[i]) {
            return CopyState::Damaged;
        }
        sum ^= block->bytes[i];
    }
    return sum == 0 ? CopyState::Ok : CopyState::Damaged;
}

// The readings on offer for one byte of a block: each value the bits read
// (in the copies that read the byte, weighed together) allow with its parity,
// and what it costs: the sum of the margins of the bits it takes as read
// wrongly. Only weak bits (or bits the copies disagree on) may be taken so.
struct Candidate {
    std::uint8_t value = 0;
    float cost = 0;
};

// How one byte of a block was read in the copies.
struct ByteReadings {
    std::vector<Candidate> candidates;  // cheapest first; empty when unreadable
    int readers = 0;                    // copies whose bits were weighed
    // The copies' own readings (their parity put right by a weak bit, when
    // one was), for those that read the byte.
    std::array<std::optional<std::uint8_t>, 2> copyValue;
    std::array<bool, 2> copyClean{false, false};  // parity held without a repair
    std::uint8_t fallback = 0;                    // a value to keep when unreadable
};

// A bit may be taken as read wrongly when its margin is below kWeakMargin for
// each copy that read it. So many such bits in a byte are the most weighed.
constexpr int kMaxWeakBits = 9;

ByteReadings byteReadings(const BlockPair& pair, std::size_t at) {
    ByteReadings r;
    std::array<const RawBlock*, 2> good{};
    std::array<const RawBlock*, 2> reaching{};
    for (int c = 0; c < 2; ++c) {
        const RawBlock* b = pair.copies[c];
        if (b && at < b->bytes.size()) {
            reaching[c] = b;
            if (b->good[at]) {
                good[c] = b;
                r.copyValue[c] = b->bytes[at];
            }
        }
    }
    for (const RawBlock* b : reaching) {
        if (b) {
            r.fallback = b->bytes[at];
            break;
        }
    }
    for (const RawBlock* b : good) {
        if (b) {
            r.fallback = b->bytes[at];
            break;
        }
    }
    // The copies that read the byte are weighed; when neither did, whatever
    // bits each read, as long as every bit was read and clearly.
    const bool anyGood = good[0] || good[1];
    const std::array<const RawBlock*, 2>& readers = anyGood ? good : reaching;
    std::array<double, 9> margins{};
    std::array<bool, 9> weak{};
    int readings = 0;
    int contrast = 0;
    bool everyBit = true;
    for (unsigned bit = 0; bit < 9; ++bit) {
        int sum = 0;
        int count = 0;
        int signs = 0;
        for (const RawBlock* b : readers) {
            if (!b) {
                continue;
            }
            const int s = b->soft[at][bit];
            sum += s;
            count += s != 0 ? 1 : 0;
            contrast += std::abs(s);
            signs |= s > 0 ? 1 : s < 0 ? 2 : 0;
        }
        margins[bit] = sum / kSoftScale;
        readings += count;
        everyBit = everyBit && count > 0;
        weak[bit] = std::abs(margins[bit]) < kWeakMargin * std::max(count, 1) || signs == 3;
    }
    for (int c = 0; c < 2; ++c) {
        if (readers[c]) {
            ++r.readers;
        }
    }
    if (r.readers == 0 || !everyBit ||
        (!anyGood && contrast < kMinMeanMargin * kSoftScale * readings)) {
        return r;
    }
    for (int c = 0; c < 2; ++c) {
        if (good[c]) {
            unsigned ones = 0;
            unsigned value = 0;
            for (unsigned bit = 0; bit < 9; ++bit) {
                const unsigned one = good[c]->soft[at][bit] < 0 ? 1 : 0;
                ones += one;
                value |= bit < 8 ? one << bit : 0;
            }
            r.copyClean[c] = (ones & 1) == 1 && value == good[c]->bytes[at];
        }
    }
    // Every choice of weak bits to take as wrong that leaves the parity odd.
    std::array<unsigned, 9> weakBits{};
    int weakCount = 0;
    unsigned hard = 0;
    unsigned ones = 0;
    for (unsigned bit = 0; bit < 9; ++bit) {
        const unsigned one = margins[bit] < 0 ? 1 : 0;
        hard |= one << bit;
        ones += one;
        if (weak[bit] && weakCount < kMaxWeakBits) {
            weakBits[static_cast<std::size_t>(weakCount++)] = bit;
        }
    }
    for (unsigned subset = 0; subset < (1u << weakCount); ++subset) {
        unsigned flips = 0;
        double cost = 0;
        for (int k = 0; k < weakCount; ++k) {
            if (subset & (1u << k)) {
                flips |= 1u << weakBits[static_cast<std::size_t>(k)];
                cost += std::abs(margins[weakBits[static_cast<std::size_t>(k)]]);
            }
        }
        if (((ones + static_cast<unsigned>(std::popcount(flips))) & 1) == 1) {
            r.candidates.push_back(
                {static_cast<std::uint8_t>((hard ^ flips) & 0xFF), static_cast<float>(cost)});
        }
    }
    // The parity bit alone makes no other value: each value once, at its
    // lowest cost.
    if (r.candidates.size() > 1) {
        std::sort(r.candidates.begin(), r.candidates.end(),
                  [](const Candidate& a, const Candidate& b) {
                      return a.value != b.value ? a.value < b.value : a.cost < b.cost;
                  });
        r.candidates.erase(
            std::unique(r.candidates.begin(), r.candidates.end(),
                        [](const Candidate& a, const Candidate& b) { return a.value == b.value; }),
            r.candidates.end());
    }
    std::stable_sort(r.candidates.begin(), r.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    return r;
}

// How much a margin is worth in a copy: the log-likelihood ratio per margin
// unit of a bit read with Gaussian noise, 2 mu / sigma^2, from the median and
// the spread (median absolute deviation) of the bits' margins in the good
// bytes of the block. The spread has a floor, so that a clean block does not
// make any lead look certain.
constexpr double kMinSpread = 0.08;

double marginWeight(const BlockPair& pair, std::size_t from, std::size_t to) {
    std::array<std::uint64_t, 128> counts{};
    std::uint64_t total = 0;
    for (const RawBlock* b : pair.copies) {
        if (!b) {
            continue;
        }
        for (std::size_t at = from; at < to && at < b->bytes.size(); ++at) {
            if (!b->good[at]) {
                continue;
            }
            for (const std::int8_t s : b->soft[at]) {
                ++counts[static_cast<std::size_t>(std::abs(int{s}))];
                ++total;
            }
        }
    }
    if (total == 0) {
        return 2 / (kMinSpread * kMinSpread);
    }
    auto quantile = [&](const std::array<std::uint64_t, 128>& c, std::uint64_t rank) {
        std::uint64_t sum = 0;
        for (std::size_t v = 0; v < c.size(); ++v) {
            sum += c[v];
            if (sum > rank) {
                return static_cast<int>(v);
            }
        }
        return static_cast<int>(c.size() - 1);
    };
    const int median = quantile(counts, total / 2);
    std::array<std::uint64_t, 128> deviations{};
    for (std::size_t v = 0; v < counts.size(); ++v) {
        deviations[static_cast<std::size_t>(std::abs(static_cast<int>(v) - median))] += counts[v];
    }
    const double mu = median / kSoftScale;
    const double sigma =
        std::max(kMinSpread, 1.4826 * quantile(deviations, total / 2) / kSoftScale);
    return 2 * std::max(mu, kWeakMargin) / (sigma * sigma);
}

// The rule for calling a block ok when its bytes have more than one reading
// on offer. The checksum may settle between readings that are about as
// likely as each other, but not overrule clearly likelier ones: when the
// likeliest reading of every byte fails the checksum and the cheapest
// combination that passes costs more than kMaxOverrule in margins, an error
// that the readings do not show explains the block as well, and it fails its
// checksum. When several combinations pass, the chosen one must lead every
// other by at least kMinLead (a clearly read bit), and the chance that
// another is the recording, weighing all of them by their margins against
// the noise measured in the block, must stay below kMaxDoubt. In the sweep
// of harsh recordings (bench_false_ok) the blocks that came back with wrong
// bytes had overruled 0.69 to 1.1 margins; blocks read right, 0.25 at most
// but for a few.
constexpr float kMaxOverrule = 0.25f;
// When the checksum chose, the chance that it matched an error no reading
// shows must stay below kMaxHidden; a byte made of gross errors passes its
// parity half the time.
constexpr double kMaxHidden = 1e-3;
constexpr double kParityPassesGross = 0.5;
constexpr float kMinLead = 1.0f;
constexpr double kMaxDoubt = 1e-6;
// Blocks with more bytes in doubt than this are not weighed: they are damaged.
constexpr std::size_t kMaxUncertainBytes = 8192;

// The two cheapest combinations of readings with each exclusive or of the
// bytes weighed, and the weight of all of them.
struct Syndromes {
    static constexpr float kNone = std::numeric_limits<float>::infinity();
    std::array<float, 256> first;
    std::array<float, 256> second;
    std::array<double, 256> weight{};
    double logScale = 0;
    Syndromes() {
        first.fill(kNone);
        second.fill(kNone);
    }
    void offer(unsigned s, float cost) {
        if (cost < first[s]) {
            second[s] = first[s];
            first[s] = cost;
        } else if (cost < second[s]) {
            second[s] = cost;
        }
    }
};

// A block from both copies. A byte is vouched for by a clean read or by both
// copies agreeing; every other byte has its readings on offer, and of the
// combinations of them that pass the checksum the cheapest is taken, ok by
// the rule above kMaxOverrule. The bytes put right are counted by how.
Merge merge(const BlockPair& pair, std::optional<std::size_t> expectedLength) {
    std::size_t expected = 0;
    if (expectedLength) {
        expected = *expectedLength;
    } else {
        for (const RawBlock* c : pair.copies) {
            if (c && c->bytes.size() > rom::kCountdownSize + 1) {
                expected = std::max(expected, c->bytes.size() - rom::kCountdownSize - 1);
            }
        }
    }
    Merge m;
    MergedBlock& block = m.block;
    block.expected = expected;
    for (int c = 0; c < 2; ++c) {
        if (const RawBlock* copy = pair.copies[c]) {
            block.spans[c] = {copy->leaderStart, copy->start, copy->end};
        }
        block.copies[c] = copyState(pair.copies[c], expected);
    }
    // The readings of every byte, the checksum last.
    std::vector<ByteReadings> bytes;
    bytes.reserve(expected + 1);
    bool complete = true;
    for (std::size_t i = 0; i <= expected; ++i) {
        const std::size_t at = rom::kCountdownSize + i;
        const bool reached =
            std::any_of(pair.copies.begin(), pair.copies.end(),
                        [at](const RawBlock* c) { return c && at < c->bytes.size(); });
        if (!reached) {
            break;  // neither copy reaches this far
        }
        bytes.push_back(byteReadings(pair, at));
        const bool readable = !bytes.back().candidates.empty();
        complete = complete && readable;
        if (i < expected) {
            block.payload.push_back(readable ? bytes.back().candidates[0].value
                                             : bytes.back().fallback);
            m.resolved.push_back(readable ? 1 : 0);
            block.unreadable += readable ? 0 : 1;
        }
    }
    complete = complete && bytes.size() == expected + 1;
    std::vector<std::size_t> uncertain;
    unsigned syndrome = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i].candidates.size() > 1) {
            uncertain.push_back(i);
        } else if (!bytes[i].candidates.empty()) {
            syndrome ^= bytes[i].candidates[0].value;
        }
    }
    std::vector<std::size_t> choice(bytes.size(), 0);  // candidate taken per byte
    std::size_t reachable = 1;  // checksums the combinations of readings reach
    if (complete && uncertain.size() <= kMaxUncertainBytes) {
        const double lambda =
            marginWeight(pair, rom::kCountdownSize, rom::kCountdownSize + expected + 1);
        // Over the bytes in doubt, the cheapest combinations that end at each
        // exclusive or, with the way back to the cheapest.
        Syndromes state;
        state.first[syndrome] = 0;
        state.weight[syndrome] = 1;
        std::vector<std::array<std::uint16_t, 256>> from(uncertain.size());
        std::vector<std::array<std::uint8_t, 256>> taken(uncertain.size());
        for (std::size_t u = 0; u < uncertain.size(); ++u) {
            const std::vector<Candidate>& cands = bytes[uncertain[u]].candidates;
            Syndromes next;
            next.logScale = state.logScale;
            for (unsigned s = 0; s < 256; ++s) {
                if (state.first[s] == Syndromes::kNone) {
                    continue;
                }
                for (std::size_t k = 0; k < cands.size(); ++k) {
                    const unsigned t = s ^ cands[k].value;
                    const float cost = state.first[s] + cands[k].cost;
                    if (cost < next.first[t]) {
                        from[u][t] = static_cast<std::uint16_t>(s);
                        taken[u][t] = static_cast<std::uint8_t>(k);
                    }
                    next.offer(t, cost);
                    next.offer(t, state.second[s] + cands[k].cost);
                    next.weight[t] +=
                        state.weight[s] * std::exp(-lambda * (cands[k].cost - cands[0].cost));
                }
            }
            const double most = *std::max_element(next.weight.begin(), next.weight.end());
            if (most > 0) {
                for (double& w : next.weight) {
                    w /= most;
                }
                next.logScale += std::log(most);
            }
            state = next;
        }
        reachable = static_cast<std::size_t>(
            std::count_if(state.first.begin(), state.first.end(),
                          [](float cost) { return cost != Syndromes::kNone; }));
        if (state.first[0] != Syndromes::kNone) {
            unsigned s = 0;
            for (std::size_t u = uncertain.size(); u-- > 0;) {
                choice[uncertain[u]] = taken[u][s];
                s = from[u][s];
            }
            double base = 0;
            for (const std::size_t i : uncertain) {
                base += bytes[i].candidates[0].cost;
            }
            // The weight of the cheapest combination against all that pass.
            const double logBest = -lambda * (state.first[0] - base);
            const double logAll = std::log(state.weight[0]) + state.logScale;
            const double doubt = -std::expm1(std::min(0.0, logBest - logAll));
            const float lead = state.second[0] - state.first[0];
            block.overruled = static_cast<float>(state.first[0] - base);
            block.lead = lead;
            block.doubt = doubt;
            if (block.overruled > kMaxOverrule) {
                // The likeliest readings stay, and fail the checksum.
                std::fill(choice.begin(), choice.end(), 0);
            } else {
                block.checksumOk = true;
                if (state.second[0] != Syndromes::kNone && (lead < kMinLead || doubt > kMaxDoubt)) {
                    block.uncertain = uncertain.size();
                }
            }
        }
    } else if (complete) {
        block.uncertain = uncertain.size();
    }
    // The payload as chosen, and how each byte came to its value.
    std::array<std::size_t, 2> agreeing{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const ByteReadings& r = bytes[i];
        if (r.candidates.empty()) {
            continue;
        }
        const std::uint8_t value = r.candidates[choice[i]].value;
        if (i < expected) {
            block.payload[i] = value;
        }
        for (int c = 0; c < 2; ++c) {
            agreeing[c] += r.copyValue[c] == value ? 1 : 0;
        }
    }
    // Bytes are counted against the copy that gave most of them.
    const int main = agreeing[1] > agreeing[0] ? 1 : 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const ByteReadings& r = bytes[i];
        if (r.candidates.empty()) {
            continue;
        }
        const std::uint8_t value = r.candidates[choice[i]].value;
        const bool both = r.copyValue[0] == value && r.copyValue[1] == value;
        const bool clean =
            r.copyValue[main] == value && r.copyClean[main] && (!r.copyValue[1 - main] || both);
        if (both || clean) {
            continue;  // vouched for
        }
        // The checksum chose the value when another reading of the byte was
        // as likely or more.
        const float cost = r.candidates[choice[i]].cost;
        const bool rivalled = std::any_of(
            r.candidates.begin(), r.candidates.end(),
            [&](const Candidate& other) { return other.value != value && other.cost <= cost; });
        if (rivalled) {
            ++block.repaired.byChecksum;
        } else if (r.readers == 2) {
            ++block.repaired.fromBothCopies;
        } else if (r.copyValue[1 - main] == value && r.copyClean[1 - main]) {
            ++block.repaired.fromOtherCopy;
        } else {
            ++block.repaired.byParity;
        }
    }
    // Where the checksum chose a reading, it no longer checks the bytes that
    // rest on one copy's clean read: a gross error there (a pulse lost or
    // made up reads as a byte with the right parity half the time) would
    // have been matched by some combination of the readings as likely as
    // not. Each copy's rate of such errors is taken from its bytes that did
    // not read.
    if (block.repaired.byChecksum > 0 && block.checksumOk && block.uncertain == 0) {
        double expectedHidden = 0;
        for (int c = 0; c < 2; ++c) {
            std::size_t reached = 0;
            std::size_t failed = 0;
            std::size_t alone = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const RawBlock* b = pair.copies[c];
                const std::size_t at = rom::kCountdownSize + i;
                if (!b || at >= b->bytes.size()) {
                    continue;
                }
                ++reached;
                failed += b->good[at] ? 0 : 1;
                alone += bytes[i].copyValue[c] && !bytes[i].copyValue[1 - c] ? 1 : 0;
            }
            expectedHidden += kParityPassesGross * static_cast<double>(failed + 1) /
                              static_cast<double>(reached + 2) * static_cast<double>(alone);
        }
        block.hidden = std::min(1.0, expectedHidden * static_cast<double>(reachable) / 256);
        if (block.hidden > kMaxHidden) {
            block.uncertain = std::max<std::size_t>(uncertain.size(), 1);
        }
    }
    return m;
}

bool fieldsReadable(const Merge& m) {
    if (m.resolved.size() < kHeaderFieldsSize) {
        return false;
    }
    return std::all_of(m.resolved.begin(), m.resolved.begin() + kHeaderFieldsSize,
                       [](std::uint8_t r) { return r != 0; });
}

bool headerSized(const BlockPair& pair) {
    for (const RawBlock* c : pair.copies) {
        if (c && c->bytes.size() + 1 >= kHeaderBlockBytes &&
            c->bytes.size() <= kHeaderBlockBytes + 1) {
            return true;
        }
    }
    return false;
}

// Whether a block that should be a program's data is a new header instead
// (the data block was lost).
bool looksLikeHeader(const BlockPair& pair) {
    for (const RawBlock* c : pair.copies) {
        if (c && c->bytes.size() == kHeaderBlockBytes && c->good[rom::kCountdownSize]) {
            const std::uint8_t type = c->bytes[rom::kCountdownSize];
            if (type == rom::kRelocatableProgram || type == rom::kAbsoluteProgram ||
                type == rom::kDataFileHeader || type == rom::kEndOfTape) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool TapeEntry::fileOk() const {
    if (kind == EntryKind::Program) {
        return header.ok() && !dataMissing && data.ok();
    }
    if (kind == EntryKind::DataFile) {
        return header.ok() && damagedBlocks == 0;
    }
    return false;
}

std::uint16_t TapeEntry::loadAddress() const {
    return type == rom::kRelocatableProgram ? rom::kBasicStart : start;
}

namespace {

template <typename Sequence>
TapeAnalysis analyse(const Sequence& pulses, const std::optional<PulseClasses>& classes) {
    TapeAnalysis analysis;
    analysis.histogram = pulseHistogram(pulses);
    analysis.classes = classes ? *classes : classesFromHistogram(analysis.histogram);
    const TimeIndex<Sequence> time(pulses);
    analysis.totalCycles = time.total();

    Decoder<Sequence> decoder(pulses, analysis.classes);
    std::vector<RawBlock> blocks = decoder.findBlocks();
    const std::vector<BlockPair> pairs = pairCopies(blocks);

    std::vector<TapeEntry>& entries = analysis.entries;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t program = kNone;   // the entry waiting for its data block
    std::size_t dataFile = kNone;  // the entry taking its data blocks
    auto newEntry = [&](EntryKind kind, const BlockPair& pair) -> TapeEntry& {
        TapeEntry e;
        e.kind = kind;
        e.firstPulse = pair.any().leaderStart;
        e.seconds = time.seconds(e.firstPulse);
        e.endPulse = pairEnd(pair);
        entries.push_back(e);
        return entries.back();
    };

    for (const BlockPair& pair : pairs) {
        if (program != kNone) {
            TapeEntry& p = entries[program];
            const std::size_t length = rom::programLength(p.start, p.end);
            const bool validAddresses = length > 0 || p.start == p.end;
            if (length == rom::kHeaderSize || !looksLikeHeader(pair)) {
                p.endPulse = std::max(p.endPulse, pairEnd(pair));
                p.data =
                    merge(pair, validAddresses ? std::optional<std::size_t>(length) : std::nullopt)
                        .block;
                program = kNone;
                continue;
            }
            p.dataMissing = true;
            program = kNone;
        }
        if (!headerSized(pair)) {
            TapeEntry& e = newEntry(EntryKind::LoneBlock, pair);
            e.data = merge(pair, std::nullopt).block;
            dataFile = kNone;
            continue;
        }
        const Merge header = merge(pair, rom::kHeaderSize);
        if (!fieldsReadable(header)) {
            TapeEntry& e = newEntry(EntryKind::LoneBlock, pair);
            e.header = header.block;
            e.data = header.block;
            dataFile = kNone;
            continue;
        }
        const std::vector<std::uint8_t>& h = header.block.payload;
        const std::uint8_t type = h[0];
        if (type == rom::kDataFileBlock && dataFile != kNone) {
            TapeEntry& f = entries[dataFile];
            ++f.dataBlocks;
            f.endPulse = std::max(f.endPulse, pairEnd(pair));
            f.damagedBlocks += header.block.ok() ? 0 : 1;
            continue;
        }
        EntryKind kind = EntryKind::UnknownHeader;
        switch (type) {
            case rom::kRelocatableProgram:
            case rom::kAbsoluteProgram:
                kind = EntryKind::Program;
                break;
            case rom::kDataFileHeader:
                kind = EntryKind::DataFile;
                break;
            case rom::kEndOfTape:
                kind = EntryKind::EndOfTape;
                break;
            case rom::kDataFileBlock:
                kind = EntryKind::LoneBlock;
                break;
            default:
                break;
        }
        TapeEntry& e = newEntry(kind, pair);
        e.type = type;
        e.start = static_cast<std::uint16_t>(h[1] | (h[2] << 8));
        e.end = static_cast<std::uint16_t>(h[3] | (h[4] << 8));
        std::copy_n(h.begin() + rom::kHeaderNameOffset, kNameSize, e.name.begin());
        e.header = header.block;
        if (kind == EntryKind::LoneBlock) {
            e.data = header.block;
        }
        dataFile = kNone;
        if (kind == EntryKind::Program) {
            program = entries.size() - 1;
        } else if (kind == EntryKind::DataFile) {
            dataFile = entries.size() - 1;
        }
    }
    if (program != kNone) {
        entries[program].dataMissing = true;
    }

    for (const auto& [first, count, end] : decoder.unrecognisedStretches()) {
        TapeEntry e;
        e.kind = EntryKind::Unrecognised;
        e.firstPulse = first;
        e.pulseCount = count;
        e.endPulse = end;
        e.seconds = time.seconds(first);
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TapeEntry& a, const TapeEntry& b) {
        return a.firstPulse < b.firstPulse;
    });
    return analysis;
}

}  // namespace

TapeAnalysis analyseTape(const Pulses& pulses) {
    return analyse(pulses, std::nullopt);
}

TapeAnalysis analyseTape(const CompactPulses& pulses) {
    return analyse(pulses, std::nullopt);
}

TapeAnalysis analyseTape(const Pulses& pulses, const PulseClasses& classes) {
    return analyse(pulses, classes);
}

TapeAnalysis analyseTape(const CompactPulses& pulses, const PulseClasses& classes) {
    return analyse(pulses, classes);
}

std::size_t readableBytes(const Pulses& pulses) {
    return readableBytes(pulses, classesFromHistogram(pulseHistogram(pulses)));
}

namespace {

template <typename Sequence>
std::size_t countReadableBytes(const Sequence& pulses, const PulseClasses& classes) {
    const Symbols<Sequence> symbols(pulses, classes);
    std::size_t count = 0;
    for (std::size_t i = 0; i < symbols.size();) {
        if (byteAt(symbols, i, symbols.size())) {
            ++count;
            i += rom::kPulsesPerByte;
        } else {
            ++i;
        }
    }
    return count;
}

}  // namespace

std::size_t readableBytes(const Pulses& pulses, const PulseClasses& classes) {
    return countReadableBytes(pulses, classes);
}

std::size_t readableBytes(const CompactPulses& pulses, const PulseClasses& classes) {
    return countReadableBytes(pulses, classes);
}

}  // namespace c64::tape64
