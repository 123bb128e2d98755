#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the whole test suite again and again on two busy cores: the suite and
# two busy loops are pinned to cores 0 and 1 (taskset), ctest runs two tests
# at a time. Prints each run's wall time and result, then the failures per
# test; exits 1 when any run failed.
# Usage: scripts/stress-tests.sh [build folder] [runs, default 20] [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-20}"
shift 2 || shift $# || true

if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

cores=0,1
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_busy EXIT
for core in 0 1; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  busy+=("$!")
done

export QT_QPA_PLATFORM=offscreen
declare -A failures=()
failed_runs=0
cd "$build"
for ((run = 1; run <= runs; ++run)); do
  start=$(date +%s%N)
  if taskset -c "$cores" ctest -j2 --timeout 300 "$@" >"stress-run-$run.log" 2>&1; then
    result="passed"
  else
    result="FAILED"
    failed_runs=$((failed_runs + 1))
    # Lines of the form "NUMBER:NAME".
    while IFS=: read -r _ name; do
      failures["$name"]=$((${failures["$name"]:-0} + 1))
    done <Testing/Temporary/LastTestsFailed.log
  fi
  ms=$((($(date +%s%N) - start) / 1000000))
  printf 'run %2d: %s in %d.%d s\n' "$run" "$result" $((ms / 1000)) $((ms % 1000 / 100))
done

echo
if ((${#failures[@]} == 0)); then
  echo "0 failures in $runs runs on cores $cores beside two busy loops"
  exit 0
fi
echo "failures per test in $runs runs ($failed_runs runs failed; logs: $build/stress-run-N.log):"
for name in "${!failures[@]}"; do
  printf '%4d  %s\n' "${failures[$name]}" "$name"
done | sort -rn
exit 1
