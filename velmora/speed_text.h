// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tape64_contract.h"

#include <optional>
#include <string>
#include <string_view>

namespace c64::velmora {

// A decimal number as written in a text, kept exactly: the mantissa digits
// and where the decimal point falls among them. The value is
// 0.<digits> x 10^pointPosition, negated when `negative`.
struct DecimalText {
    bool negative = false;
    std::string digits;     // at least one digit, as written (leading zeros kept)
    int pointPosition = 0;  // digits before the point, exponent included
};

// Reads a speed text as a number: optional blanks, an optional sign, digits
// with at most one decimal separator (a comma, a point, or `localeSeparator`)
// and at least one digit, an optional exponent ("e" or "E", optional sign,
// digits), optional blanks. Texts whose value a long double cannot hold are
// refused too. Nothing when the text is not such a number.
std::optional<DecimalText> readDecimal(std::string_view text, std::string_view localeSeparator);

// The value of a decimal text in extended precision.
long double decimalValue(const DecimalText& decimal);

// Writes a positive value in general format with 15 significant digits:
// trailing zeros and a trailing separator dropped, `separator` between the
// integer part and the decimals, "E" and the exponent for very large or very
// small values ("1E20", "1E-5").
std::string writeGeneral(long double value, std::string_view separator);

// One press of a speed step button on the speed text (8-bit, as the window
// encodes it). Adds `step` when the sum is above zero (written with
// `localeSeparator`), then appends ",0" when the text holds fewer than three
// characters. Nothing when the text is not a number; the text then stays as
// it was.
std::optional<std::string> stepSpeedText(std::string_view text, long double step,
                                         std::string_view localeSeparator);

// The step of each speed button: the extended value nearest to one tenth.
constexpr long double kSpeedStep = 0.1L;

// How the speed text becomes the tool's speed value (after "-s:").
struct SpeedValue {
    enum class Kind {
        Default,  // the text is exactly "1,00": no speed option is given
        Value,    // `text` is the value to give
        Invalid,  // the text is not a number
    };
    Kind kind = Kind::Default;
    std::string text;
};

// The speed is the number in the text cut (not rounded) to one decimal and
// written with a point: "1,0" gives "1.0", "1,25" gives "1.2", "10,0" gives
// "10.0", "2" gives "2.0", "0,05" gives "0.0". For the texts the step buttons
// make (digit, separator, digit) that is the first digit, a point and the
// digit after the separator.
SpeedValue speedValue(std::string_view text, std::string_view localeSeparator);

// The speed factors tape64 accepts after "-s:"; it answers any other with its
// usage text. After the cut to one decimal the smallest sendable value is 0.1.
inline constexpr double kLowestToolSpeed = tape64_contract::kLowestSpeed;
inline constexpr double kHighestToolSpeed = tape64_contract::kHighestSpeed;

// Whether tape64 accepts a value that speedValue wrote ("0.0" and "-1.5" it
// does not, nor "100.1").
bool toolAcceptsSpeed(std::string_view valueText);

}  // namespace c64::velmora
