#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The suite judged by the faults it catches: each mutant of scripts/mutants.txt
# (one small fault: a bound off by one, a dropped check, a swapped value) is
# put into a scratch clone of the committed HEAD, built incrementally with
# Ninja and tested with CTest, then taken out again. A mutant is "killed" when
# a test fails (or the tests hang past the time-out), "survived" when every test
# passes, "stale" when its line is no longer in the file (someone changed it:
# update the row), "ambiguous" when the line occurs more than once,
# "unbuilt" when the fault does not compile and "untested" when the row's
# filter matches no test. A row noted as equivalent (the fault changes
# nothing observable, and the note says why) that survives is "equivalent".
# Only killed and survived count: the score is killed / (killed + survived).
#
# Usage: scripts/mutation-test.sh [options]
#   --only REGEX   run only the mutants whose id or file matches (grep -E)
#   --jobs N       parallel build and test jobs (default 4; also C64_JOBS)
#   --dir FOLDER   scratch folder (default build-mutation/ in the repository);
#                  it holds the clone (src/), its build (build/) and one log per
#                  mutant (logs/); a later run reuses it and builds only what
#                  changed
#   --timeout S    CTest's time-out per test in seconds (default 120); a
#                  mutant's whole test run ends after three times the unchanged
#                  tree's and a minute more (at least S): it hung
#   --check        only look the mutants' lines up in HEAD: stale, ambiguous
#   --table FILE   the mutant table (default scripts/mutants.txt of the working
#                  tree, so new rows can be tried before they are committed)
# Exits 0 when no mutant survived, 1 when one did, 2 on a usage or setup error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

only=""
jobs="${C64_JOBS:-4}"
scratch="$root/build-mutation"
timeout=120
check_only=0
table="$root/scripts/mutants.txt"
usage() { sed -n '/^# Usage:/,/^# Exits/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
while (($#)); do
  case "$1" in
    --only) only="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --dir) scratch="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --check) check_only=1; shift ;;
    --table) table="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ -f "$table" ]] || { echo "no mutant table at $table" >&2; exit 2; }
mkdir -p "$scratch"
scratch="$(cd "$scratch" && pwd)"
src="$scratch/src"
build="$scratch/build"
logs="$scratch/logs"

