#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Helpers for the tape64 tests: a temporary folder, whole-file reads and
// writes, and running a program with an argument list (never through a shell).
namespace c64::tape64::testing {

// A fresh folder that is removed with everything in it when the object ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> fileNames() const { return namesIn(path_); }
    static std::vector<std::string> namesIn(const std::filesystem::path& folder);

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// What a finished program left: its exit status (-1 when it did not end
// normally) and its standard output and error, merged, split into lines.
struct ProcessResult {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs `program` with `arguments` in `workingFolder`, standard input empty.
ProcessResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder);

// The full path of a program found in PATH, if any.
std::optional<std::filesystem::path> findInPath(const std::string& name);

}  // namespace c64::tape64::testing
