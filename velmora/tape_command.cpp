// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_command.h"

#include "path_8bit.h"
#include "speed_text.h"
#include "tap_image.h"

#include <system_error>

namespace c64::velmora {

namespace {

// Turns the options of one page into a tape64 command line, asking the user through the dialogs on
// the way. The entry point picks the page; that page's function checks its input before asking for
// an output path, and returns early with an empty command when a check fails or the user backs
// out. Nothing is kept between calls, and running the command is left to the caller.
bool isFolderSeparator(char c) {
    return c == '/' || c == kNativeSeparator;
}

// Whether a regular file exists at `path`; a folder does not count.
bool fileExists(const std::string& path) {
    // With an error code passed in, a failed query yields false instead of throwing, so such a
    // path counts as missing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(pathFrom8Bit(path), error);
}

}  // namespace

std::string upperExtension(const std::string& path) {
    // The index runs one past the character looked at, so the unsigned counter can stop at 0
    // without wrapping. Going backwards, "a.b/tape" meets the separator first and gives nothing,
    // while "x.y.tap" gives ".TAP".
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (isFolderSeparator(c)) {
            break;
        }
        if (c == '.') {
            std::string extension = path.substr(i - 1);
            for (char& e : extension) {
                if (e >= 'a' && e <= 'z') {
                    e = static_cast<char>(e - 'a' + 'A');
                }
            }
            return extension;
        }
    }
    return {};
}

int tapVersionByte(const std::string& path) {
    // 0 stands both for a version 0 image and for an unreadable one, so neither raises the version
    // 1 question.
    return c64::tap::readVersionByte(pathFrom8Bit(path)).value_or(0);
}

Composition composeConversion(const ConversionOptions& options, ComposerDialogs& dialogs) {
    const std::optional<std::string> input = dialogs.chooseInputFile();
    if (!input) {
        return {Outcome::NoCommand, {}};
    }
    // Short-circuiting matters here: the file is read only for a .TAP name, and the question
    // appears only for version 1. Closing the question goes on just as Yes does.
    if (upperExtension(*input) == ".TAP" && tapVersionByte(*input) == 1 &&
        dialogs.askAboutVersion1() == Confirmation::No) {
        return {Outcome::Abandoned, {}};
    }
    const std::optional<std::string> output = dialogs.chooseTapOutputFile();
    if (!output) {
        return {Outcome::NoCommand, {}};
    }
    Command command;
    command.text(kCommandPrefix)
        .quoted(*input)
        .text(" -v0:" + std::to_string(options.zeroLength) + " -y -or:")
        .quoted(*output);
    return {Outcome::Command, command};
}

Composition composeAnalysis(const AnalysisOptions& options, ComposerDialogs& dialogs) {
    if (!fileExists(options.inputPath)) {
        dialogs.reportMissingInput();
        return {Outcome::Abandoned, {}};
    }
    const SpeedValue speed = speedValue(options.speedText, options.speedLocaleSeparator);
    if (speed.kind == SpeedValue::Kind::Invalid) {
        dialogs.reportInvalidSpeed(options.speedText);
        return {Outcome::Abandoned, {}};
    }
    // The kind is tested first because Default carries an empty text, which the range check would
    // refuse.
    if (speed.kind == SpeedValue::Kind::Value && !toolAcceptsSpeed(speed.text)) {
        dialogs.reportSpeedOutOfRange(options.speedText);
        return {Outcome::Abandoned, {}};
    }

    // Each flag brings its own trailing blank, so the output option can follow directly: inversion
    // with "1,25" gives "-r -s:1.2 ".
    std::string flags;
    if (options.invertSignal) {
        flags += "-r ";
    }
    if (speed.kind == SpeedValue::Kind::Value) {
        flags += "-s:" + speed.text + " ";
    }
    if (options.frequencyWanted) {
        flags += "-f:" + std::to_string(options.frequency) + " ";
    }
    if (options.volumeDifference != 10) {
        flags += "-t:" + std::to_string(options.volumeDifference) + " ";
    }
    if (options.numberFiles.counts()) {
        flags += "-n ";
    }
    if (options.saveDamaged.counts()) {
        flags += "-e ";
    }

    Command command;
    command.text(kCommandPrefix).quoted(options.inputPath).text(" -y " + flags);

    if (options.outputKind == OutputKind::T64) {
        const std::optional<std::string> t64 = dialogs.chooseT64OutputFile();
        if (!t64) {
            // Unlike the P00 picker below, cancelling here drops the whole command.
            return {Outcome::Abandoned, {}};
        }
        command.text("-ot:").quoted(*t64);
    } else if (options.outputKind == OutputKind::P00) {
        // A cancelled picker leaves the command without an output option.
        if (const std::optional<std::string> folder = dialogs.chooseP00Folder()) {
            command.text("-op:").quoted(*folder + options.folderSeparator + options.namePrefix);
        }
    }
    return {Outcome::Command, command};
}

Composition compose(Operation operation, const ConversionOptions& conversion,
                    const AnalysisOptions& analysis, ComposerDialogs& dialogs) {
    switch (operation) {
        case Operation::Conversion:
            return composeConversion(conversion, dialogs);
        case Operation::Analysis:
            // Leaving the switch instead of returning here gives every path a return value.
            break;
    }
    return composeAnalysis(analysis, dialogs);
}

}  // namespace c64::velmora
