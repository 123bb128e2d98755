// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace c64::tape64::testing {

namespace {

// Pulses of the conversion on either side of the one that meets the truth's
// edge in time.
constexpr std::ptrdiff_t kBand = 16;
// At most this many pulses merged into one or split from one in a step (noise
// in a pause makes many).
constexpr std::size_t kMostPieces = 255;
// What a missed or invented edge costs, in cycles of error: more than any
// measuring error of a pulse that is still there, less than a pulse.
constexpr double kEdgeCost = 120;

// Errors up to this many cycles count towards a class's bias; larger ones are
// misreadings, counted in the shares.
constexpr double kBiasRange = 64;

// The offset between the two time lines follows each row's best cell by
// this part.
constexpr double kOffsetGain = 0.05;
// A new offset is taken once this many rows in a row agree on it.
constexpr std::size_t kJumpRows = 8;

// The moves of the alignment, stored per cell for the way back.
enum Move : std::uint8_t {
    kNone = 0,
    kMatch,      // one pulse for one
    kMerge,      // `pieces` truth pulses as one converted pulse
    kSplit,      // one truth pulse as `pieces` converted pulses
    kSkipTruth,  // a truth pulse with no converted pulse
    kSkipConverted,
};

struct Step {
    Move move = kNone;
    std::uint8_t pieces = 0;
};

// When each pulse starts, from the first one's start.
std::vector<double> startTimes(std::span<const double> lengths) {
    std::vector<double> t(lengths.size() + 1, 0.0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        t[i + 1] = t[i] + lengths[i];
    }
    return t;
}

}  // namespace

