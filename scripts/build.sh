#!/usr/bin/env bash
# Configures and builds TAVI (plug-in, standalone, tests, benchmarks) in Release.
# Usage: scripts/build.sh [build-folder] [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "$(nproc)"
