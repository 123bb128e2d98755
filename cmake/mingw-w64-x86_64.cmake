# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, so std::thread and std::mutex are there). The executables are linked
# statically: they run without the compiler's DLLs. No link time in the
# executables' header, so that the same sources give the same files.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DC64_WITH_QT=OFF -DC64_GTEST_SOURCE=/usr/src/googletest \
#         -DCMAKE_CROSSCOMPILING_EMULATOR=wine
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(C64_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${C64_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${C64_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${C64_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${C64_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
