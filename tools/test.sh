#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: first the Release build (build/), then the
# Debug build with the address and undefined-behaviour sanitizers (build-asan/), in which JUCE's
# assertions and leak detector are live and a failed assertion fails its test. Windows open under
# Xvfb with a small window manager, because JUCE's X11 code needs one to answer its atom requests.
# Extra arguments go to both CTest runs (for example -R Preset). Then the readers' fuzz targets run.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
releaseDir="${KESTRIN_BUILD_DIR:-$repo/build}"
sanitizerDir="${KESTRIN_SANITIZER_BUILD_DIR:-$repo/build-asan}"

# The display needs Xvfb and openbox, which the set-up installs on a fresh machine.
"$repo/tools/setup.sh" >/dev/null

# Tall enough for the editor at 200 % with its title bar.
source "$repo/tools/display.sh" 2560x1600

jobs="$(nproc)"

echo "test: Release build" >&2
buildDir="$("$repo/tools/build.sh" "$releaseDir" | tail -n 1)"
( cd "$buildDir" && ctest --output-on-failure -j "$jobs" "$@" )

# The sanitizer build leaves out the benchmarks. Its tests carry their sanitizer options (see
# tests/CMakeLists.txt, also for why the thread-local blocks are not tracked); the test discovery
# runs the binaries as well, with these.
echo "test: Debug build with the address and undefined-behaviour sanitizers" >&2
buildDir="$(KESTRIN_SANITIZE=1 "$repo/tools/build.sh" "$sanitizerDir" | tail -n 1)"
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0" LSAN_OPTIONS="suppressions=$repo/tools/sanitizers/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$repo/tools/sanitizers/ubsan.supp"
( cd "$buildDir" && ctest --output-on-failure -j "$jobs" "$@" )

# The readers' fuzz targets (tools/fuzz.sh): each replays its corpus and is then fuzzed for about a
# minute. KESTRIN_FUZZ=0 leaves them out, for a quick run by hand.
if [ "${KESTRIN_FUZZ:-1}" != 0 ]; then
    echo "test: the readers' fuzz targets" >&2
    "$repo/tools/fuzz.sh" "${KESTRIN_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
fi
