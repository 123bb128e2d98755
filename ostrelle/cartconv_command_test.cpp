#include "cartconv_command.h"

#include "console_runner.h"
#include "fake_tool_dir.h"
#include "output_types.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace c64::ostrelle {
namespace {

struct CommandCase {
    const char* name;
    ConversionRequest request;
    std::string line;
    std::vector<std::string> arguments;  // program name excluded
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

ConversionRequest request(int type, const std::string& extension) {
    ConversionRequest r;
    r.typeIndex = type;
    r.inputPath = "/home/ann/my carts/game.bin";
    r.outputPath = "/home/ann/out/game";
    r.outputExtension = extension;
    return r;
}

ConversionRequest withLoadAddress(ConversionRequest r, const std::string& address) {
    r.loadAddressOn = true;
    r.loadAddress = address;
    return r;
}

ConversionRequest withName(ConversionRequest r, const std::string& name) {
    r.cartridgeNameOn = true;
    r.cartridgeName = name;
    return r;
}

ConversionRequest withOutput(ConversionRequest r, const std::string& output) {
    r.outputPath = output;
    return r;
}

const std::string kIn = "/home/ann/my carts/game.bin";

const CommandCase kCases[] = {
    {"PrgWithLoadAddress",
     withLoadAddress(request(1, ".PRG"), "0801"),
     "cartconv -t prg -l 0801 -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "prg", "-l", "0801", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"BinWithoutOptions",
     request(0, ".BIN"),
     "cartconv -t bin  -i \"" + kIn + "\" -o \"/home/ann/out/game.BIN\"",
     {"-t", "bin", "-i", kIn, "-o", "/home/ann/out/game.BIN"}},
    {"GenericWithName",
     withName(request(2, ".CRT"), "CARTRIDGE"),
     "cartconv -t normal -n \"CARTRIDGE\" -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "normal", "-n", "CARTRIDGE", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"NoRowKeepsLastExtension",
     request(-1, ".CRT"),
     "cartconv -t   -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"IndexPastTableSelectsNoRow",
     request(28, ".PRG"),
     "cartconv -t   -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"ExtensionAppendedToExistingOne",
     withOutput(withName(request(27, ".CRT"), "X"), "/home/ann/out/game.crt"),
     "cartconv -t mikro -n \"X\" -i \"" + kIn + "\" -o \"/home/ann/out/game.crt.CRT\"",
     {"-t", "mikro", "-n", "X", "-i", kIn, "-o", "/home/ann/out/game.crt.CRT"}},
    {"NameWithBlanksStaysOneArgument",
     withName(request(21, ".CRT"), "SUPER  ZAXXON "),
     "cartconv -t zax -n \"SUPER  ZAXXON \" -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "zax", "-n", "SUPER  ZAXXON ", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
    {"LoadAddressWithBlanksSplits",
     withLoadAddress(request(1, ".PRG"), "$08 01"),
     "cartconv -t prg -l $08 01 -i \"" + kIn + "\" -o \"/home/ann/out/game.PRG\"",
     {"-t", "prg", "-l", "$08", "01", "-i", kIn, "-o", "/home/ann/out/game.PRG"}},
    {"EmptyOptionTextsAreLeftOut",
     withName(withLoadAddress(request(2, ".CRT"), ""), ""),
     "cartconv -t normal  -i \"" + kIn + "\" -o \"/home/ann/out/game.CRT\"",
     {"-t", "normal", "-i", kIn, "-o", "/home/ann/out/game.CRT"}},
};

class CartconvCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CartconvCommandTest, ComposesLineAndArguments) {
    const CommandCase& c = GetParam();
    const Command command = composeCommand(c.request);
    EXPECT_EQ(c.line, command.line());
    std::vector<std::string> expected{"cartconv"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(expected, command.arguments());
}

// The same commands started through the runner: the recording stand-in for
// cartconv sees exactly the argument list.
TEST_P(CartconvCommandTest, ToolReceivesArguments) {
    const CommandCase& c = GetParam();
    testing::FakeToolDir dir;
    dir.install(QStringLiteral("cartconv.exe"), QStringLiteral("out converted\\n\n"));
    ConsoleRunner runner;
    runner.setToolDirectory(dir.path());
    bool done = false;
    std::vector<QByteArray> lines;
    QObject::connect(&runner, &ConsoleRunner::newLine,
                     [&](const QByteArray& line, OutputType) { lines.push_back(line); });
    QObject::connect(&runner, &ConsoleRunner::terminated, [&] { done = true; });
    runToolAndWait(runner, composeCommand(c.request), done);
    EXPECT_EQ(c.arguments, dir.lastArguments(QStringLiteral("cartconv.exe")));
    EXPECT_EQ(std::vector<QByteArray>{"converted"}, lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, CartconvCommandTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputTypesTest, RowsFollowTheirKind) {
    const auto rows = outputTypes();
    std::set<std::string_view> codes;
    std::set<std::string_view> labels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OutputTypeRow& row = rows[i];
        SCOPED_TRACE(row.label);
        codes.insert(row.code);
        labels.insert(row.label);
        if (i == 0) {
            EXPECT_EQ(".BIN", row.extension);
            EXPECT_EQ(3, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::None, row.option);
        } else if (i == 1) {
            EXPECT_EQ(".PRG", row.extension);
            EXPECT_EQ(1, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::LoadAddress, row.option);
        } else {
            EXPECT_EQ(".CRT", row.extension);
            EXPECT_EQ(2, row.saveFilterIndex);
            EXPECT_EQ(TypeOption::CartridgeName, row.option);
            EXPECT_NE(std::string_view::npos, row.label.find(" .crt file"));
        }
        EXPECT_EQ(row.code.find_first_of(" \t\"ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::string_view::npos);
        EXPECT_EQ(&row, outputTypeRow(static_cast<int>(i)));
    }
    EXPECT_EQ(rows.size(), codes.size());
    EXPECT_EQ(rows.size(), labels.size());
}

TEST(OutputTypesTest, IndexOutsideTableSelectsNoRow) {
    for (int index : {-1, -2147483647 - 1, 28, 2147483647}) {
        EXPECT_EQ(nullptr, outputTypeRow(index)) << index;
    }
}

}  // namespace
}  // namespace c64::ostrelle
