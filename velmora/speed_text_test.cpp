// SPDX-License-Identifier: GPL-2.0-or-later
#include "speed_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace c64::velmora {
namespace {

// Runs texts and their expected results through the speed text functions, mostly as rows of two
// parameterized suites. One suite feeds speedValue, which cuts a number to one decimal; the other
// feeds stepSpeedText, which reads a text, adds a step and writes the sum back. Single tests cover
// a separator of more than one byte, long runs of steps, the precision of decimalValue and the
// point where writeGeneral turns to exponents. The cases share no state, so rows can be added or
// reordered freely.
struct SpeedValueCase {
    const char* text;
    SpeedValue::Kind kind;
    const char* value;  // the text after "-s:" when `kind` is Value
};

// gtest finds this overload through the namespace of SpeedValueCase, so it has to stay beside the
// struct; without it a failing row is printed as raw bytes.
void PrintTo(const SpeedValueCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SpeedValueTest : public ::testing::TestWithParam<SpeedValueCase> {};

TEST_P(SpeedValueTest, WritesTheNumberCutToOneDecimalWithAPoint) {
    const SpeedValueCase& c = GetParam();
    const SpeedValue speed = speedValue(c.text, ",");
    EXPECT_EQ(speed.kind, c.kind) << c.text;
    // The text is compared for Kind::Value alone, so the "" in the Default and Invalid rows is a
    // filler that nothing checks.
    if (c.kind == SpeedValue::Kind::Value) {
        EXPECT_EQ(speed.text, c.value) << c.text;
    }
}

using K = SpeedValue::Kind;
// "1,5E-1" reads as digits "15" with the point at 1 - 1 = 0: the integer part is empty and becomes
// "0", the first decimal is '1', giving "0.1". "-0,05" is cut to 0.0 and drops its sign. "1e99999"
// puts the point at 100000, still within the cap, and is refused because no long double holds it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpeedValueTest,
    ::testing::Values(
        // The texts the step buttons make: first digit, point, digit after the separator.
        SpeedValueCase{"1,0", K::Value, "1.0"}, SpeedValueCase{"1.0", K::Value, "1.0"},
        SpeedValueCase{"0,1", K::Value, "0.1"}, SpeedValueCase{"0,0", K::Value, "0.0"},
        SpeedValueCase{"9,9", K::Value, "9.9"},
        // Only the exact text "1,00" leaves the speed out.
        SpeedValueCase{"1,00", K::Default, ""}, SpeedValueCase{"1.00", K::Value, "1.0"},
        SpeedValueCase{"1,000", K::Value, "1.0"},
        // Further decimals are cut, never rounded.
        SpeedValueCase{"1,25", K::Value, "1.2"}, SpeedValueCase{"1,99", K::Value, "1.9"},
        SpeedValueCase{"0,05", K::Value, "0.0"},
        // Other forms keep their whole value: a speed of ten stays ten.
        SpeedValueCase{"10,0", K::Value, "10.0"}, SpeedValueCase{"10", K::Value, "10.0"},
        SpeedValueCase{"2", K::Value, "2.0"}, SpeedValueCase{"12,57", K::Value, "12.5"},
        SpeedValueCase{"123.4", K::Value, "123.4"}, SpeedValueCase{",5", K::Value, "0.5"},
        SpeedValueCase{"5,", K::Value, "5.0"}, SpeedValueCase{"007,5", K::Value, "7.5"},
        SpeedValueCase{" 1,5 ", K::Value, "1.5"}, SpeedValueCase{"+1,5", K::Value, "1.5"},
        SpeedValueCase{"1e1", K::Value, "10.0"}, SpeedValueCase{"1,5E-1", K::Value, "0.1"},
        SpeedValueCase{"25e-1", K::Value, "2.5"}, SpeedValueCase{"-1,5", K::Value, "-1.5"},
        SpeedValueCase{"-0,05", K::Value, "0.0"},
        // Not numbers.
        SpeedValueCase{"", K::Invalid, ""}, SpeedValueCase{"  ", K::Invalid, ""},
        SpeedValueCase{"abc", K::Invalid, ""}, SpeedValueCase{",", K::Invalid, ""},
        SpeedValueCase{"1,2x", K::Invalid, ""}, SpeedValueCase{"1,,0", K::Invalid, ""},
        SpeedValueCase{"1,0,0", K::Invalid, ""}, SpeedValueCase{"1;5", K::Invalid, ""},
        SpeedValueCase{"1e", K::Invalid, ""}, SpeedValueCase{"- 1", K::Invalid, ""},
        SpeedValueCase{"1e99999", K::Invalid, ""}));

TEST(SpeedValue, AcceptsTheLocaleSeparator) {
    // The literal is split because a hex escape takes every hex digit that follows, so "\xAB5"
    // would swallow the 5.
    const SpeedValue speed = speedValue(
        "1\xD9\xAB"
        "5",
        "\xD9\xAB");  // U+066B
    ASSERT_EQ(speed.kind, SpeedValue::Kind::Value);
    EXPECT_EQ(speed.text, "1.5");
    // With a comma as the locale separator, reading stops after the "1" and the bytes left over
    // make the text invalid.
    EXPECT_EQ(speedValue("1\xD9\xAB"
                         "5",
                         ",")
                  .kind,
              SpeedValue::Kind::Invalid);
}

struct StepCase {
    const char* text;
    int direction;  // +1 for the plus button, -1 for the minus button
    const char* separator;
    std::optional<std::string> expected;  // nothing: not a number, the text stays
};

// The separator is printed too, because both locale suites hold the same text with different
// results.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << (c.direction > 0 ? "up" : "down") << " '" << c.separator
        << "'";
}

class SpeedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(SpeedStepTest, StepsAndWritesWithTheLocaleSeparator) {
    const StepCase& c = GetParam();
    EXPECT_EQ(stepSpeedText(c.text, c.direction * kSpeedStep, c.separator), c.expected)
        << c.text << " " << c.direction << " " << c.separator;
}

// "9,9" steps to "10", which has two characters and so gains ",0". "0,1" down sums to exactly
// zero, which is not above zero, so the text stays. "-5" up is still negative: the text stays and
// is only padded. For "1e20" the added tenth is lost in 15 digits.
INSTANTIATE_TEST_SUITE_P(
    CommaLocale, SpeedStepTest,
    ::testing::Values(StepCase{"1,0", +1, ",", "1,1"}, StepCase{"1,9", +1, ",", "2,0"},
                      StepCase{"9,9", +1, ",", "10,0"}, StepCase{"10", +1, ",", "10,1"},
                      StepCase{"0,2", -1, ",", "0,1"}, StepCase{"0,1", -1, ",", "0,1"},
                      StepCase{"0,3", -1, ",", "0,2"}, StepCase{"0", -1, ",", "0,0"},
                      StepCase{"0", +1, ",", "0,1"}, StepCase{"1,0", -1, ",", "0,9"},
                      StepCase{"2,05", +1, ",", "2,15"}, StepCase{"-0,05", +1, ",", "0,05"},
                      StepCase{"-5", +1, ",", "-5,0"},
                      // Either separator is read; the locale's one is written.
                      StepCase{"1.0", +1, ",", "1,1"}, StepCase{"1e20", +1, ",", "1E20"},
                      StepCase{"abc", +1, ",", std::nullopt}, StepCase{"", -1, ",", std::nullopt},
                      StepCase{"1,2x", +1, ",", std::nullopt}));

// The padding is ",0" in this locale as well: "1.9" up is written as "2" and becomes "2,0", while
// "1.1" up has three characters and stays "1.2".
INSTANTIATE_TEST_SUITE_P(
    PointLocale, SpeedStepTest,
    ::testing::Values(StepCase{"1,0", +1, ".", "1.1"}, StepCase{"1,0", -1, ".", "0.9"},
                      StepCase{"1.1", +1, ".", "1.2"}, StepCase{"1.9", +1, ".", "2,0"},
                      StepCase{"0.1", -1, ".", "0.1"}, StepCase{"0", -1, ".", "0,0"},
                      StepCase{"0,0", +1, ".", "0.1"}, StepCase{"x", +1, ".", std::nullopt}));

// Each step reads back the text of the step before, so rounding to 15 digits drops the binary
// error of 0.1 every time instead of letting it add up.
TEST(SpeedStep, RepeatedStepsShowNoRepresentationError) {
    std::string text = "0,1";
    for (int i = 0; i < 40; ++i) {
        // value() throws when a text is refused, which ends the test at that step.
        text = stepSpeedText(text, kSpeedStep, ",").value();
    }
    EXPECT_EQ(text, "4,1");
    for (int i = 0; i < 40; ++i) {
        text = stepSpeedText(text, -kSpeedStep, ",").value();
    }
    EXPECT_EQ(text, "0,1");
}

// The steps add to the nearest extended value of the text, so a step down
// from "0,1" reaches zero exactly, and the whole range of a long double is read.
TEST(DecimalValue, IsTheNearestLongDouble) {
    // The comparison is exact on purpose: a reading that went through double would differ from
    // 0.1L wherever long double is wider.
    EXPECT_EQ(decimalValue(readDecimal("0,1", ",").value()), 0.1L);
    EXPECT_EQ(decimalValue(readDecimal("-2.05", ",").value()), -2.05L);
    // Whether 1e400 fits depends on the platform: a long double that is no wider than a double
    // ends near 1e308, and the text is then refused.
    EXPECT_EQ(readDecimal("1e400", ",").has_value(),
              std::numeric_limits<long double>::max_exponent10 > 400);
}

// With 15 digits the general format turns to an exponent below -4 or from 15 on. 123456789012345
// has exponent 14 and 0.0001 has -4, so both stay plain; 0.00001 has -5 and becomes "1E-5".
TEST(WriteGeneral, UsesExponentsOnlyForVeryLargeOrSmallValues) {
    EXPECT_EQ(writeGeneral(1.5L, ","), "1,5");
    EXPECT_EQ(writeGeneral(2.0L, ","), "2");
    EXPECT_EQ(writeGeneral(123456789012345.0L, ","), "123456789012345");
    EXPECT_EQ(writeGeneral(1e20L, ","), "1E20");
    EXPECT_EQ(writeGeneral(0.0001L, ","), "0,0001");
    EXPECT_EQ(writeGeneral(0.00001L, ","), "1E-5");
}

}  // namespace
}  // namespace c64::velmora
