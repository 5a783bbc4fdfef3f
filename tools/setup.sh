#!/usr/bin/env bash
# Installs what the build needs and fetches JUCE into a cache outside the repository.
# Idempotent: a second run finds everything in place and does nothing.
# Prints the JUCE source folder on its last line.
set -euo pipefail

cacheRoot="${KESTRIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin}"
juceVersion="8.0.6+ds-2"
juceDir="$cacheRoot/juce-8.0.6"
# Our own mends to JUCE, applied in name order after Debian's patches (the README says what each changes).
patchDir="$(cd "$(dirname "$0")" && pwd)/juce-patches"

packages=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev git
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    libjpeg-dev libpng-dev zlib1g-dev libflac-dev libvorbis-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openbox xdotool x11-utils
    debian-archive-keyring gpgv patch clang-14 libclang-rt-14-dev
)

log() { echo "setup: $*" >&2; }

installMissingPackages()
{
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The mirror is read from the machine's own apt sources, so no host name lives in the repository.
debianMirror()
{
    local uri
    uri=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
            | awk '{print $2}' | grep -v -- '-security' | grep '/debian' | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -hE '^\s*deb\s' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
                | awk '{ for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
                | grep -v -- '-security' | grep '/debian' | head -n 1 || true)
    fi
    [ -n "$uri" ] || { log "no Debian mirror found in the apt sources"; exit 1; }
    echo "$uri"
}

# What the completion marker holds: the source package's version and each patch's name and digest, so a
# cache unpacked with another set of patches is unpacked and patched afresh.
patchSet()
{
    echo "juce $juceVersion"
    local p
    for p in "$patchDir"/*.patch; do
        [ -f "$p" ] && echo "$(basename "$p") $(sha256sum < "$p" | cut -d ' ' -f 1)"
    done
    return 0
}

applyOurPatches()
{
    local p
    for p in "$patchDir"/*.patch; do
        [ -f "$p" ] || continue
        log "applying $(basename "$p")"
        patch -d "$1" -p1 --forward --batch --quiet --fuzz=0 < "$p" >&2 || { log "$(basename "$p") does not apply"; exit 1; }
    done
}

fetchJuce()
{
    local marker="$juceDir/.kestrin-complete" expected
    expected="$(patchSet)"
    [ -f "$juceDir/CMakeLists.txt" ] && [ -f "$marker" ] && [ "$(cat "$marker")" = "$expected" ] && return 0

    local aptRoot="$cacheRoot/apt"
    mkdir -p "$aptRoot/lists/partial" "$aptRoot/cache/archives/partial" "$aptRoot/state" "$aptRoot/etc/preferences.d"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debianMirror) trixie main" \
        > "$aptRoot/etc/sources.list"
    : > "$aptRoot/state/status"

    local aptOptions=(
        -o "Dir::Etc::SourceList=$aptRoot/etc/sources.list"
        -o "Dir::Etc::SourceParts=/nonexistent"
        -o "Dir::Etc::Preferences=$aptRoot/etc/preferences"
        -o "Dir::Etc::PreferencesParts=$aptRoot/etc/preferences.d"
        -o "Dir::State=$aptRoot/state"
        -o "Dir::State::Lists=$aptRoot/lists"
        -o "Dir::State::status=$aptRoot/state/status"
        -o "Dir::Cache=$aptRoot/cache"
        -o "APT::Sandbox::User=root"
    )

    local work="$cacheRoot/src"
    local sourceDescription="$work/juce_${juceVersion}.dsc"
    if [ -f "$sourceDescription" ]; then
        # The package was fetched before: unpack it again (Debian's patches are applied as it unpacks).
        log "unpacking the JUCE $juceVersion source package afresh"
        find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' -exec rm -rf {} +
        ( cd "$work" && dpkg-source -x "$sourceDescription" >&2 )
    else
        log "fetching the JUCE $juceVersion source package"
        apt-get "${aptOptions[@]}" update -qq >&2
        rm -rf "$work" && mkdir -p "$work"
        ( cd "$work" && apt-get "${aptOptions[@]}" source --only-source "juce=$juceVersion" >&2 )
    fi

    local extracted
    extracted=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
    [ -n "$extracted" ] && [ -f "$extracted/CMakeLists.txt" ] || { log "JUCE source did not unpack"; exit 1; }
    applyOurPatches "$extracted"
    rm -rf "$juceDir"
    mv "$extracted" "$juceDir"
    printf '%s\n' "$expected" > "$juceDir/.kestrin-complete"
}

installMissingPackages
fetchJuce
echo "$juceDir"
