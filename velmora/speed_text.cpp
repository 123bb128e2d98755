// SPDX-License-Identifier: GPL-2.0-or-later
#include "speed_text.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace c64::velmora {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond this are far outside what a long double holds; reading
// stops growing the number there so a long run of digits cannot overflow.
constexpr int kExponentCap = 100000;

// Characters in a speed text: every byte that does not continue a UTF-8
// sequence. The texts hold digits, signs and a decimal separator; only a UTF-8
// code page writes any of them with more than one byte.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The long double nearest to digits x 10^exponent; nothing when a long double
// cannot hold it. The text read has no decimal point, so the locale's
// separator does not matter. strtold, not from_chars: MinGW's from_chars reads
// a long double only to double precision.
std::optional<long double> extendedValue(const std::string& digits, long exponent) {
    const std::string text = digits + "e" + std::to_string(exponent);
    char* end = nullptr;
    errno = 0;
    const long double value = std::strtold(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<DecimalText> readDecimal(std::string_view text, std::string_view localeSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    DecimalText result;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    int integerDigits = 0;
    bool separatorSeen = false;
    while (i < n) {
        const char c = text[i];
        if (isDigit(c)) {
            result.digits += c;
            if (!separatorSeen) {
                ++integerDigits;
            }
            ++i;
        } else if (!separatorSeen && (c == ',' || c == '.')) {
            separatorSeen = true;
            ++i;
        } else if (!separatorSeen && !localeSeparator.empty() &&
                   text.substr(i, localeSeparator.size()) == localeSeparator) {
            separatorSeen = true;
            i += localeSeparator.size();
        } else {
            break;
        }
    }
    if (result.digits.empty()) {
        return std::nullopt;
    }
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i >= n || !isDigit(text[i])) {
            return std::nullopt;
        }
        while (i < n && isDigit(text[i])) {
            if (exponent < kExponentCap) {
                exponent = exponent * 10 + (text[i] - '0');
            }
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    const long position = static_cast<long>(integerDigits) + exponent;
    if (position > kExponentCap || position < -kExponentCap ||
        result.digits.size() > static_cast<std::size_t>(kExponentCap)) {
        return std::nullopt;
    }
    result.pointPosition = static_cast<int>(position);
    // A value that a long double cannot hold is no number for the step buttons
    // either; refusing it here keeps both readings of the text the same.
    if (!extendedValue(result.digits, position - static_cast<long>(result.digits.size()))) {
        bool allZero = true;
        for (char c : result.digits) {
            allZero = allZero && c == '0';
        }
        if (!allZero) {
            return std::nullopt;
        }
    }
    return result;
}

long double decimalValue(const DecimalText& decimal) {
    const long double value =
        extendedValue(decimal.digits, static_cast<long>(decimal.pointPosition) -
                                          static_cast<long>(decimal.digits.size()))
            .value_or(0);
    return decimal.negative ? -value : value;
}

std::string writeGeneral(long double value, std::string_view separator) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string out;
    std::size_t i = 0;
    for (; i < written.size() && written[i] != 'e'; ++i) {
        if (written[i] == '.') {
            out += separator;
        } else {
            out += written[i];
        }
    }
    if (i < written.size()) {
        // "e+20" becomes "E20", "e-05" becomes "E-5".
        out += 'E';
        ++i;
        if (i < written.size() && (written[i] == '+' || written[i] == '-')) {
            if (written[i] == '-') {
                out += '-';
            }
            ++i;
        }
        while (i + 1 < written.size() && written[i] == '0') {
            ++i;
        }
        out.append(written.substr(i));
    }
    return out;
}

std::optional<std::string> stepSpeedText(std::string_view text, long double step,
                                         std::string_view localeSeparator) {
    const std::optional<DecimalText> decimal = readDecimal(text, localeSeparator);
    if (!decimal) {
        return std::nullopt;
    }
    std::string result(text);
    const long double sum = decimalValue(*decimal) + step;
    if (sum > 0) {
        result = writeGeneral(sum, localeSeparator);
    }
    if (characterCount(result) < 3) {
        result += ",0";
    }
    return result;
}

SpeedValue speedValue(std::string_view text, std::string_view localeSeparator) {
    if (text == "1,00") {
        return {SpeedValue::Kind::Default, {}};
    }
    const std::optional<DecimalText> decimal = readDecimal(text, localeSeparator);
    if (!decimal) {
        return {SpeedValue::Kind::Invalid, {}};
    }
    const std::string& digits = decimal->digits;
    const int position = decimal->pointPosition;
    const int size = static_cast<int>(digits.size());

    std::string integerPart;
    for (int k = 0; k < position; ++k) {
        integerPart += k < size ? digits[static_cast<std::size_t>(k)] : '0';
    }
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    const char firstDecimal =
        position >= 0 && position < size ? digits[static_cast<std::size_t>(position)] : '0';

    std::string value;
    if (decimal->negative && (integerPart != "0" || firstDecimal != '0')) {
        value += '-';
    }
    value += integerPart;
    value += '.';
    value += firstDecimal;
    return {SpeedValue::Kind::Value, value};
}

bool toolAcceptsSpeed(std::string_view valueText) {
    double value = 0;
    const char* end = valueText.data() + valueText.size();
    const auto [stop, error] = std::from_chars(valueText.data(), end, value);
    return error == std::errc() && stop == end && value >= kLowestToolSpeed &&
           value <= kHighestToolSpeed;
}

}  // namespace c64::velmora
