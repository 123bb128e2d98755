// SPDX-License-Identifier: GPL-2.0-or-later
#include "playlist.h"

#include "tap_image.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace c64::drunvik {

// Lets GoogleTest print the lists it compares.
void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// The expected texts stand in the order of kPauseSeconds (1, 2, 4, 5, 10, 20, 40), because one
// index runs over both. The seconds are right-aligned in two places behind a colon and a blank, so
// 5 gives ":  5s break" and 10 gives ": 10s break", both 11 characters long.
TEST(PauseEntries, SevenTextsOfElevenCharactersReadBackByCharacters3And4) {
    const QStringList expected = {":  1s break", ":  2s break", ":  4s break", ":  5s break",
                                  ": 10s break", ": 20s break", ": 40s break"};
    // The table sets the number of passes, so a length added to it needs its text at the same
    // position in the expected list.
    for (std::size_t i = 0; i < kPauseSeconds.size(); ++i) {
        const QString text = pauseEntryText(kPauseSeconds[i]);
        EXPECT_EQ(text, expected[static_cast<int>(i)]);
        EXPECT_EQ(text.size(), 11);
        EXPECT_TRUE(isPauseEntry(text));
        EXPECT_EQ(pauseSeconds(text), kPauseSeconds[i]);
    }
    // A length outside the table gives an empty text rather than a made-up entry, and 0 counts as
    // such a length.
    EXPECT_TRUE(pauseEntryText(3).isEmpty());
    EXPECT_TRUE(pauseEntryText(0).isEmpty());
}

