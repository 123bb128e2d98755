// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#endif

namespace c64::tape64 {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;

using Producer = std::function<bool(const PieceWriter&)>;

// What a write reports when its producer could not give all the data.
constexpr const char* kNotProducedMessage = "the data could not be read";

// A temporary file's name: the target's name, this infix, eight lower-case
// hexadecimal digits and this suffix.
constexpr std::string_view kTemporaryInfix = ".tape64-";
constexpr std::size_t kTemporaryDigits = 8;
constexpr std::string_view kTemporarySuffix = ".tmp";

// A fresh name beside the target for a temporary file: NAME.tape64-XXXXXXXX.tmp.
class TemporaryNames {
  public:
    explicit TemporaryNames(const fs::path& target)
        : target_(target), random_(std::random_device{}()) {}

    fs::path next() {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random_()));
        fs::path name = target_;
        name += std::string(kTemporaryInfix) + text + std::string(kTemporarySuffix);
        return name;
    }

  private:
    fs::path target_;
    std::mt19937 random_;
};

WriteResult failed(std::string message) {
    return {WriteOutcome::Failed, std::move(message)};
}

#ifdef _WIN32

// ---- Windows: a named temporary file, moved into place with MoveFileExW.

using NativeChar = wchar_t;

// Plain ASCII texts for the errors a user can meet, worded as on Linux.
std::string systemMessage(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return "No such file or directory";
        case ERROR_ACCESS_DENIED:
            return "Permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use by another program";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "No space left on device";
        case ERROR_WRITE_PROTECT:
            return "Read-only file system";
        case ERROR_FILENAME_EXCED_RANGE:
            return "File name too long";
        default:
            return "Windows error " + std::to_string(code);
    }
}

#else

using NativeChar = char;

std::string systemMessage(int code) {
    return std::strerror(code);
}

// Marks a producer that could not give all the data (no errno has this value).
constexpr int kNotProduced = -1;

WriteResult writeFailure(int code) {
    return failed(code == kNotProduced ? kNotProducedMessage : systemMessage(code));
}

#endif

// The one temporary file of this process that is to be removed if the process
// is ended by a signal (a console event on Windows) while the file exists.
// A lock-free pointer, so the handler may read it.
std::atomic<const NativeChar*> pendingRemoval{nullptr};
static_assert(std::atomic<const NativeChar*>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI removePendingOnConsoleEvent(DWORD) {
    // The file was opened with FILE_SHARE_DELETE, so it goes when the process
    // ends and its handle is closed.
    if (const wchar_t* path = pendingRemoval.exchange(nullptr)) {
        DeleteFileW(path);
    }
    return FALSE;  // let the default handler end the process
}

// While alive, a console event (Ctrl+C, Ctrl+Break, the console closed)
// removes the registered file.
class RemovalOnExit {
  public:
    RemovalOnExit() { SetConsoleCtrlHandler(removePendingOnConsoleEvent, TRUE); }
    ~RemovalOnExit() {
        pendingRemoval.store(nullptr);
        SetConsoleCtrlHandler(removePendingOnConsoleEvent, FALSE);
    }
    RemovalOnExit(const RemovalOnExit&) = delete;
    RemovalOnExit& operator=(const RemovalOnExit&) = delete;

    // Registers `path` (kept alive by the caller) or, with nullptr, nothing.
    void watch(const fs::path* path) { pendingRemoval.store(path ? path->c_str() : nullptr); }
};

#else

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kEndSignalCount = std::size(kEndSignals);
struct sigaction previousActions[kEndSignalCount];

// Removes the registered file, then ends the process as the signal would
// have (or hands it to the handler that was there before). Only
// async-signal-safe calls.
extern "C" void removePendingOnSignal(int signal) {
    const int savedErrno = errno;
    if (const char* path = pendingRemoval.exchange(nullptr)) {
        ::unlink(path);
    }
    for (std::size_t i = 0; i < kEndSignalCount; ++i) {
        if (kEndSignals[i] == signal) {
            ::sigaction(signal, &previousActions[i], nullptr);
        }
    }
    errno = savedErrno;
    ::raise(signal);  // delivered when this handler returns
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndSignals) {
        sigaddset(&set, s);
    }
    return set;
}

// While alive, SIGTERM, SIGINT and SIGHUP remove the registered file before
// they end the process. Signals that were ignored stay ignored.
class RemovalOnExit {
  public:
    RemovalOnExit() {
        struct sigaction ours {};
        ours.sa_handler = removePendingOnSignal;
        ours.sa_mask = endSignalSet();
        for (std::size_t i = 0; i < kEndSignalCount; ++i) {
            struct sigaction previous {};
            ::sigaction(kEndSignals[i], nullptr, &previous);
            if (previous.sa_handler == SIG_IGN) {
                continue;
            }
            previousActions[i] = previous;
            installed_[i] = ::sigaction(kEndSignals[i], &ours, nullptr) == 0;
        }
    }
    ~RemovalOnExit() {
        pendingRemoval.store(nullptr);
        for (std::size_t i = 0; i < kEndSignalCount; ++i) {
            if (installed_[i]) {
                ::sigaction(kEndSignals[i], &previousActions[i], nullptr);
            }
        }
    }
    RemovalOnExit(const RemovalOnExit&) = delete;
    RemovalOnExit& operator=(const RemovalOnExit&) = delete;