PulseAlignment alignPulses(std::span<const double> truth, std::span<const double> converted) {
    const std::size_t n = truth.size();
    const std::size_t m = converted.size();
    const std::vector<double> ta = startTimes(truth);
    const std::vector<double> tb = startTimes(converted);
    // Row i (truth pulses taken) holds columns [low[i], high[i]]: those
    // within kBand of the converted edge that meets the truth's edge i in
    // time, and all the way to the one that meets edge i + 1 (edges invented
    // within a long pulse, such as noise in a pause). The conversion's time
    // line is later by a delay (filters) and its rounded lengths drift from
    // the truth's over a long tape: the offset between them follows the best
    // cell of each row, where that lies near the time expected.
    const auto last = static_cast<std::ptrdiff_t>(m);
    std::vector<std::ptrdiff_t> low(n + 1), high(n + 1);
    std::vector<std::size_t> rowStart(n + 2, 0);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<float> cost;
    std::vector<Step> steps;
    auto cell = [&](std::size_t i, std::ptrdiff_t j) -> std::ptrdiff_t {
        return j >= low[i] && j <= high[i] ? static_cast<std::ptrdiff_t>(rowStart[i]) + (j - low[i])
                                           : -1;
    };
    auto costAt = [&](std::size_t i, std::ptrdiff_t j) {
        const std::ptrdiff_t c = cell(i, j);
        return c < 0 ? inf : static_cast<double>(cost[static_cast<std::size_t>(c)]);
    };
    auto meeting = [&](double time) {
        return std::lower_bound(tb.begin(), tb.end(), time) - tb.begin();
    };
    double offset = 0;
    double candidate = 0;
    std::size_t agreeing = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        const std::ptrdiff_t centre = meeting(ta[i] + offset);
        const std::ptrdiff_t next = meeting(ta[std::min(i + 1, n)] + offset);
        low[i] = std::clamp<std::ptrdiff_t>(centre - kBand, 0, last);
        high[i] = std::clamp<std::ptrdiff_t>(std::max(centre, next) + kBand, 0, last);
        if (i > 0) {
            low[i] = std::max(low[i], low[i - 1]);
            high[i] = std::max(high[i], high[i - 1]);
        }
        if (i == n) {
            high[i] = last;  // the path ends in the corner
        }
        rowStart[i + 1] = rowStart[i] + static_cast<std::size_t>(high[i] - low[i] + 1);
        cost.resize(rowStart[i + 1], static_cast<float>(inf));
        steps.resize(rowStart[i + 1]);
        double rowBest = inf;
        std::ptrdiff_t best = centre;
        for (std::ptrdiff_t j = low[i]; j <= high[i]; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            double value = inf;
            Step step;
            if (i == 0 && j == 0) {
                value = 0;
            }
            auto consider = [&](double v, Move move, std::size_t pieces) {
                if (v < value) {
                    value = v;
                    step = {move, static_cast<std::uint8_t>(pieces)};
                }
            };
            if (i > 0 && j > 0) {
                consider(costAt(i - 1, j - 1) + std::abs(truth[i - 1] - converted[uj - 1]), kMatch,
                         1);
                // Pulses only add up: once the pieces exceed the pulse by
                // more than an edge's cost, more pieces cost more.
                double sum = truth[i - 1];
                for (std::size_t k = 2; k <= kMostPieces && k <= i; ++k) {
                    if (sum > converted[uj - 1] + kEdgeCost) {
                        break;
                    }
                    sum += truth[i - k];
                    consider(costAt(i - k, j - 1) + kEdgeCost * static_cast<double>(k - 1) +
                                 std::abs(sum - converted[uj - 1]),
                             kMerge, k);
                }
                sum = converted[uj - 1];
                for (std::size_t k = 2; k <= kMostPieces && k <= uj; ++k) {
                    if (sum > truth[i - 1] + kEdgeCost) {
                        break;
                    }
                    sum += converted[uj - k];
                    consider(costAt(i - 1, j - static_cast<std::ptrdiff_t>(k)) +
                                 kEdgeCost * static_cast<double>(k - 1) +
                                 std::abs(truth[i - 1] - sum),
                             kSplit, k);
                }
            }
            // A pulse on one side only: its edge and its time are missing.
            if (i > 0) {
                consider(costAt(i - 1, j) + kEdgeCost + truth[i - 1], kSkipTruth, 1);
            }
            if (j > 0) {
                consider(costAt(i, j - 1) + kEdgeCost + converted[uj - 1], kSkipConverted, 1);
            }
            const auto at = static_cast<std::size_t>(cell(i, j));
            cost[at] = static_cast<float>(value);
            steps[at] = step;
            if (value < rowBest) {
                rowBest = value;
                best = j;
            }
        }
        // A conversion that gains or loses time at once (a pause measured
        // longer) moves the offset by more than the band: once the best
        // cells agree on a new one for a while, it is taken.
        const double seen = tb[static_cast<std::size_t>(best)] - ta[i];
        if (std::abs(seen - offset) < kEdgeCost) {
            offset += kOffsetGain * (seen - offset);
            agreeing = 0;
        } else if (agreeing > 0 && std::abs(seen - candidate) < kEdgeCost) {
            if (++agreeing >= kJumpRows) {
                offset = seen;
                agreeing = 0;
            }
        } else {
            candidate = seen;
            agreeing = 1;
        }
    }
    PulseAlignment a;
    a.match.assign(n, PulseAlignment::kUnmatched);
    a.missed.assign(n, 0);
    a.invented.assign(n, 0);
    std::size_t i = n;
    auto j = static_cast<std::ptrdiff_t>(m);
    if (!std::isfinite(costAt(n, j))) {
        // The conversion ends far from the truth: nothing lines up.
        std::fill(a.missed.begin(), a.missed.end(), 1);
        return a;
    }
    auto bump = [](std::uint8_t& v, std::size_t by) {
        v = static_cast<std::uint8_t>(std::min<std::size_t>(255, v + by));
    };
    while (i > 0 || j > 0) {
        const Step s = steps[static_cast<std::size_t>(cell(i, j))];
        const std::size_t at = i > 0 ? i - 1 : 0;
        switch (s.move) {
            case kMatch:
                a.match[i - 1] = static_cast<std::size_t>(j - 1);
                --i;
                --j;
                break;
            case kMerge:
                // The converted pulse stands for the first of them.
                a.match[i - s.pieces] = static_cast<std::size_t>(j - 1);
                bump(a.missed[i - s.pieces], s.pieces - 1u);
                i -= s.pieces;
                --j;
                break;
            case kSplit:
                bump(a.invented[i - 1], s.pieces - 1u);
                --i;
                j -= s.pieces;
                break;
            case kSkipTruth:
                bump(a.missed[i - 1], 1);
                --i;
                break;
            case kSkipConverted:
                if (n > 0) {
                    bump(a.invented[at], 1);
                }
                --j;
                break;
            case kNone:
                return a;  // not reached: every cell but the origin has a step
        }
    }
    return a;
}

