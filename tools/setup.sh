#!/usr/bin/env bash
# Installs what the build needs and fetches JUCE into a cache outside the repository.
# Idempotent: a second run finds everything in place and does nothing.
# Prints the JUCE source folder on its last line.
set -euo pipefail

cacheRoot="${KESTRIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin}"
juceVersion="8.0.6+ds-2"
juceDir="$cacheRoot/juce-8.0.6"

packages=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev git
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    libjpeg-dev libpng-dev zlib1g-dev libflac-dev libvorbis-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openbox xdotool x11-utils
    debian-archive-keyring gpgv clang-14 libclang-rt-14-dev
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

fetchJuce()
{
    [ -f "$juceDir/CMakeLists.txt" ] && [ -f "$juceDir/.kestrin-complete" ] && return 0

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

    log "fetching the JUCE $juceVersion source package"
    apt-get "${aptOptions[@]}" update -qq >&2
    local work="$cacheRoot/src"
    rm -rf "$work" && mkdir -p "$work"
    ( cd "$work" && apt-get "${aptOptions[@]}" source --only-source "juce=$juceVersion" >&2 )

    local extracted
    extracted=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
    [ -n "$extracted" ] && [ -f "$extracted/CMakeLists.txt" ] || { log "JUCE source did not unpack"; exit 1; }
    rm -rf "$juceDir"
    mv "$extracted" "$juceDir"
    touch "$juceDir/.kestrin-complete"
}

installMissingPackages
fetchJuce
echo "$juceDir"
