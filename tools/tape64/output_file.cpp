#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace c64::tape64 {

namespace {

constexpr int kNameAttempts = 100;

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
               std::filesystem::file_type::not_found &&
           !error;
}

WriteResult writeFileSafely(const std::filesystem::path& target,
                            std::span<const std::uint8_t> bytes, bool overwrite) {
    return writeFileInPieces(
        target, [bytes](const PieceWriter& write) { return write(bytes); }, overwrite);
}

WriteResult writeFileInPieces(const std::filesystem::path& target,
                              const std::function<bool(const PieceWriter&)>& produce,
                              bool overwrite) {
    std::error_code error;
    if (!overwrite && pathExists(target)) {
        return {WriteOutcome::Exists, {}};
    }
    if (std::filesystem::is_directory(target, error)) {
        return {WriteOutcome::Failed, "it is a folder"};
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, error)) {
        return {WriteOutcome::Failed, "the folder does not exist"};
    }

    // Create the temporary file exclusively, so it is never someone else's.
    std::random_device seed;
    std::mt19937 random(seed());
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < kNameAttempts && !file; ++attempt) {
        temporary = folder / (target.filename().string() + ".tape64-" + hex(random()) + ".tmp");
        file = std::fopen(temporary.string().c_str(), "wbx");
        if (!file && errno != EEXIST) {
            return {WriteOutcome::Failed, std::strerror(errno)};
        }
    }
    if (!file) {
        return {WriteOutcome::Failed, "no temporary file can be created beside it"};
    }
    bool wrote = true;
    int writeErrno = 0;
    const bool produced = produce([&](std::span<const std::uint8_t> piece) {
        if (wrote && !piece.empty()) {
            wrote = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
            writeErrno = errno;
        }
        return wrote;
    });
    if (!produced && wrote) {
        std::fclose(file);
        removeQuietly(temporary);
        return {WriteOutcome::Failed, "the data could not be read"};
    }
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!wrote || !flushed || !closed) {
        removeQuietly(temporary);
        return {WriteOutcome::Failed, std::strerror(wrote ? errno : writeErrno)};
    }

    if (overwrite) {
        std::filesystem::rename(temporary, target, error);
        if (error) {
            removeQuietly(temporary);
            return {WriteOutcome::Failed, error.message()};
        }
        return {WriteOutcome::Written, {}};
    }
    // A hard link never replaces an existing file; where the file system has
    // no hard links, test and rename instead.
    std::filesystem::create_hard_link(temporary, target, error);
    if (!error) {
        removeQuietly(temporary);
        return {WriteOutcome::Written, {}};
    }
    if (error == std::errc::file_exists || pathExists(target)) {
        removeQuietly(temporary);
        return {WriteOutcome::Exists, {}};
    }
    error.clear();
    std::filesystem::rename(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        return {WriteOutcome::Failed, error.message()};
    }
    return {WriteOutcome::Written, {}};
}

}  // namespace c64::tape64
