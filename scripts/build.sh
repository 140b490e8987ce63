#!/usr/bin/env bash
# Configures and builds TAVI in Release: everything (plug-in, standalone, tests,
# benchmarks), or only the targets named after --target.
# Usage: scripts/build.sh [build-folder] [extra cmake arguments...]
#                         [--target T...] [--quiet-log FILE]
# With --quiet-log the compiler's output goes to FILE and the terminal shows one line of
# progress (the build's step count); a failed build prints its errors from the log.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

configure=()
targets=()
log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --target) shift; while [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; do targets+=("$1"); shift; done ;;
    --quiet-log) log="$2"; shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done

# ccache, where installed, makes a second build folder (or a rebuild) mostly a copy. Only
# a new folder takes it: a folder's compiler command changed later would rebuild it all.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ccache >/dev/null; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_args=(--parallel "$(nproc)")
[ ${#targets[@]} -gt 0 ] && build_args+=(--target "${targets[@]}")

if [ -z "$log" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}"
  cmake --build "$build" "${build_args[@]}"
  exit 0
fi

mkdir -p "$(dirname "$log")"
: >"$log"
if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >>"$log" 2>&1; then
  echo "Configuring failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
# Ninja starts each step with "[done/total]": that count is the progress line, rewritten
# in place on a terminal and printed at every tenth otherwise (a CI log).
if [ -t 1 ]; then tty=1; else tty=0; fi
set +e
cmake --build "$build" "${build_args[@]}" 2>&1 | tee -a "$log" | awk -v tty="$tty" '
  /Re-checking globbed directories|Re-running CMake/ { next }
  match($0, /^\[[0-9]+\/[0-9]+\]/) {
    split(substr($0, 2, RLENGTH - 2), n, "/")
    if (n[2] == 0) next
    pct = int(100 * n[1] / n[2])
    if (tty == 1) { printf "\r  building: step %d of %d (%d%%)  ", n[1], n[2], pct; fflush() }
    else if (pct >= last + 10 || n[1] == n[2]) { printf "  building: step %d of %d (%d%%)\n", n[1], n[2], pct; fflush(); last = pct }
  }
  END { if (tty == 1) printf "\n" }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "The build failed. Its errors (all of its output is in $log):" >&2
  grep -E -A3 ': (fatal )?error:|^FAILED:|^ninja: error|CMake Error' "$log" | head -n 60 >&2
  exit "$status"
fi
warnings=$(grep -c 'warning:' "$log" || true)
echo "  built; $warnings compiler warnings are in $log"