    // Registers `path` (kept alive by the caller) or, with nullptr, nothing.
    void watch(const fs::path* path) { pendingRemoval.store(path ? path->c_str() : nullptr); }

  private:
    bool installed_[kEndSignalCount] = {};
};

// Holds the ending signals back while a file is created and registered, so
// that no signal finds it created but not yet registered.
class SignalsHeld {
  public:
    SignalsHeld() {
        const sigset_t set = endSignalSet();
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when closing reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// A temporary file is locked (flock) by its writer from before it has a name
// until the name is gone, and the lock ends with the writer's process. So a
// named temporary file that can be locked was left by a run that died (a
// SIGKILL, a crash, a power cut) and may be removed.

// Locks the open file `fd` for its writer. False when another process holds
// it (one clearing leftovers); a file system without locks counts as locked,
// as its files are never cleared either.
bool lockForWriting(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Whether `name` is a temporary file name of the target named `targetName`.
bool isTemporaryNameOf(std::string_view name, std::string_view targetName) {
    if (name.size() != targetName.size() + kTemporaryInfix.size() + kTemporaryDigits +
                           kTemporarySuffix.size() ||
        !name.starts_with(targetName) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    name.remove_prefix(targetName.size());
    if (!name.starts_with(kTemporaryInfix)) {
        return false;
    }
    name.remove_prefix(kTemporaryInfix.size());
    return std::all_of(name.begin(), name.begin() + kTemporaryDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files beside `target` that dead runs left while they
// wrote it: regular files of its exact temporary name pattern that no live
// writer holds locked.
void removeLeftovers(const fs::path& target, const fs::path& folder) {
    const std::string targetName = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (!isTemporaryNameOf(path.filename().string(), targetName)) {
            continue;
        }
        Descriptor file(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Still the file that was locked under that name.
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlink(path.c_str());
        }
    }
}

// Writes all of `bytes`. 0, or the errno of the failure.
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(kChunk, bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes every piece `produce` gives, then flushes the file to disk. 0, the
// errno of the failure, or kNotProduced.
int produceAndSync(int fd, const Producer& produce) {
    int error = 0;
    const bool produced = produce([&](std::span<const std::uint8_t> piece) {
        if (error == 0) {
            error = writeAll(fd, piece);
        }
        return error == 0;
    });
    if (error != 0) {
        return error;
    }
    if (!produced) {
        return kNotProduced;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The permissions of the regular file that `target` replaces, if any.
std::optional<mode_t> replacedMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return st.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID};
    }
    return std::nullopt;
}

#ifdef O_TMPFILE

// Gives the unnamed file `fd` the name `path`; never replaces a file.
// 0, or the errno of the failure.
int linkUnnamed(int fd, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        // No /proc: this needs a privilege, but try it.
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
    }
    return errno;
}

// Writes through an unnamed file in `folder`. Nothing when the system or the
// file system cannot do it, so that the caller uses a named file.
std::optional<WriteResult> writeUnnamed(const fs::path& target, const fs::path& folder,
                                        const Producer& produce, bool overwrite,
                                        std::optional<mode_t> mode) {
    Descriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return std::nullopt;
    }
    if (mode && ::fchmod(file.get(), *mode) != 0) {
        return failed(systemMessage(errno));
    }
    // No other process knows the file yet, so this lock is ours.
    lockForWriting(file.get());
    if (const int error = produceAndSync(file.get(), produce)) {
        return writeFailure(error);
    }
    // From here on the data are spent: a failure is reported, never retried
    // through a named file. Where no file is in the way the file takes the
    // target's name at once.
    const int error = linkUnnamed(file.get(), target);
    if (error == 0) {
        return WriteResult{};
    }
    if (error != EEXIST) {
        return failed(systemMessage(error));
    }
    if (!overwrite) {
        return WriteResult{WriteOutcome::Exists, {}};
    }
    // A link cannot replace a file: link it under a temporary name, then
    // rename that over the target. A kill between the two leaves the named
    // file, locked until the process is gone, for a later run to remove.
    RemovalOnExit removal;
    TemporaryNames names(target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path temporary = names.next();
        int error = 0;
        {
            SignalsHeld held;
            error = linkUnnamed(file.get(), temporary);
            if (error == 0) {
                removal.watch(&temporary);
            }
        }
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            return failed(systemMessage(error));
        }
        const bool renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
        const int renameError = errno;
        if (!renamed) {
            ::unlink(temporary.c_str());
        }
        removal.watch(nullptr);
        return renamed ? WriteResult{} : failed(systemMessage(renameError));
    }
    return failed("no temporary file can be created beside it");
}

#endif  // O_TMPFILE

#endif  // _WIN32

// Writes through a named temporary file beside the target, removed on failure.
WriteResult writeNamed(const fs::path& target, const Producer& produce, bool overwrite,
                       bool replacing) {
    RemovalOnExit removal;
    TemporaryNames names(target);
    fs::path temporary;
#ifdef _WIN32
    // A read-only file is not replaced, as on Windows generally; checked here
    // because not every file system's replace refuses it.
    if (replacing) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            return failed(systemMessage(ERROR_ACCESS_DENIED));
        }
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = names.next();
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            removal.watch(&temporary);
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return failed(systemMessage(GetLastError()));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return failed("no temporary file can be created beside it");
    }
    // Until it is complete the file is marked for deletion: the system
    // removes it when its handle goes, also when the process is killed. Where
    // the file system cannot mark it, the console handler and the failure
    // paths below are what removes it.
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked =
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    DWORD error = 0;
    const bool produced = produce([&](std::span<const std::uint8_t> bytes) {
        for (std::size_t done = 0; done < bytes.size() && error == 0;) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
                error = GetLastError();
            } else if (written == 0) {
                error = ERROR_DISK_FULL;
            }
            done += written;
        }
        return error == 0;
    });
    const bool unproduced = error == 0 && !produced;
    if (error == 0 && !unproduced && !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    if (error == 0 && !unproduced) {
        // Kept from here on: unmarked, then moved into place while still open
        // (the handle shares deletion, so the move may rename it).
        disposition.DeleteFile = FALSE;
        if (marked && !SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                  sizeof disposition)) {
            error = GetLastError();
        }
    }
    if (error == 0 && !unproduced) {
        // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temporary.c_str(), target.c_str(), flags)) {
            removal.watch(nullptr);
            CloseHandle(file);  // the data are on disk already
            return {};
        }
        error = GetLastError();
    }
    if (!CloseHandle(file) && error == 0) {
        error = GetLastError();
    }
    DeleteFileW(temporary.c_str());
    removal.watch(nullptr);
    if (unproduced) {
        return failed(kNotProducedMessage);
    }
    if (!overwrite && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        return {WriteOutcome::Exists, {}};
    }
    return failed(systemMessage(error));
