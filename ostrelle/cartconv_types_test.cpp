// SPDX-License-Identifier: GPL-2.0-or-later
#include "cartconv_types.h"

#include "output_types.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace c64::ostrelle {
namespace {

// Today's list: code, numeric id, description; two codes renamed.
const std::string kTypeList =
    "normal    0 Generic 8KiB/12KiB/16KiB .crt file\n"
    "ulti      0 Ultimax mode 4KiB/8KiB/16KiB .crt file\n"
    "ar5       1 Action Replay V5 .crt file\n"
    "kcs       2 KCS Power Cartridge .crt file\n"
    "fc3       3 Final Cartridge III .crt file\n"
    "simon     4 Simons' BASIC .crt file\n"
    "ocean     5 Ocean .crt file\n"
    "zaxxon   18 Zaxxon .crt file\n"
    "md       19 Magic Desk .crt file\n";

// An older help text: usage, options, then the codes with their descriptions.
const std::string kHelpText =
    "usage: cartconv [-r] [-q] [-t cart type] [-i input name] [-o output name]\r\n"
    "-t cart type    output cart type\r\n"
    "-i input name   input filename\r\n"
    "\r\n"
    "cart types:\r\n"
    "bin      Binary .bin file (Default crt->bin)\r\n"
    "normal   Generic 8kb/16kb .crt file (Default bin->crt)\r\n"
    "\tar\tAction Replay .crt file\r\n"
    "zax      Zaxxon, Super Zaxxon .crt file\r\n";

// One listing text and the codes expected from it. The expectations are tied to fixed row numbers
// of outputTypes(), so a row inserted before 21 would break them.
struct CodeCase {
    const char* name;
    std::string listing;
    bool namesAnyRow;
    // The codes sent for rows 0 (bin), 2 (normal), 4 (ar) and 21 (zax).
    std::string bin, normal, ar, zax;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of dumping the object's bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The two listing strings are copied in during dynamic initialization, so they must stay defined
// above this table.
const CodeCase kCases[] = {
    {"TodaysListGivesTheNewerNames", kTypeList, true, "bin", "normal", "ar5", "zaxxon"},
    {"HelpTextKeepsTheTableCodes", kHelpText, true, "bin", "normal", "ar", "zax"},
    {"ToolKnowingBothNamesGetsTheTableCode", "ar   Action Replay\nar5  1 Action Replay V5\n", true,
     "bin", "normal", "ar", "zax"},
    {"NoListingKeepsTheTableCodes", "", false, "bin", "normal", "ar", "zax"},
    {"UnrelatedOutputIsNoListing", "Error: no input file given\nconverting failed\n", false, "bin",
     "normal", "ar", "zax"},
    // Only a word followed by a description counts.
    {"CodesNeedADescription", "ar5\nzaxxon:  18 Zaxxon\nAr5  Action Replay\n-ar5  1 x\n", false,
     "bin", "normal", "ar", "zax"},
};

class ToolTypeCodesTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ToolTypeCodesTest, CodeSentPerRow) {
    const CodeCase& c = GetParam();
    const ToolTypeCodes codes = ToolTypeCodes::fromListing(c.listing);
    // False means that the text named no row. The codes are checked even then, because a useless
    // listing must leave every row's own code usable.
    EXPECT_EQ(c.namesAnyRow, codes.namesAnyRow());
    const auto rows = outputTypes();
    EXPECT_EQ(c.bin, codes.codeFor(rows[0]));
    EXPECT_EQ(c.normal, codes.codeFor(rows[2]));
    EXPECT_EQ(c.ar, codes.codeFor(rows[4]));
    EXPECT_EQ(c.zax, codes.codeFor(rows[21]));
    // Every other row keeps its code whatever the tool lists.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows 4 and 21 are the only ones whose code may differ from the table, as with "ar5" and
        // "zaxxon" for the newer listing.
        if (i != 4 && i != 21) {
            EXPECT_EQ(rows[i].code, codes.codeFor(rows[i])) << i;
        }
    }
}

// The suffix comes from the case name, which must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Listings, ToolTypeCodesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolTypeCodesTest, ReadsTheFirstWordOfEachTypeLine) {
    const ToolTypeCodes codes = ToolTypeCodes::fromListing(kHelpText);
    for (const char* code : {"bin", "normal", "ar", "zax"}) {
        EXPECT_TRUE(codes.knows(code)) << code;
    }
    // "cart" starts the heading "cart types:" and "Binary" stands inside a description, so neither
    // may count as a code. "ar5" does not occur in this text at all.
    for (const char* word : {"usage", "t", "cart", "Binary", "ar5"}) {
        EXPECT_FALSE(codes.knows(word)) << word;
    }
}

// The listing of a real cartconv (VICE 3.7.1, testdata/README.md): every row
// of the table sends a code that tool knows.
TEST(ToolTypeCodesTest, EveryRowsCodeIsInARealToolsListing) {
    std::ifstream file(OSTRELLE_TESTDATA "/cartconv-3.7.1-types.txt", std::ios::binary);
    ASSERT_TRUE(file) << "testdata missing";
    std::stringstream listing;
    listing << file.rdbuf();
    const ToolTypeCodes codes = ToolTypeCodes::fromListing(listing.str());
    EXPECT_TRUE(codes.namesAnyRow());
    for (const OutputTypeRow& row : outputTypes()) {
        EXPECT_TRUE(codes.knows(codes.codeFor(row))) << row.code;
    }
    // The two renamed codes go out under their newer names.
    EXPECT_EQ("ar5", codes.codeFor(outputTypes()[4]));
    EXPECT_EQ("zaxxon", codes.codeFor(outputTypes()[21]));
}

}  // namespace
}  // namespace c64::ostrelle
