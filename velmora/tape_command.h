// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"
#include "tape64_contract.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace c64::velmora {

// The tool's file name as the tool folder holds it, and the start of every
// command line composed for it (the input option follows at once).
inline constexpr std::string_view kToolFile = tape64_contract::kToolFile;
inline constexpr std::string_view kCommandPrefix = tape64_contract::kCommandPrefix;

// The answer of the version 1 question.
enum class Confirmation { Yes, No, Closed };

// The dialogs that composing a command shows, each modal and answered before
// the composition goes on. The window shows the real ones; tests answer them
// from a script. Paths are 8-bit texts; nothing means cancelled.
class ComposerDialogs {
  public:
    virtual ~ComposerDialogs() = default;

    virtual std::optional<std::string> chooseInputFile() = 0;
    virtual Confirmation askAboutVersion1() = 0;
    virtual std::optional<std::string> chooseTapOutputFile() = 0;
    virtual std::optional<std::string> chooseT64OutputFile() = 0;
    virtual std::optional<std::string> chooseP00Folder() = 0;
    virtual void reportMissingInput() = 0;
    // The speed text is not a number; the text is shown to the user.
    virtual void reportInvalidSpeed(const std::string& speedText) = 0;
    // The speed is a number that tape64 does not accept as a speed factor.
    virtual void reportSpeedOutOfRange(const std::string& speedText) = 0;
};

// Options of the conversion page.
struct ConversionOptions {
    int zeroLength = 100;  // ms that a zero value of a version 0 image stands for
};

// Where the analysis page puts the programs it finds.
enum class OutputKind { None = 0, T64 = 1, P00 = 2 };

// A check box as the composition sees it: its mark counts only while enabled.
struct CheckState {
    bool checked = false;
    bool enabled = false;
    bool counts() const { return checked && enabled; }
};

// The separator put between the P00 folder and the name prefix.
constexpr char kNativeSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// Options of the analysis page.
struct AnalysisOptions {
    std::string inputPath;  // as typed: a relative path stays relative
    bool invertSignal = false;
    std::string speedText = "1,0";
    std::string speedLocaleSeparator;  // the user's decimal separator, accepted besides ',' and '.'
    bool frequencyWanted = false;
    int frequency = 44100;
    int volumeDifference = 10;
    OutputKind outputKind = OutputKind::None;
    CheckState numberFiles;  // P00 only
    CheckState saveDamaged;  // T64 or P00
    std::string namePrefix;
    char folderSeparator = kNativeSeparator;
};

// What a press of Start composed.
enum class Outcome {
    Command,    // `command` is to be run
    Abandoned,  // declined or refused: nothing is written to the log
    NoCommand,  // a dialog of the conversion page was cancelled
};

struct Composition {
    Outcome outcome = Outcome::NoCommand;
    Command command;  // empty unless `outcome` is Command
};

// The extension of a path's file name from its last point on, upper-cased
// (letters a to z only); empty when the file name has no point.
std::string upperExtension(const std::string& path);

// The byte that says a TAP image's version; 0 when the file cannot be read, is
// too short or is no regular file.
int tapVersionByte(const std::string& path);

// What a press of Start asks the tool to do: one operation per page.
enum class Operation {
    Conversion,  // a WAV or version 0 TAP file to a version 1 TAP image
    Analysis,    // analyse a recording, optionally extracting to T64 or P00
};

Composition composeConversion(const ConversionOptions& options, ComposerDialogs& dialogs);
Composition composeAnalysis(const AnalysisOptions& options, ComposerDialogs& dialogs);
// The composition of `operation` from its page's options.
Composition compose(Operation operation, const ConversionOptions& conversion,
                    const AnalysisOptions& analysis, ComposerDialogs& dialogs);

}  // namespace c64::velmora
