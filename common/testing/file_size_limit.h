// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#ifndef _WIN32  // a file size limit per process is POSIX

#include <sys/resource.h>

#include <csignal>

namespace c64::testing {

// While alive, no file of this process grows beyond `bytes`: a write across
// the limit stops short and the next one fails with the system's error
// (EFBIG), as a full disk makes it fail with ENOSPC; the signal such a write
// raises is ignored.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

}  // namespace c64::testing

#endif
