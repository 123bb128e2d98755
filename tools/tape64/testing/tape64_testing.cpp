// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape64_testing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

// Runs a program as a child process with its output sent to temporary files in the working folder,
// waits for it to end, then reads the files back as lines and deletes them. With files in place of
// pipes, a child that writes a lot cannot block on a full pipe while its parent waits. The child
// gets this process's environment through `environ`. posix_spawn does no PATH search, so a program
// known only by name goes through findInPath first.
extern char** environ;

namespace c64::tape64::testing {

namespace {

std::vector<std::string> linesOf(const std::filesystem::path& capture) {
    std::vector<std::string> lines;
    std::ifstream in(capture);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::error_code ignored;
    std::filesystem::remove(capture, ignored);
    return lines;
}

}  // namespace

ProcessResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder, Streams streams) {
    const std::string tag = std::to_string(std::random_device{}());
    const std::filesystem::path capture = workingFolder / (".output-" + tag);
    const std::filesystem::path errorCapture = workingFolder / (".errors-" + tag);
    std::vector<std::string> argv_strings = {program.string()};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers stay valid only because argv_strings is complete by now: adding a string later
    // could move them all.
    for (std::string& s : argv_strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (streams == Streams::Merged) {
        // Sharing the open file gives both streams one write position; opening it twice would let
        // them overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorCapture.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The actions run in order, so with a relative workingFolder this must come after the
    // captures, whose paths already contain it.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    ProcessResult result;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.lines = linesOf(capture);
    if (streams == Streams::Separate) {
        result.errorLines = linesOf(errorCapture);
    }
    return result;
}

std::optional<std::filesystem::path> findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) {
        return std::nullopt;
    }
    std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        // The last entry has no colon, so `end` becomes the size; for "/bin:/usr/bin" `start` goes
        // 0, 5, 14 and passes the size of 13.
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::filesystem::path candidate =
            std::filesystem::path(all.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace c64::tape64::testing
