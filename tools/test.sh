#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Windows open under Xvfb with a small window
# manager, because JUCE's X11 code needs one to answer its atom requests.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
buildDir="$("$repo/tools/build.sh" "${KESTRIN_BUILD_DIR:-$repo/build}" | tail -n 1)"

xvfbPid=""; wmPid=""
cleanup() { [ -n "$wmPid" ] && kill "$wmPid" 2>/dev/null; [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null; true; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    # Tall enough for the editor at 200 % with its title bar.
    Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfbPid=$!
    export DISPLAY="$display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    wmPid=$!
    sleep 0.5
fi

cd "$buildDir"
ctest --output-on-failure -j "$(nproc)" "$@"
