#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a running standalone TAVI: checks that
# there is a display to show the window on, installs the packages, builds the standalone
# program and the plug-in (nothing else: no tests, no benchmarks) and starts the program.
# The compiler's output goes to a log file; the screen shows one line of progress.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVI_BUILD_DIR:-$here/build}"

# Before anything else: a build of several minutes that ends in "no display" is time lost.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "TAVI needs a display to show its window, and none is set (DISPLAY is empty)." >&2
  echo "Run this from a desktop session, or under a virtual display:" >&2
  echo "    xvfb-run -a ./scripts/start.sh" >&2
  exit 3
fi

"$here/scripts/install-deps.sh"

program="$build/TAVI_artefacts/Release/Standalone/TAVI"
plugin="$build/TAVI_artefacts/Release/VST3/TAVI.vst3"
log="$build/start-build.log"
mkdir -p "$build"
echo "Building TAVI (the standalone program and the VST3 plug-in); compiler output: $log"
"$here/scripts/build.sh" "$build" --target TAVI_Standalone TAVI_VST3 --quiet-log "$log"

echo "Plug-in:  $plugin"
echo "          (copy it to ~/.vst3 for hosts to find it: cp -r \"$plugin\" ~/.vst3/)"
echo "Program:  $program"
echo "Starting TAVI. On its first start a short tour of the window opens: Next and Back (or"
echo "the arrow keys) step through it, Skip guide (or Escape) closes it, and the logo menu's"
echo "SETTINGS > GUIDE shows it again."
exec "$program"
