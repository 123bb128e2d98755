// SPDX-License-Identifier: GPL-2.0-or-later
// Windows only, for scripts/windows.sh: prints the frame of the top-level
// window with the given caption as the system holds it, one word per style
// bit that the frame checks look at, e.g. "caption sysmenu minimize", and the
// outer size ("size 543x542"). Exit status 1 when no such window is shown.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_style CAPTION\n");
        return 2;
    }
    HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr || !IsWindowVisible(window)) {
        std::fprintf(stderr, "window_style: no window of that caption\n");
        return 1;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    std::string words;
    const struct {
        LONG_PTR bit;
        const char* word;
    } bits[] = {{WS_CAPTION, "caption"},
                {WS_SYSMENU, "sysmenu"},
                {WS_THICKFRAME, "thickframe"},
                {WS_MINIMIZEBOX, "minimize"},
                {WS_MAXIMIZEBOX, "maximize"}};
    for (const auto& b : bits) {
        if ((style & b.bit) == b.bit) {
            words += words.empty() ? "" : " ";
            words += b.word;
        }
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("%s\nsize %ldx%ld\n", words.c_str(), outer.right - outer.left,
                outer.bottom - outer.top);
    return 0;
}