# The table: id, file, CTest -R filter ("." for the whole suite), the text of
# the line to change (a literal piece of one line, found exactly once in the
# file) and what it becomes, separated by tabs. "#" starts a comment line.
ids=() files=() filters=() patterns=() replacements=() notes=()
while IFS= read -r row || [[ -n "$row" ]]; do
  [[ -z "${row//[[:space:]]/}" || "$row" == \#* ]] && continue
  # Split at every tab, empty fields included (read would merge tabs).
  fields=()
  rest="$row"
  while [[ "$rest" == *$'\t'* ]]; do
    fields+=("${rest%%$'\t'*}")
    rest="${rest#*$'\t'}"
  done
  fields+=("$rest")
  id="${fields[0]:-}" file="${fields[1]:-}" filter="${fields[2]:-}" pattern="${fields[3]:-}"
  if [[ -z "$id" || -z "$file" || -z "$filter" || -z "$pattern" || ${#fields[@]} -lt 5 ||
        ${#fields[@]} -gt 6 ]]; then
    echo "mutants table: malformed row: $row" >&2
    exit 2
  fi
  if [[ -n "$only" ]] && ! grep -qE -- "$only" <<<"$id $file"; then
    continue
  fi
  ids+=("$id") files+=("$file") filters+=("$filter") patterns+=("$pattern")
  replacements+=("${fields[4]}") notes+=("${fields[5]:-}")
done <"$table"
((${#ids[@]})) || { echo "no mutant matches" >&2; exit 2; }
dupes="$(printf '%s\n' "${ids[@]}" | sort | uniq -d)"
[[ -z "$dupes" ]] || { echo "mutants table: ids used twice: $dupes" >&2; exit 2; }

# A clean clone of the committed HEAD; the working tree is never touched.
if [[ ! -d "$src/.git" ]]; then
  git clone --quiet --no-checkout "$root" "$src"
fi
git -C "$src" fetch --quiet "$root" HEAD
git -C "$src" checkout --quiet --force --detach FETCH_HEAD
git -C "$src" clean --quiet -fdx
echo "Mutating $(git -C "$src" log -1 --format='%h %s') in $src"

# Counts the places of `pattern` in `file` (perl: a literal, no regex).
occurrences() {
  perl -e 'local $/; open my $f, "<", $ARGV[0] or exit 1; my $t = <$f>;
           my ($n, $at) = (0, 0);
           while (($at = index($t, $ARGV[1], $at)) >= 0) { ++$n; $at += length $ARGV[1]; }
           print $n' "$1" "$2"
}
# The line number of `pattern` in `file`.
line_of() {
  perl -e 'local $/; open my $f, "<", $ARGV[0] or exit 1; my $t = <$f>;
           my $at = index($t, $ARGV[1]); print 1 + (substr($t, 0, $at) =~ tr/\n//)' "$1" "$2"
}
# Replaces the one place of `pattern` in `file` by `replacement`.
apply() {
  perl -e 'local $/; open my $f, "<", $ARGV[0] or die; my $t = <$f>; close $f;
           my $at = index($t, $ARGV[1]); die "not found" if $at < 0;
           substr($t, $at, length $ARGV[1]) = $ARGV[2];
           open $f, ">", $ARGV[0] or die; print $f $t; close $f' "$1" "$2" "$3"
}

# Where each mutant's line is: "stale", "ambiguous" or the line number.
places=()
for i in "${!ids[@]}"; do
  path="$src/${files[$i]}"
  if [[ ! -f "$path" ]]; then
    places+=(stale)
    continue
  fi
  n="$(occurrences "$path" "${patterns[$i]}")"
  if ((n == 0)); then
    places+=(stale)
  elif ((n > 1)); then
    places+=(ambiguous)
  else
    places+=("$(line_of "$path" "${patterns[$i]}")")
  fi
done

if ((check_only)); then
  bad=0
  for i in "${!ids[@]}"; do
    case "${places[$i]}" in
      stale|ambiguous) printf '%-10s %-28s %s\n' "${places[$i]}" "${ids[$i]}" "${files[$i]}"; bad=1 ;;
    esac
  done
  echo "${#ids[@]} mutants looked up; $( ((bad)) && echo "some need updating" || echo "all found once")"
  exit "$bad"
fi

# Runs CTest with `filter`, appending to `log`, in a session of its own (the
# script runs without job control, so setsid makes CTest the session's
# leader). With `early`, the first failure ends the run at once instead of
# leaving hung tests to their time-outs. Whatever the tests left running
# (tools of killed tests) ends with the session. 0 when all passed.
session=""
run_tests() {
  local filter="$1" log="$2" early="$3"
  setsid ctest --test-dir "$build" -R "$filter" -j "$jobs" --timeout "$timeout" \
    --stop-on-failure >>"$log" 2>&1 &
  session=$!
  local failed=0 rc=0 started=$SECONDS
  while kill -0 "$session" 2>/dev/null; do
    if ((early)) && grep -qE '\*\*\*(Failed|Timeout|Exception)' "$log"; then
      failed=1
      break
    fi
    # Entries may carry longer time-outs of their own: a run far longer than
    # the unchanged tree's has hung.
    if ((early && SECONDS - started > run_limit)); then
      echo "mutation-test: the run took over $run_limit s and was ended" >>"$log"
      failed=1
      break
    fi
    sleep 1
  done
  if ((failed)); then
    end_session
    wait "$session" 2>/dev/null || true
    session=""
    return 1
  fi
  wait "$session" || rc=$?
  end_session
  session=""
  if ((rc == 0)) && grep -q 'No tests were found' "$log"; then
    return 3
  fi
  return "$rc"
}
# Kills the processes of the test session, each by its id.
end_session() {
  local pid
  [[ -n "$session" ]] || return 0
  for pid in $(ps -o pid= -s "$session" 2>/dev/null); do
    kill -KILL "$pid" 2>/dev/null || true
  done
}
trap 'end_session; exit 130' INT TERM

export QT_QPA_PLATFORM=offscreen
mkdir -p "$logs"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "Building the unchanged tree (-j$jobs) ..."
if ! cmake --build "$build" -j "$jobs" >"$logs/baseline-build.log" 2>&1; then
  echo "the unchanged tree does not build: $logs/baseline-build.log" >&2
  exit 2
fi

# Every filter in use must pass on the unchanged tree, or no mutant of it
# could be judged.
# (Alternatives joined as they are: CMake's regular expressions allow few
# groups.)
all_filters="$(printf '%s\n' "${filters[@]}" | sort -u | paste -sd '|')"
echo "Testing the unchanged tree ..."
: >"$logs/baseline-test.log"
baseline_start=$SECONDS
if ! run_tests "$all_filters" "$logs/baseline-test.log" 0; then
  echo "the unchanged tree fails its tests:" >&2
  grep -E '^\s+[0-9]+ - ' "$logs/baseline-test.log" >&2 || true
  exit 2
fi
run_limit=$((3 * (SECONDS - baseline_start) + 60))
((run_limit >= timeout)) || run_limit=$timeout
echo "The unchanged tree's tests took $((SECONDS - baseline_start)) s; a mutant's run ends after $run_limit s"

killed=0 survived=0 equivalent=0 stale=0 unbuilt=0 untested=0
survivors=()
# The committed text written back, always, with a new time: a checkout may
# take a mutant of the same size written within the same second for the
# unchanged file and leave it, and Ninja rebuilds only what is newer.
restore() {
  git -C "$src" show "HEAD:$1" >"$src/$1"
  touch "$src/$1"
}
current=""
trap 'end_session; [[ -z "$current" ]] || restore "$current"' EXIT
total=${#ids[@]}
for i in "${!ids[@]}"; do
  id="${ids[$i]}" file="${files[$i]}" place="${places[$i]}"
  label="$(printf '[%2d/%d] %-28s %s' $((i + 1)) "$total" "$id" "$file")"
  if [[ "$place" == stale || "$place" == ambiguous ]]; then
    ((++stale))
    echo "$label  $place (the line is not found once: update the row)"
    continue
  fi
  log="$logs/$id.log"
  start=$SECONDS
  current="$file"
  apply "$src/$file" "${patterns[$i]}" "${replacements[$i]}"
  if ! cmake --build "$build" -j "$jobs" >"$log" 2>&1; then
    result="unbuilt"
    ((++unbuilt))
  else
    status=0
    run_tests "${filters[$i]}" "$log" 1 || status=$?
    if ((status == 0)) && [[ "${notes[$i]}" == equivalent:* ]]; then
      result="equivalent (${notes[$i]#equivalent: })"
      ((++equivalent))
    elif ((status == 0)); then
      result="SURVIVED"
      ((++survived))
      survivors+=("$id ($file:$place)")
    elif ((status == 3)); then
      result="untested (no test matches \"${filters[$i]}\")"
      ((++untested))
    else
      result="killed"
      [[ "${notes[$i]}" != equivalent:* ]] || result+=" (though noted as equivalent: check the note)"
      ((++killed))
    fi
  fi
  restore "$file"
  current=""
  echo "$label:$place  $result ($((SECONDS - start)) s)"
done

echo
echo "killed $killed, survived $survived, equivalent $equivalent, stale $stale, unbuilt $unbuilt," \
  "untested $untested (of $total)"
if ((killed + survived > 0)); then
  awk -v k="$killed" -v s="$survived" \
    'BEGIN { printf "score %d/%d = %.1f %%\n", k, k + s, 100 * k / (k + s) }'
fi
if ((${#survivors[@]})); then
  echo "survivors (each wants a test that fails on it, or a note why it cannot matter):"
  printf '  %s\n' "${survivors[@]}"
  exit 1
fi
