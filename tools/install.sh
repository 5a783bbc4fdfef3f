#!/usr/bin/env bash
# Builds Kestrin Filter, installs the VST3 bundle into ~/.vst3 and renders a short demo through the
# installed bundle with the test host: four seconds of noise through the "Tempo Wobble"
# factory preset at 120 BPM; then opens the editor through the installed bundle with the same
# noise playing, so the meters, the spectrum and the LFO move as in a DAW, and saves a screenshot
# of it beside the WAV. Prints the screenshot's path, then the WAV's on its last line.
# Usage: tools/install.sh [build-folder]   (default: build/ in the repository)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
buildDir="$("$repo/tools/build.sh" "${1:-$repo/build}" --target KestrinFilter_VST3 corvel_host | tail -n 1)"

bundleName="Kestrin Filter.vst3"
built="$buildDir/plugin/KestrinFilter_artefacts/Release/VST3/$bundleName"
host="$buildDir/tools/host/corvel_host_artefacts/Release/corvel_host"
[ -d "$built" ] || { echo "install: no bundle at $built" >&2; exit 1; }
[ -x "$host" ] || { echo "install: no test host at $host" >&2; exit 1; }

installDir="$HOME/.vst3"
installed="$installDir/$bundleName"
mkdir -p "$installDir"
rm -rf "$installed"
cp -R "$built" "$installed"
echo "install: installed $installed" >&2

# The preset's values, each set through the host by its value text.
output="$buildDir/kestrin-filter-demo.wav"
"$host" "$installed" \
    --signal noise:-12:7 --seconds 4 --rate 48000 --blocks 512 --tempo 120 \
    --set-text "Type=LP 24" --set-text "Cutoff=400 Hz" --set-text "Resonance=55%" --set-text "LFO Sync=On" \
    --set-text "LFO Note=1/8" --set-text "LFO Depth=80%" --set-text "Drive=6 dB" --set-text "Output=1.3 dB" \
    --output "$output" --measure --report "$buildDir/kestrin-filter-demo.json" \
    || { echo "install: rendering failed; see $buildDir/kestrin-filter-demo.json" >&2; exit 1; }

echo "install: rendered 4 s of noise through \"Tempo Wobble\"" >&2

# The editor needs an X display; without one a private Xvfb with openbox serves (JUCE's X11
# code needs a window manager to answer its atom requests).
source "$repo/tools/display.sh" 1920x1080

# The same values, the editor open for two seconds while the same noise plays in real time
# (looped), with the transport running at 120 BPM; the screenshot is taken as the window closes.
screenshot="$buildDir/kestrin-filter-editor.png"
"$host" "$installed" \
    --signal noise:-12:7 --seconds 4 --rate 48000 --blocks 512 --tempo 120 \
    --set-text "Type=LP 24" --set-text "Cutoff=400 Hz" --set-text "Resonance=55%" --set-text "LFO Sync=On" \
    --set-text "LFO Note=1/8" --set-text "LFO Depth=80%" --set-text "Drive=6 dB" --set-text "Output=1.3 dB" \
    --play --open-editor 2 --screenshot "$screenshot" --report "$buildDir/kestrin-filter-editor.json" \
    || { echo "install: opening the editor failed; see $buildDir/kestrin-filter-editor.json" >&2; exit 1; }

echo "install: saved a screenshot of the editor, opened through the installed bundle" >&2
echo "$screenshot"
echo "$output"