std::vector<double> pulseLengths(const Pulses& pulses) {
    std::vector<double> out;
    bool continuation = false;
    for (const std::uint32_t p : pulses) {
        if (continuation) {
            out.back() += p;
        } else {
            out.push_back(p);
        }
        continuation = p == tap::kMaxRecordCycles;
    }
    return out;
}

std::vector<double> pulseLengths(const std::vector<RecordedPulse>& recorded) {
    std::vector<double> out;
    out.reserve(recorded.size());
    for (const RecordedPulse& p : recorded) {
        out.push_back(p.cycles);
    }
    return out;
}

Fidelity measureFidelity(const std::vector<RecordedPulse>& truth, const Pulses& converted,
                         const std::function<bool(std::uint64_t written)>& counted) {
    const std::vector<double> t = pulseLengths(truth);
    const std::vector<double> c = pulseLengths(converted);
    const PulseAlignment a = alignPulses(t, c);
    Fidelity f;
    std::size_t one = 0, two = 0, missed = 0, invented = 0;
    std::vector<double> errors;
    struct Sum {
        std::size_t count = 0;
        double sum = 0;
    };
    std::map<std::uint64_t, Sum> classes;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const std::uint64_t written = truth[i].written;
        if (written == 0 || written > tap::kLongPulseCycles || !counted(written)) {
            continue;
        }
        ++f.pulses;
        missed += a.missed[i];
        invented += a.invented[i];
        Sum& s = classes[written];
        if (a.match[i] == PulseAlignment::kUnmatched || a.missed[i] > 0 || a.invented[i] > 0) {
            continue;
        }
        const double got = c[a.match[i]];
        // TAP values: the converted one against the truth's own rounding.
        const double ideal = 8 * std::round(t[i] / 8);
        const double units = std::abs(got - ideal) / 8;
        one += units <= 1 ? 1 : 0;
        two += units <= 2 ? 1 : 0;
        errors.push_back(std::abs(got - t[i]));
        // The bias beyond the TAP's own rounding (which alone leaves a
        // class of one length up to 4 cycles off), over the pulses that are
        // near their length at all.
        if (std::abs(got - ideal) <= kBiasRange) {
            ++s.count;
            s.sum += got - ideal;
        }
    }
    if (f.pulses == 0) {
        return f;
    }
    const auto total = static_cast<double>(f.pulses);
    f.withinOne = static_cast<double>(one) / total;
    f.withinTwo = static_cast<double>(two) / total;
    f.missedPer10k = 1e4 * static_cast<double>(missed) / total;
    f.inventedPer10k = 1e4 * static_cast<double>(invented) / total;
    if (!errors.empty()) {
        const std::size_t k = std::min(errors.size() - 1, errors.size() * 99 / 100);
        std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(k),
                         errors.end());
        f.p99 = errors[k];
    }
    for (const auto& [written, s] : classes) {
        if (s.count > 0 && static_cast<double>(s.count) >= 0.01 * total) {
            f.classes.push_back({written, s.count, s.sum / static_cast<double>(s.count)});
        }
    }
    return f;
}

}  // namespace c64::tape64::testing
