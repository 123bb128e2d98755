// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// How the fake tool's "segfault" and "crash" ends are reported: the signal on
// POSIX; on Windows both end with an access violation's exception status.
#ifdef _WIN32
#define C64_FAKE_SEGFAULT_CODE static_cast<int>(0xC0000005)
#define C64_FAKE_ABORT_CODE static_cast<int>(0xC0000005)
#define C64_FAKE_SEGFAULT_TEXT "exception 0xC0000005"
#define C64_FAKE_ABORT_TEXT "exception 0xC0000005"
#else
#define C64_FAKE_SEGFAULT_CODE 11
#define C64_FAKE_ABORT_CODE 6
#define C64_FAKE_SEGFAULT_TEXT "signal 11: Segmentation fault"
#define C64_FAKE_ABORT_TEXT "signal 6: Aborted"
#endif

namespace c64::testing {

// Whether the fake tool's "onterm" hears a request to end (SIGTERM). A Windows
// console program has no window for the close request, so there it is only
// ever killed.
#ifdef _WIN32
inline constexpr bool kFakeToolHearsTerminate = false;
#else
inline constexpr bool kFakeToolHearsTerminate = true;
#endif

}  // namespace c64::testing
