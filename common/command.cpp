// SPDX-License-Identifier: GPL-2.0-or-later
#include "command.h"

namespace c64 {

// The text goes to the shown line and, as an unquoted piece, to the list that arguments() splits
// later. A piece boundary ends no argument there, so "-i:" and a following quoted() join.
Command& Command::text(std::string_view s) {
    line_ += s;
    pieces_.push_back({false, std::string(s)});
    return *this;
}

Command& Command::quoted(std::string_view s) {
    line_ += '"';
    line_ += s;
    line_ += '"';
    pieces_.push_back({true, std::string(s)});
    return *this;
}

std::vector<std::string> Command::arguments() const {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    for (const Piece& piece : pieces_) {
        if (piece.quoted) {
            current += piece.text;
            // Set even for empty text, so quoted("") still yields an argument.
            inArgument = true;
            continue;
        }
        for (char c : piece.text) {
            if (c == ' ' || c == '\t') {
                if (inArgument) {
                    args.push_back(std::move(current));
                    current.clear();
                    inArgument = false;
                }
            } else {
                current += c;
                inArgument = true;
            }
        }
    }
    // A last argument with no blank after it is still pending here.
    if (inArgument) {
        args.push_back(std::move(current));
    }
    return args;
}

}  // namespace c64
