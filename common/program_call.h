// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command.h"

#include <QString>
#include <QStringList>

namespace c64 {

// How a command is started: the resolved program and the arguments after the
// program name, decoded from the system's 8-bit code page. Handed to
// QProcess::start as they are, never to a shell.
struct ProgramCall {
    // Empty when the command names no program or no executable file was found.
    QString program;
    QStringList arguments;

    bool found() const { return !program.isEmpty(); }
};

// The call for `command`: its first argument resolved with resolveProgram
// (the tool folder first, then the PATH), the rest as the command splits them.
ProgramCall programCall(const QString& toolDirectory, const Command& command);

}  // namespace c64
