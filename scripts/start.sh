#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a running standalone TAVI:
# installs the packages, builds, and starts the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "TAVI needs a display to show its window, and none is set (DISPLAY is empty)." >&2
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a $here/build/TAVI_artefacts/Release/Standalone/TAVI" >&2
  exit 3
fi

exec "$here/build/TAVI_artefacts/Release/Standalone/TAVI"
