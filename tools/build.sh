#!/usr/bin/env bash
# Configures and builds the project. Usage: tools/build.sh [build-folder] [cmake --build arguments…]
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

if [ ! -f "$buildDir/build.ninja" ]; then
    cmake -S "$repo" -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$juceDir" >&2
fi
cmake --build "$buildDir" "$@" >&2
echo "$buildDir"
