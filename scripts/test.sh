#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a full test run: installs the
# packages, builds everything and runs every test with ctest (GUI tests under a
# virtual display when no display is set).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVI_BUILD_DIR:-$here/build}"
jobs="$(nproc)"
started=$(date +%s)
status=0
# What failed, printed again at the end so that the last lines of a long log name it.
failures=()
failed() {
  local list="$2/Testing/Temporary/LastTestsFailed.log"
  if [ -s "$list" ]; then
    failures+=("$1: $(cut -d: -f2- "$list" | tr '\n' ' ')")
  else
    failures+=("$1 (no test list: the build or ctest itself failed)")
  fi
  status=1
}

since_start() {
  local elapsed=$(( $(date +%s) - started ))
  printf '%d min %02d s' $((elapsed / 60)) $((elapsed % 60))
}

# The summary, last, so that the last lines of a long log name every failed step.
finish() {
  for f in "${failures[@]}"; do echo "FAILED: $f"; done
  echo "Ran on $jobs cores, kernel $(uname -r), $(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo '?') bits of address randomisation"
  echo "Build and tests took $(since_start)"
  exit $status
}

"$here/scripts/install-deps.sh"
echo "== the normal build (at $(since_start))"
# The compiler's output goes to a log of its own (a failed build prints its errors).
"$here/scripts/build.sh" "$build" --quiet-log "$build/build.log" || { failed "the normal build" "$build"; finish; }

# The state-chunk fuzzer and the bad-chunk table under AddressSanitizer, and the
# convolution engine's load-while-processing tests and the background video's thread
# under ThreadSanitizer. Each sanitizer has one build folder, shared by its steps, which
# builds only the test programs its steps run (with the library they link; no benchmark,
# and the plug-in only for the host's tests) and takes the generated tables from the
# normal build instead of compiling and running their generators again.
# TAVI_SKIP_SANITIZERS=1 leaves them out of a quick local run.
sanitizer_folder() {
  local kind="$1"
  local dir="$build-$kind"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    mkdir -p "$dir"
    local launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    # -O1 (with the sanitizer's own -g): the sanitizers' advice, and an eighth less
    # compile time than -O2 for the same checks.
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
          -DTAVI_SANITIZE="$kind" -DTAVI_BUILD_BENCHMARKS=OFF -DTAVI_TABLES_FROM="$build/generated" \
          "${launcher[@]}" >"$dir/configure.log" 2>&1 \
      || { tail -n 30 "$dir/configure.log"; return 1; }
  fi
}

# Builds every test program of a sanitizer's steps in one go (one job a core for all of
# them, none left waiting for another's link), carrying on past a failed one: a step
# whose program did not build says so when it runs.
build_sanitized() {
  local kind="$1"; shift
  local dir="$build-$kind"
  sanitizer_folder "$kind" || return 1
  echo "== $kind sanitizer: building $* (at $(since_start))"
  cmake --build "$dir" --parallel "$jobs" --target "$@" -- -k 0 >>"$dir/build.log" 2>&1
}

sanitized() {
  local kind="$1" filter="$2" target="$3"
  local dir="$build-$kind"
  echo "== $kind sanitizer: $filter (at $(since_start))"
  sanitizer_folder "$kind" || return 1
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  # Already built with the folder's other programs (nothing to do then); a program that
  # failed to build is tried again here, and its errors printed.
  if ! cmake --build "$dir" --parallel "$jobs" --target "$target" >>"$dir/build.log" 2>&1; then
    grep -E -A3 ': (fatal )?error:|^FAILED:|^ninja: error|CMake Error' "$dir/build.log" | tail -n 60
    return 1
  fi
  # The sanitizers' runtimes keep their shadow memory at fixed addresses, which a kernel
  # with more address-space randomisation can place a library over before they start;
  # their tests run without that randomisation where the system allows it.
  local fixed=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
  fi
  # The editor's tests need a display: without one, a virtual display of the step's own
  # (JUCE would otherwise try ":0", whichever server that is).
  local display=()
  if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a -s "-screen 0 1920x1080x24")
  fi
  "${fixed[@]}" "${display[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 -R "$filter"
}
address_programs=(tavi_tests_processor tavi_vst3_host_test tavi_tests_realtime tavi_tests_editor_rack
                  tavi_tests_editor_eq_display)
thread_programs=(tavi_tests_dsp_eq tavi_tests_dsp_rack tavi_tests_editor_units tavi_tests_editor_modules
                 tavi_tests_editor_rack tavi_vst3_host_test tavi_tests_platform tavi_tests_editor_look
                 tavi_tests_editor_eq_display)
