#!/usr/bin/env bash
# Builds the readers' fuzz targets with clang (tests/fuzz), replays each target's committed corpus
# as a CTest test and then fuzzes each for a bounded time. A crash, a failed JUCE assertion, a
# broken round trip, a hang, a leak or running out of memory fails the run, and the input that
# did it is printed (as base64) with the command that adds it to the committed corpus, where it
# replays on every later run.
#
# Usage: tools/fuzz.sh [build-folder]. KESTRIN_FUZZ_SECONDS (default 60) is each target's fuzzing
# time, 0 for the replay alone; KESTRIN_FUZZ_JOBS how many targets build and fuzz at once (by
# default one per core, at most one per target).
# New inputs go to KESTRIN_FUZZ_WORK (default ~/.cache/kestrin/fuzz), outside the clone: each
# target's working corpus, kept there so later runs on this machine start from what earlier ones
# found, and its findings.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
buildDir="${1:-$repo/build-fuzz}"
seconds="${KESTRIN_FUZZ_SECONDS:-60}"
targets=(StateBlob PresetFile Favourites SettingsFile)
cores="$(nproc)"
jobs="${KESTRIN_FUZZ_JOBS:-$((cores < ${#targets[@]} ? cores : ${#targets[@]}))}"
work="${KESTRIN_FUZZ_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/fuzz}"

# Checked before anything is built: a value the tests below cannot read (such as "90s") would
# otherwise pass for 0 and skip the fuzzing with a success, and a job count of 0 would never end.
requireWholeNumber()
{
    local name="$1" value="$2" least="$3" meaning="$4"
    if ! [[ "$value" =~ ^[0-9]+$ ]] || [ "$((10#$value))" -lt "$least" ]; then
        echo "fuzz: $name must be $meaning, not '$value'" >&2
        exit 2
    fi
}
requireWholeNumber KESTRIN_FUZZ_SECONDS "$seconds" 0 "a whole number of seconds (0 for the replay alone)"
requireWholeNumber KESTRIN_FUZZ_JOBS "$jobs" 1 "a whole number of targets at once, at least 1"
seconds="$((10#$seconds))"
jobs="$((10#$jobs))"

juceDir="$("$repo/tools/setup.sh" | tail -n 1)"

# The same cache as tools/build.sh (see there).
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/ccache}"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

if [ ! -f "$buildDir/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$repo/tests/fuzz" -B "$buildDir" -G Ninja -DJUCE_DIR="$juceDir" >&2
fi
cmake --build "$buildDir" -j "$jobs" >&2

echo "fuzz: replaying the committed corpora" >&2
( cd "$buildDir" && ctest --output-on-failure -j "$jobs" )

[ "$seconds" -gt 0 ] || exit 0

export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Inputs of up to 64 KiB: the readers refuse anything past their limits (1 MiB) unread.
fuzzTarget()
{
    local target="$1"
    local corpus="$work/$target/corpus" findings="$work/$target/findings"
    mkdir -p "$corpus" "$findings"
    # New inputs go to the first folder; the committed corpus is only read.
    "$buildDir/${target}Fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -dict="$repo/tests/fuzz/readers.dict" -artifact_prefix="$findings/" \
        "$corpus" "$repo/tests/fuzz/corpus/$target" > "$work/$target/log.txt" 2>&1
}

reportFailure()
{
    local target="$1"
    echo "fuzz: $target failed; the end of its log ($work/$target/log.txt):" >&2
    tail -n 60 "$work/$target/log.txt" >&2
    local input
    # sed, not grep: a target that failed without writing an input must not end the script here.
    input="$(sed -n 's/^.*Test unit written to //p' "$work/$target/log.txt" | tail -n 1)"
    if [ -n "$input" ] && [ -f "$input" ]; then
        echo "fuzz: the input, as base64:" >&2
        base64 "$input" >&2
        echo "fuzz: to keep it as a regression case: cp '$input' tests/fuzz/corpus/$target/" >&2
    fi
}

echo "fuzz: fuzzing each target for $seconds s, $jobs at a time" >&2
passed=0
failed=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
    batch=("${targets[@]:first:jobs}")
    pids=()
    for target in "${batch[@]}"; do
        fuzzTarget "$target" &
        pids+=($!)
    done
    for i in "${!batch[@]}"; do
        target="${batch[$i]}"
        if wait "${pids[$i]}"; then
            passed=$((passed + 1))
            runs="$(awk '/stat::number_of_executed_units/ { print $2 }' "$work/$target/log.txt")"
            echo "fuzz: $target: ${runs:-?} inputs, no finding" >&2
        else
            failed=$((failed + 1))
            reportFailure "$target"
        fi
    done
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
