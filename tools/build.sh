#!/usr/bin/env bash
# Configures and builds the project. Usage: tools/build.sh [build-folder] [cmake --build arguments…]
# With KESTRIN_SANITIZE=1 a new folder is configured as the Debug build with the address and
# undefined-behaviour sanitizers and without the benchmarks (they would measure the instrumentation).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
buildDir="${1:-$repo/build}"
shift || true

juceDir="$("$repo/tools/setup.sh" | tail -n 1)"

# ccache keeps its cache outside the clone; paths below the repo are hashed relative to it, so
# separate build folders and fresh clones share cached objects.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/ccache}"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Lets ccache cache the precompiled headers and the objects built against them (see
# cmake/CorvelTargets.cmake); no source of ours uses __DATE__ or __TIME__.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

if [ ! -f "$buildDir/build.ninja" ]; then
    configuration=(-DCMAKE_BUILD_TYPE=Release)
    if [ "${KESTRIN_SANITIZE:-0}" = 1 ]; then
        configuration=(-DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BUILD_BENCHMARKS=OFF)
    fi
    cmake -S "$repo" -B "$buildDir" -G Ninja "${configuration[@]}" -DJUCE_DIR="$juceDir" >&2
fi
cmake --build "$buildDir" "$@" >&2
echo "$buildDir"
