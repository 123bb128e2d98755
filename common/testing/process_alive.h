// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/types.h>
#endif

namespace c64::testing {

// Whether the process with this id still runs. A zombie (ended, not yet
// reaped by a parent that may never reap it) counts as ended.
inline bool processAlive(long id) {
    if (id <= 0) {
        return false;
    }
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        return false;
    }
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
#else
    if (::kill(static_cast<pid_t>(id), 0) != 0) {
        return false;
    }
#ifdef __linux__
    // "pid (name) state ...": the state follows the last parenthesis.
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size()) {
        const char state = text[close + 2];
        return state != 'Z' && state != 'X';
    }
#endif
    return true;
#endif
}

}  // namespace c64::testing