if [ -z "${TAVI_SKIP_SANITIZERS:-}" ]; then
  build_sanitized address "${address_programs[@]}" || true
  # The thread sanitizer's folder builds while the address sanitizer's tests run (they
  # leave most cores idle); its log is its folder's build.log.
  mkdir -p "$build-thread"
  build_sanitized thread "${thread_programs[@]}" >"$build-thread/build-step.out" 2>&1 &
  thread_build=$!
  sanitized address 'StateChunkFuzz|BadChunk' tavi_tests_processor || failed "address sanitizer, StateChunkFuzz|BadChunk" "$build-address"
  # A host loading each of two songs into a new instance of the built plug-in and
  # destroying it, 200 times each, while the plug-in's timers run on its own message thread.
  TAVI_SONG_ROUNDS=200 \
    sanitized address 'Vst3HostSong' tavi_vst3_host_test || failed "address sanitizer, Vst3HostSong" "$build-address"
  # The bands' creative states taken, handed over and given back while audio plays.
  sanitized address 'CreativeStates' tavi_tests_realtime || failed "address sanitizer, CreativeStates" "$build-address"
  # The rack's remove and drop, whose syncs replace the faceplate whose handler runs.
  sanitized address 'RackScreenMouse' tavi_tests_editor_rack || failed "address sanitizer, RackScreenMouse" "$build-address"
  # The display's largest transforms (65536 points at 192 kHz) read the rings in bounds.
  sanitized address 'UnmaskOverlay\.TheLargestTransform|Harmonics\.TheTransformGrows' tavi_tests_editor_eq_display || failed "address sanitizer, UnmaskOverlay\.TheLargestTransform|Harmonics\.TheTransformGrows" "$build-address"
  wait "$thread_build" || true
  cat "$build-thread/build-step.out"
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'ConvolutionEngineStress|ConvolutionEngineLoad' tavi_tests_dsp_eq || failed "thread sanitizer, ConvolutionEngineStress|ConvolutionEngineLoad" "$build-thread"
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'MasteringTimerVsAudio' tavi_tests_dsp_rack || failed "thread sanitizer, MasteringTimerVsAudio" "$build-thread"
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'UnitCurvesConcurrency' tavi_tests_editor_units || failed "thread sanitizer, UnitCurvesConcurrency" "$build-thread"
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'WideScopeConcurrency' tavi_tests_editor_modules || failed "thread sanitizer, WideScopeConcurrency" "$build-thread"
  # The Unmask and resonance engines' band tables published while a reader copies them.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'BandTableConcurrency' tavi_tests_dsp_eq || failed "thread sanitizer, BandTableConcurrency" "$build-thread"
  # A host's loading thread against the cable overlay's reads of the link list.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'LinkConcurrency' tavi_tests_editor_modules || failed "thread sanitizer, LinkConcurrency" "$build-thread"
  # The rack's output ring written while the rack screen analyses it.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'RackRingConcurrency' tavi_tests_editor_rack || failed "thread sanitizer, RackRingConcurrency" "$build-thread"
  # A song loaded on a host's thread of its own while the plug-in's timers run.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'Vst3HostSongLifetime.*LoadOnItsOwnThread' tavi_vst3_host_test || failed "thread sanitizer, Vst3HostSongLifetime.*LoadOnItsOwnThread" "$build-thread"
  # The background video's thread: start, hand-over, drawing and stop.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'VideoDecoder|DecoderClips' tavi_tests_platform || failed "thread sanitizer, VideoDecoder|DecoderClips" "$build-thread"
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'BackgroundMedia' tavi_tests_editor_look || failed "thread sanitizer, BackgroundMedia" "$build-thread"
  # The 3D terrain's bands on the rasteriser's pool, and the caller taking bands back;
  # the 2D paint's focus haze on the glow's pool, and the glow and focus strokes on the
  # painter's stroke pool, with the analyser's filled spectrum.
  TSAN_OPTIONS="halt_on_error=1" \
    sanitized thread 'TerrainRaster|FocusHazeConcurrency|TraceStrokes|FillCoverage|GlowStrokesMadeOnThePool|PeakFillsCoveredOnThePool|TraceStrokesMadeOnAPool|StrandsMadeOnThePool|StrandsLaidOutForOneClip|SpectrumShapesDrawnOnThePool' tavi_tests_editor_eq_display || failed "thread sanitizer, TerrainRaster|FocusHazeConcurrency|TraceStrokes|FillCoverage|GlowStrokesMadeOnThePool|PeakFillsCoveredOnThePool|TraceStrokesMadeOnAPool|StrandsMadeOnThePool|StrandsLaidOutForOneClip|SpectrumShapesDrawnOnThePool" "$build-thread"
fi

# Every test of the normal build, last, so its summary closes the run. The end-to-end
# scenarios drive real programs through a real X server with real time: one that fails is
# run once more before it counts (its first failure stays in the log above).
run_ctest=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 -LE e2e)
run_e2e=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 -L e2e --repeat until-pass:2)
if [ -z "${DISPLAY:-}" ]; then
  run_e2e=(xvfb-run -a -s "-screen 0 1920x1080x24" "${run_e2e[@]}")
  run_ctest=(xvfb-run -a -s "-screen 0 1920x1080x24" "${run_ctest[@]}")
fi
echo "== end-to-end scenarios (at $(since_start))"
rm -f "$build/Testing/Temporary/LastTestsFailed.log"
"${run_e2e[@]}" || failed "end-to-end scenarios (each run twice before it fails)" "$build"
echo "== the normal build's tests (at $(since_start))"
rm -f "$build/Testing/Temporary/LastTestsFailed.log"
"${run_ctest[@]}" || failed "the normal build's tests" "$build"

finish