#else
    const std::optional<mode_t> mode = replacing ? replacedMode(target) : std::nullopt;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = names.next();
        SignalsHeld held;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return failed(systemMessage(errno));
        }
        // Locked before anything is written. Another run clearing leftovers
        // may have taken the new file for one: it holds the lock or has
        // removed the name, and it is left to it.
        struct stat st {};
        if (fd >= 0 && (!lockForWriting(fd) || ::fstat(fd, &st) != 0 || st.st_nlink == 0)) {
            ::close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            removal.watch(&temporary);
        }
    }
    if (fd < 0) {
        return failed("no temporary file can be created beside it");
    }
    Descriptor file(fd);
    auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        removal.watch(nullptr);
        return writeFailure(code);
    };
    if (mode && ::fchmod(file.get(), *mode) != 0) {
        return fail(errno);
    }
    if (const int error = produceAndSync(file.get(), produce)) {
        return fail(error);
    }
    if (!file.close()) {
        return fail(errno);
    }
    if (overwrite) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            return fail(errno);
        }
        removal.watch(nullptr);
        return {};
    }
    // A hard link never replaces an existing file; where the file system has
    // no hard links, test and rename instead.
    const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
    if (linked || errno == EEXIST || pathExists(target)) {
        ::unlink(temporary.c_str());
        removal.watch(nullptr);
        return linked ? WriteResult{} : WriteResult{WriteOutcome::Exists, {}};
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    removal.watch(nullptr);
    return {};
#endif
}

}  // namespace

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

WriteResult writeFileSafely(const fs::path& target, std::span<const std::uint8_t> bytes,
                            bool overwrite, TemporaryFile temporary) {
    return writeFileInPieces(
        target, [bytes](const PieceWriter& write) { return write(bytes); }, overwrite, temporary);
}

WriteResult writeFileInPieces(const fs::path& target, const Producer& produce, bool overwrite,
                              [[maybe_unused]] TemporaryFile temporary) {
    std::error_code error;
    const bool exists = pathExists(target);
    if (!overwrite && exists) {
        return {WriteOutcome::Exists, {}};
    }
    if (fs::is_directory(target, error)) {
        return failed("it is a folder");
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        return failed("the folder does not exist");
    }
#ifndef _WIN32
    removeLeftovers(target, folder);
#endif
#if !defined(_WIN32) && defined(O_TMPFILE)
    if (temporary == TemporaryFile::Best) {
        if (std::optional<WriteResult> result = writeUnnamed(
                target, folder, produce, overwrite, exists ? replacedMode(target) : std::nullopt)) {
            return *result;
        }
    }
#endif
    return writeNamed(target, produce, overwrite, exists);
}

}  // namespace c64::tape64
