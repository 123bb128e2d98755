#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

// Writing an output file so that a failed run never leaves a half-written
// file at the target: the bytes go to a temporary file beside the target,
// which is renamed into place only when everything was written.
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

// Writes `bytes` to `target`. Without `overwrite` an existing target is never
// replaced, also when it appears while the file is written.
WriteResult writeFileSafely(const std::filesystem::path& target,
                            std::span<const std::uint8_t> bytes, bool overwrite);

// Writes what `produce` gives, piece by piece, as writeFileSafely does.
// `produce` calls its argument with each piece (which is false once writing
// failed) and is false when it could not give all the bytes; nothing is
// written then.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
WriteResult writeFileInPieces(const std::filesystem::path& target,
                              const std::function<bool(const PieceWriter&)>& produce,
                              bool overwrite);

// Whether something (a file, a folder, anything) exists at `path`.
bool pathExists(const std::filesystem::path& path);

}  // namespace c64::tape64