TEST(PauseEntries, OnlyCharacters3And4Count) {
    struct Case {
        const char* text;
        int seconds;
    };
    // Characters count from one: the third is the tens place, the fourth the units. ": 5" has its
    // digit in the tens place and nothing behind it, so it reads as 0, while ":  5" reads as 5.
    // Character 2 and everything from character 5 on are ignored, as ":x10" and ": 20 seconds"
    // show. Digits that form no pause length, such as 3, 30 or 50, give 0.
    const Case cases[] =
        {
            {":  3s break", 0},
            {": 30s break", 0},
            {": 00s break", 0},
            {": 50s break", 0},
            {":", 0},
            {": 5", 0},
            {":  5", 5},
            {":x10", 10},
            {": 41s break", 1},  // character 4 alone decides
            {": 20 seconds", 20},
        };
    for (const Case& c : cases) {
        EXPECT_EQ(pauseSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
    }
    // In a path like this one characters 3 and 4 are "/" and "a", so it is told apart from a
    // pause; an empty text has neither character and is no pause either.
    EXPECT_FALSE(isPauseEntry(QStringLiteral("/t/a.tap")));
    EXPECT_FALSE(isPauseEntry(QString()));
}

using Bytes = std::vector<std::uint8_t>;

struct PauseCase {
    int seconds;
    Bytes records;
};

class PauseRecords : public ::testing::TestWithParam<PauseCase> {};

// Compares the literal bytes first and then adds up the counts on its own, so a mistyped
// expectation shows up as a wrong sum. The size check must be an ASSERT, since the loop below
// reads whole records.
TEST_P(PauseRecords, AreTheFixedByteSequences) {
    const PauseCase& c = GetParam();
    const Bytes records = pauseRecords(c.seconds);
    EXPECT_EQ(records, c.records);
    // Every record is a zero byte and a 24-bit count; the counts add up to the
    // pause's cycles.
    ASSERT_EQ(records.size() % tap::kRecordSize, 0u);
    std::uint64_t cycles = 0;
    for (std::size_t i = 0; i < records.size(); i += tap::kRecordSize) {
        EXPECT_EQ(records[i], 0x00);
        // The count is stored low byte first. For one second A0 08 0F is 0x0F08A0, which is 985248
        // cycles.
        cycles += records[i + 1] | (records[i + 2] << 8) | (records[i + 3] << 16);
    }
    // Widened before multiplying, to match the type of the sum; 40 seconds come to 39409920
    // cycles.
    EXPECT_EQ(cycles, static_cast<std::uint64_t>(c.seconds) * 985248u);
}

// One record counts at most 0xFFFFFF = 16777215 cycles, so the lengths up to 10 seconds fit in
// one. 20 seconds are 19704960 cycles: one full record and a rest of 2927745 = 0x2CAC81. 40
// seconds take two full records and a rest of 5855490 = 0x595902. The full records come first, the
// rest last.
INSTANTIATE_TEST_SUITE_P(
    SevenPauses, PauseRecords,
    ::testing::Values(
        PauseCase{1, {0x00, 0xA0, 0x08, 0x0F}}, PauseCase{2, {0x00, 0x40, 0x11, 0x1E}},
        PauseCase{4, {0x00, 0x80, 0x22, 0x3C}}, PauseCase{5, {0x00, 0x20, 0x2B, 0x4B}},
        PauseCase{10, {0x00, 0x40, 0x56, 0x96}},
        PauseCase{20, {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x81, 0xAC, 0x2C}},
        PauseCase{40, {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x59, 0x59}}),
    [](const auto& info) { return std::to_string(info.param.seconds) + "s"; });

// 41 is no length here, although the entry text ": 41s break" reads as 1: the number is looked up
// whole, not by its digits.
TEST(PauseRecordsOther, UnknownLengthsHaveNoRecords) {
    for (const int seconds : {0, 3, 6, 30, -1, 41}) {
        EXPECT_TRUE(pauseRecords(seconds).empty()) << seconds;
        EXPECT_FALSE(isPauseLength(seconds)) << seconds;
    }
}

// The version test as the link applies it, on images as a tape recorder tool
// leaves them: the signature, the version byte, then the data length.
TEST(VersionTest, OnlyByte1OrNoVersionByteAtAllPasses) {
    using testing::TapBytes;
    const testing::TempDir dir;
    const testing::Bytes pulses = {0x30, 0x42, 0x30, 0x42};
    // A directory may bear the extension too; it has no version byte to read and must pass like a
    // missing file.
    std::filesystem::create_directory(dir / "folder.tap");
    // The version byte is byte 12, directly behind the signature. The text file fails because its
    // byte 12 is "x" and not 1, whereas the empty file passes although it has no signature: only a
    // byte that is present and differs from 1 rejects a file.
    const std::pair<std::filesystem::path, bool> cases[] = {
        {dir.file("v1.tap", TapBytes(pulses).bytes()), true},
        {dir.file("v0.tap", TapBytes(pulses).version(0).bytes()), false},
        {dir.file("v2.tap", TapBytes(pulses).version(2).bytes()), false},
        {dir.file("text.tap", testing::Bytes(40, 'x')), false},
        {dir.file("signature.tap", TapBytes().cutTo(12).bytes()), true},  // no byte 12
        {dir.file("empty.tap", {}), true},
        {dir / "missing.tap", true},
        {dir / "folder.tap", true},
    };
    for (const auto& [path, passes] : cases) {
        EXPECT_EQ(isVersion1(path), passes) << path;
    }
}

// The base name is the whole input name with "1" added, and the full name adds ".tap" to that, so
// the old extension stays in the middle: game.tap, game.tap1, game.tap1.tap.
TEST(FileEntries, ConvertedNameAndTapExtension) {
    EXPECT_EQ(convertedBaseName(QStringLiteral("D:\\tapes\\game.tap")),
              QStringLiteral("D:\\tapes\\game.tap1"));
    EXPECT_EQ(convertedName(QStringLiteral("D:\\tapes\\game.tap")),
              QStringLiteral("D:\\tapes\\game.tap1.tap"));
    // Only the end of the name matters: "tape.data" contains "tap" but still gets the extension,
    // and "x.ta" is not completed but extended to "x.ta.tap". An ending in capitals is accepted
    // and kept as written. "ab" is shorter than the extension itself, and ".tap" consists of
    // nothing else.
    const std::pair<const char*, const char*> names[] = {
        {"D:\\t\\game", "D:\\t\\game.tap"},
        {"D:\\t\\game.t64", "D:\\t\\game.t64"},
        {"D:\\t\\x.ta", "D:\\t\\x.ta.tap"},
        {"D:\\t\\tape.data", "D:\\t\\tape.data.tap"},
        {"/t/GAME.TAP", "/t/GAME.TAP"},
        {"ab", "ab.tap"},
        {".tap", ".tap"},
    };
    for (const auto& [in, out] : names) {
        EXPECT_EQ(withTapExtension(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    }
}

// One editing action on a playlist, and what it must leave.
struct EditCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores and must be
    // unique within its suite.
    const char* name;
    QStringList items;
    // Index of the selected item before the action, counted from 0; -1 means that none is
    // selected.
    int selected;
    std::function<void(PlaylistItems&)> action;
    QStringList expectedItems;
    int expectedSelected;
};

// The action is a std::function with no readable form, so a failure prints the case's name.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// One fixture serves the three suites below, which differ only in their cases.
class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, LeavesItemsAndSelection) {
    const EditCase& c = GetParam();
    StringListItems items(c.items, c.selected);
    c.action(items);
    EXPECT_EQ(items.items(), c.expectedItems);
    EXPECT_EQ(items.selected(), c.expectedSelected);
}

auto add(QStringList files) {
    return [files](PlaylistItems& items) { addFiles(items, files); };
}
auto pause(int seconds) {
    return [seconds](PlaylistItems& items) { insertPause(items, seconds); };
}
auto drop(int position, QStringList files) {
    return [position, files](PlaylistItems& items) { insertFiles(items, position, files); };
}
const auto up = [](PlaylistItems& items) { moveSelectedUp(items); };
const auto down = [](PlaylistItems& items) { moveSelectedDown(items); };
const auto removeOne = [](PlaylistItems& items) { removeSelected(items); };

// Files go to the end in dialog order, then the last one moves directly behind the selection and
// is selected. With X selected in X, Y, adding A, B, C first gives X, Y, A, B, C; C then moves to
// index 1, leaving X, C, Y, A, B. Without a selection nothing moves and item 0 becomes selected,
// even if it is an old item. An empty file list leaves the selection alone as well.
INSTANTIATE_TEST_SUITE_P(
    AddFiles, Editing,
    ::testing::Values(EditCase{"IntoEmptyInDialogOrder",
                               {},
                               -1,
                               add({"/t/a.tap", "/t/b.tap"}),
                               {"/t/a.tap", "/t/b.tap"},
                               0},
                      EditCase{"NoSelectionAppendsAndSelectsFirst",
                               {"X", "Y"},
                               -1,
                               add({"/t/a.tap"}),
                               {"X", "Y", "/t/a.tap"},
                               0},
                      EditCase{"LastAddedMovesBehindSelection",
                               {"X", "Y"},
                               0,
                               add({"A.tap", "B.tap", "C.tap"}),
                               {"X", "C.tap", "Y", "A.tap", "B.tap"},
                               1},
                      EditCase{"SelectionOnLastItem",
                               {"X", "Y"},
                               1,
                               add({"A.tap", "B.tap"}),
                               {"X", "Y", "B.tap", "A.tap"},
                               2},
                      EditCase{"NamesWithoutExtensionGetTap",
                               {},
                               -1,
                               add({"/t/game", "/t/game.t64"}),
                               {"/t/game.tap", "/t/game.t64"},
                               0},
                      EditCase{"CancelledDialogChangesNothing", {"X"}, 0, add({}), {"X"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A pause goes directly behind the selection and becomes selected. Without a selection it is
// appended, but item 0 is selected and not the pause, the same rule as for files.
INSTANTIATE_TEST_SUITE_P(
    InsertPause, Editing,
    ::testing::Values(
        EditCase{"IntoEmpty", {}, -1, pause(1), {":  1s break"}, 0},
        EditCase{"AfterLastItem", {"A", "B"}, 1, pause(20), {"A", "B", ": 20s break"}, 2},
        EditCase{"NoSelectionAppendsAndSelectsFirst",
                 {"A", "B"},
                 -1,
                 pause(40),
                 {"A", "B", ": 40s break"},
                 0},
        EditCase{"BehindSelection", {"A", "B"}, 0, pause(10), {"A", ": 10s break", "B"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DroppedFiles, Editing,
    ::testing::Values(
        EditCase{"IntoEmpty", {}, -1, drop(0, {"a.tap", "b.tap"}), {"a.tap", "b.tap"}, 0},
        EditCase{"BeforeAnItemWhateverIsSelected",
                 {"X", "Y"},
                 1,
                 drop(1, {"a.tap", "b.tap"}),
                 {"X", "a.tap", "b.tap", "Y"},
                 1},
        EditCase{"AtTheEnd", {"X"}, 0, drop(1, {"a.TAP"}), {"X", "a.TAP"}, 1},
        EditCase{"BeyondTheEndAppends", {"X"}, -1, drop(7, {"a.tap"}), {"X", "a.tap"}, 1},
        EditCase{"NamesThroughTheTapRule", {}, -1, drop(0, {"/t/game"}), {"/t/game.tap"}, 0},
        EditCase{"NothingDroppedChangesNothing", {"X"}, 0, drop(0, {}), {"X"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection follows the moved item: C goes up from index 2 to 1 and stays selected. At either
// end of the list, or without a selection, a move changes nothing. Removing leaves no selection,
// so a second removal in a row does nothing.
INSTANTIATE_TEST_SUITE_P(
    MoveAndRemove, Editing,
    ::testing::Values(EditCase{"UpOnFirst", {"A", "B"}, 0, up, {"A", "B"}, 0},
                      EditCase{"UpWithoutSelection", {"A", "B"}, -1, up, {"A", "B"}, -1},
                      EditCase{"Up", {"A", "B", "C"}, 2, up, {"A", "C", "B"}, 1},
                      EditCase{"DownOnLast", {"A", "B"}, 1, down, {"A", "B"}, 1},
                      EditCase{"DownWithoutSelection", {"A", "B"}, -1, down, {"A", "B"}, -1},
                      EditCase{"Down", {"A", "B", "C"}, 0, down, {"B", "A", "C"}, 1},
                      EditCase{"RemoveWithoutSelection", {"A", "B"}, -1, removeOne, {"A", "B"}, -1},
                      EditCase{"RemoveSelected", {"A", "B", "C"}, 1, removeOne, {"A", "C"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace c64::drunvik
