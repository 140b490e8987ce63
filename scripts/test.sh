#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a full test run: installs the
# packages, builds everything and runs every test with ctest (GUI tests under a
# virtual display when no display is set).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVI_BUILD_DIR:-$here/build}"
started=$(date +%s)

"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"

jobs="$(nproc)"
run_ctest=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600)
status=0
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run_ctest[@]}" || status=$?
else
  "${run_ctest[@]}" || status=$?
fi

elapsed=$(( $(date +%s) - started ))
printf 'Build and tests took %d min %02d s\n' $((elapsed / 60)) $((elapsed % 60))
exit $status
