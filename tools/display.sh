# Sourced by the scripts that open windows. Without a DISPLAY it starts a private Xvfb of the given
# size with openbox (JUCE's X11 code needs a window manager to answer its atom requests), exports
# DISPLAY and stops both when the calling script exits.
# Usage: source tools/display.sh WIDTHxHEIGHT
_displayXvfbPid=""; _displayWmPid=""
_stopTestDisplay() { [ -n "$_displayWmPid" ] && kill "$_displayWmPid" 2>/dev/null; [ -n "$_displayXvfbPid" ] && kill "$_displayXvfbPid" 2>/dev/null; true; }

if [ -z "${DISPLAY:-}" ]; then
    for _tool in Xvfb openbox xprop; do
        command -v "$_tool" >/dev/null || { echo "display: $_tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
    done
    trap _stopTestDisplay EXIT
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { _display=":$n"; break; }
    done
    Xvfb "$_display" -screen 0 "${1:-1920x1080}x24" -nolisten tcp >/dev/null 2>&1 &
    _displayXvfbPid=$!
    export DISPLAY="$_display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${_display#:}" ] && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    _displayWmPid=$!
    # A window opened before openbox has announced itself on the root window dies on an X error (BadAtom),
    # and a loaded machine can take seconds to start it.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi
