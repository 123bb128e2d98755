// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_names.h"

#include <gtest/gtest.h>

namespace c64::tape64 {
namespace {

// Folder|prefix as POSIX and as Windows split them: on Windows either
// separator counts and drives keep their meaning.
TEST(OutputNames, P00TargetSplitsAtTheLastSeparator) {
    struct Case {
        const char* value;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"/home/u/out/demo", "/home/u/out|demo", "/home/u/out|demo"},
        {"/home/u/out/", "/home/u/out|", "/home/u/out|"},
        {"//demo", "/|demo", "/|demo"},  // the root folder
        {"/", "/|", "/|"},
        {"out/back\\slash", "out|back\\slash", "out/back|slash"},
        {"D:\\out\\demo", "D:\\out|demo", "D:\\out|demo"},  // no "/" at all
        {"C:/Users/u/out\\demo", "C:/Users/u|out\\demo", "C:/Users/u/out|demo"},
        {"\\\\server\\share\\demo", "\\\\server\\share|demo", "\\\\server\\share|demo"},
        {"\\demo", "\\|demo", "\\|demo"},
        {"D:\\demo", "D:|demo", "D:\\|demo"},
        {"D:/", "D:|", "D:/|"},
        {"D:demo", ".|D:demo", "D:|demo"},
        {"demo", ".|demo", ".|demo"},
    };
    for (const Case& c : cases) {
        const P00Target t = splitP00Target(c.value);
#ifdef _WIN32
        EXPECT_EQ(c.windows, t.folder + "|" + t.prefix) << c.value;
#else
        EXPECT_EQ(c.posix, t.folder + "|" + t.prefix) << c.value;
#endif
    }
}

}  // namespace
}  // namespace c64::tape64
