// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

// Writing an output file so that a failed or killed run never leaves a
// half-written file at the target, nor a temporary file beside it.
//
// On Linux the bytes go to an unnamed file in the target's folder (O_TMPFILE),
// which gets a name only when it is complete, so even a hard kill leaves
// nothing, except when it replaces a file: then it is named
// NAME.tape64-XXXXXXXX.tmp and renamed over the target, and a hard kill
// between the two leaves that name. Elsewhere (and on file systems without
// unnamed files) the bytes go to a named temporary file of that name, which
// is removed on failure and when the process is ended by SIGTERM, SIGINT or
// SIGHUP (Ctrl+C, Ctrl+Break or a closed console on Windows) while it exists.
// On POSIX systems a writer locks its temporary file while it has a name, and
// each write removes the temporary files of its target that no live writer
// holds. The file is flushed to disk before it takes the target's place; a
// replaced file keeps its mode.
namespace c64::tape64 {

enum class WriteOutcome {
    Written,
    Exists,  // the target exists and overwriting was not allowed; it is untouched
    Failed,  // `message` says why; the target is untouched
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    std::string message;
};

// Which temporary file to use: the best the system has, or always a named one
// (the fallback path, chosen by tests where the system has the better one).
enum class TemporaryFile { Best, Named };

// Writes `bytes` to `target`. Without `overwrite` an existing target is never
// replaced, also when it appears while the file is written.
WriteResult writeFileSafely(const std::filesystem::path& target,
                            std::span<const std::uint8_t> bytes, bool overwrite,
                            TemporaryFile temporary = TemporaryFile::Best);

// Writes what `produce` gives, piece by piece, as writeFileSafely does.
// `produce` calls its argument with each piece (which is false once writing
// failed) and is false when it could not give all the bytes; nothing is
// written then. It is called once.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
WriteResult writeFileInPieces(const std::filesystem::path& target,
                              const std::function<bool(const PieceWriter&)>& produce,
                              bool overwrite, TemporaryFile temporary = TemporaryFile::Best);

// Whether something (a file, a folder, anything) exists at `path`.
bool pathExists(const std::filesystem::path& path);

}  // namespace c64::tape64
