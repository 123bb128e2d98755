#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the whole test suite in two checking builds, each in its own folder:
#   1. AddressSanitizer and UndefinedBehaviorSanitizer (FOLDER); any report of
#      either fails the test that caused it;
#   2. the standard library's assertions and fortified C library calls
#      (-D_GLIBCXX_ASSERTIONS, -D_FORTIFY_SOURCE=3 where the compiler has it,
#      else 2) (FOLDER-assertions); a broken precondition aborts the test.
# Both passes always run; the script fails when either does.
# Usage: scripts/sanitize.sh [build folder] [ctest arguments...]
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the number of jobs
# (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-sanitize}"
shift || true
build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# configure_and_test FOLDER COMPILE-FLAGS LINK-FLAGS [ctest arguments...]
configure_and_test() {
  local folder="$1" flags="$2" link="$3"
  shift 3
  cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" >/dev/null &&
    cmake --build "$folder" -j "$build_jobs" &&
    (cd "$folder" && QT_QPA_PLATFORM=offscreen \
      ctest --output-on-failure -j "$test_jobs" --timeout 900 "$@")
}

# 3 where the C++ compiler has __builtin_dynamic_object_size (GCC 12, clang 9
# and later), else 2.
fortify_level() {
  local compiler="${CXX:-c++}"
  if echo 'int main() { char b[4]; return static_cast<int>(__builtin_dynamic_object_size(b, 0)); }' |
    "$compiler" -x c++ -O2 -o /dev/null - >/dev/null 2>&1; then
    echo 3
  else
    echo 2
  fi
}

failed=()

sanitizers="-fsanitize=address,undefined"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "== Pass 1: AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
configure_and_test "$build" "$sanitizers -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "$sanitizers" "$@" || failed+=("sanitizers")

level="$(fortify_level)"
assertions="-D_GLIBCXX_ASSERTIONS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=$level"
echo "== Pass 2: library assertions, -D_FORTIFY_SOURCE=$level ($build-assertions)"
configure_and_test "$build-assertions" "$assertions" "" "$@" || failed+=("assertions")

if ((${#failed[@]} > 0)); then
  echo "== Failed: ${failed[*]}" >&2
  exit 1
fi
echo "== Both passes clean"
