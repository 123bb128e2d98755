// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include "tape64_contract.h"
#include "tape64_usage.h"
#include "wav_reader.h"

#include <charconv>
#include <system_error>

namespace c64::tape64 {

namespace {

// Turns the tape64 command line into an Options value or one error message, and supplies the usage
// and version texts. parseArguments takes the arguments one by one, splits each into a name and a
// value, and passes numbers through parseInteger or parseDecimal before checking their range. The
// first fault ends the parse. Rules that involve several options wait until the loop is done, so
// the order of the arguments does not matter to them.
constexpr int kMinZeroMs = 1;
constexpr int kMaxZeroMs = 60000;
constexpr double kMinSpeed = tape64_contract::kLowestSpeed;
constexpr double kMaxSpeed = tape64_contract::kHighestSpeed;
constexpr int kMaxHysteresis = 255;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12ms" leaves end short and gives nothing. Empty text and overflow come back as errors. A minus
// sign is accepted here, so callers check the range.
std::optional<long long> parseInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Digits with at most one decimal point.
std::optional<double> parseDecimal(std::string_view text) {
    // The scan comes first because from_chars alone would also accept "-1", "1e3", "inf" and
    // "nan". ".5" and "5." pass; "." fails for want of a digit.
    std::size_t digits = 0;
    std::size_t points = 0;
    for (const char c : text) {
        digits += (c >= '0' && c <= '9');
        points += c == '.';
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Quotes inside the text are not escaped, so the result is for messages only.
std::string inQuotes(std::string_view text) {
    return '"' + std::string(text) + '"';
}

ParsedArguments parseArguments(std::span<const std::string> arguments) {
    ParsedArguments result;
    Options o;
    bool haveInput = false;
    bool zeroGiven = false;
    bool speedGiven = false;
    bool hysteresisGiven = false;
    // Options are stored in the result only at the very end, so a failure returns the message with
    // options still empty.
    auto failWith = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (const std::string& arg : arguments) {
        // Parsing goes on after a help or version request, so a later malformed argument still
        // produces an error.
        if (arg == "-h" || arg == "--help" || arg == "-?") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        // The size test comes first, so an empty argument never reaches arg[0]; a lone dash is
        // refused too.
        if (arg.size() < 2 || arg[0] != '-') {
            return failWith("unexpected argument " + inQuotes(arg) +
                            "; every option starts with a dash");
        }
        // Only the first colon separates: "-or:C:\a" has its colon at 3, so the name is the 2
        // characters "or" and the value is "C:\a".
        const std::size_t colon = arg.find(':');
        const std::string name =
            arg.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
        const bool hasValue = colon != std::string::npos;
        const std::string value = hasValue ? arg.substr(colon + 1) : std::string();

        bool* flag = name == "y"   ? &o.overwrite
                     : name == "r" ? &o.invert
                     : name == "n" ? &o.numbered
                     : name == "e" ? &o.saveDamaged
                                   : nullptr;
        // Repeating a flag is harmless, but "-y:" is refused even though nothing follows the
        // colon.
        if (flag) {
            if (hasValue) {
                return failWith("option -" + name + " takes no value");
            }
            *flag = true;
            continue;
        }
        // The chain below ends in a plain else for "t", so a name added here without its own
        // branch would be read as -t.
        const bool known = name == "i" || name == "or" || name == "v0" || name == "s" ||
                           name == "f" || name == "t" || name == "ot" || name == "op" ||
                           name == "map" || name == "json";
        if (!known) {
            return failWith("unknown option " + inQuotes(arg));
        }
        const std::string option = "-" + name + ":";
        if (!hasValue || value.empty()) {
            return failWith("option " + option + " needs a value");
        }
        auto twice = [&] { return failWith("option " + option + " is given twice"); };
        if (name == "i") {
            if (haveInput) {
                return failWith("a second input is given (" + inQuotes(arg) + ")");
            }
            o.input = value;
            haveInput = true;
        } else if (name == "or" || name == "ot" || name == "op" || name == "map" ||
                   name == "json") {
            // A reference into o lets one check and one assignment serve all five outputs; a
            // filled slot means the option was already given.
            std::optional<std::string>& slot = name == "or"    ? o.tapOutput
                                               : name == "ot"  ? o.t64Output
                                               : name == "op"  ? o.p00Output
                                               : name == "map" ? o.mapOutput
                                                               : o.jsonOutput;
            if (slot) {
                return twice();
            }
            slot = value;
        } else if (name == "v0") {
            const auto ms = parseInteger(value);
            // The default of 100 looks like a given value, hence the separate flag. Repetition is
            // tested before the range, so a bad second value is reported as a repeat.
            if (zeroGiven) {
                return twice();
            }
            // The range is tested on the long long, so the cast to int below cannot lose anything.
            // The message spells out the limits and must change with the constants.
            if (!ms || *ms < kMinZeroMs || *ms > kMaxZeroMs) {
                return failWith(
                    "option -v0: needs a whole number of milliseconds from 1 to 60000, not " +
                    inQuotes(value));
            }
            o.zeroMilliseconds = static_cast<int>(*ms);
            zeroGiven = true;
        } else if (name == "s") {
            const auto speed = parseDecimal(value);
            if (speedGiven) {
                return twice();
            }
            if (!speed || *speed < kMinSpeed || *speed > kMaxSpeed) {
                return failWith(
                    "option -s: needs a speed factor such as 1.0 (above 0, at most 100), not " +
                    inQuotes(value));
            }
            o.speed = *speed;
            speedGiven = true;
        } else if (name == "f") {
            const auto rate = parseInteger(value);
            // No flag is needed here: the optional is empty until the first -f:.
            if (o.sampleRate) {
                return twice();
            }
            if (!rate || *rate < kMinSampleRate || *rate > kMaxSampleRate) {
                return failWith("option -f: needs a sample rate in Hz from 1 to 10000000, not " +
                                inQuotes(value));
            }
            o.sampleRate = static_cast<std::uint32_t>(*rate);
        } else {  // "t"
            const auto steps = parseInteger(value);
            if (hysteresisGiven) {
                return twice();
            }
            // Zero is refused because Options uses it to mean automatic.
            if (!steps || *steps < 1 || *steps > kMaxHysteresis) {
                return failWith("option -t: needs a volume difference from 1 to 255, not " +
                                inQuotes(value));
            }
            o.hysteresis = static_cast<int>(*steps);
            hysteresisGiven = true;
        }
    }
    // Returns before the checks below, so "-h" works without an input.
    if (o.help || o.version) {
        result.options = o;
        return result;
    }
    if (!haveInput) {
        return failWith("no input given (-i:path)");
    }
    if (o.tapOutput && (o.t64Output || o.p00Output)) {
        return failWith("-or: converts and -ot:/-op: analyse; give one or the other");
    }
    // Only the pairing with -or: is refused; -map: or -json: may stand without -ot: or -op:.
    if (o.tapOutput && (o.mapOutput || o.jsonOutput)) {
        return failWith("-map: and -json: describe an analysis; they do not go with -or:");
    }
    result.options = std::move(o);
    return result;
}

std::vector<std::string> usageLines() {
    return {std::begin(doc::tape64::kUsage), std::end(doc::tape64::kUsage)};
}

std::string versionLine() {
    // Adjacent literals are joined at compile time, so C64PREP_VERSION has to expand to a string
    // literal.
    return "tape64 " C64PREP_VERSION;
}

}  // namespace c64::tape64
