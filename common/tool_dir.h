// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <string>

namespace c64 {

// The folder that holds the running executable, with a trailing separator.
// Outside tools are looked for there first.
QString applicationToolDirectory();

// The file name under which a tool is stored on this platform: the names used
// in the windows end in ".exe", which only Windows keeps; on Windows a name
// without a suffix gets ".exe", as the system's program search gives it.
QString platformToolFileName(const QString& windowsFileName);

// The tool check: whether a regular file (not a folder) of the tool's name
// lies in `toolDirectory`, or, outside Windows, whether `resolveProgram` finds
// the tool on the PATH: an installed suite sits in a system folder, where
// cartconv comes from the emulator's package and pucrunch usually goes to
// /usr/local/bin. An empty or relative folder is never looked in.
bool toolPresent(const QString& toolDirectory, const QString& windowsFileName);

// Resolves the bare program name of a command line: the tool folder first,
// then the PATH (absolute folders only, so never the current folder). A name
// with a folder part is taken as it is. Returns an empty string when no
// executable file is found. On Windows this follows the system's search for
// a program started by its bare name (".exe" added, the program's own folder
// first, then the PATH), without the current folder.
QString resolveProgram(const QString& toolDirectory, const std::string& program);

}  // namespace c64
