# Sourced by the scripts that open windows. Without a DISPLAY it starts a private Xvfb of the given
# size with openbox (JUCE's X11 code needs a window manager to answer its atom requests), exports
# DISPLAY and stops both when the calling script exits.
# Usage: source tools/display.sh WIDTHxHEIGHT
_displayXvfbPid=""; _displayWmPid=""; _displayNumberFile=""
_stopTestDisplay() {
    [ -n "$_displayWmPid" ] && kill "$_displayWmPid" 2>/dev/null
    [ -n "$_displayXvfbPid" ] && kill "$_displayXvfbPid" 2>/dev/null
    [ -n "$_displayNumberFile" ] && rm -f "$_displayNumberFile"
    true
}

# A loaded machine (a load of 19 was seen) can take many seconds to start either program.
_displayWaitSteps=600   # tenths of a second: one minute

if [ -z "${DISPLAY:-}" ]; then
    for _tool in Xvfb openbox xprop; do
        command -v "$_tool" >/dev/null || { echo "display: $_tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
    done
    trap _stopTestDisplay EXIT

    # Xvfb picks a free display itself and writes its number once it accepts connections, so the
    # server that answers there is the one started here, never one that took the number first.
    _displayNumberFile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "${1:-1920x1080}x24" -nolisten tcp 3>"$_displayNumberFile" >/dev/null 2>&1 &
    _displayXvfbPid=$!
    _displayNumber=""
    for _ in $(seq "$_displayWaitSteps"); do
        read -r _displayNumber <"$_displayNumberFile" 2>/dev/null || true
        [ -n "$_displayNumber" ] && break
        kill -0 "$_displayXvfbPid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$_displayNumber" ] || ! kill -0 "$_displayXvfbPid" 2>/dev/null; then
        echo "display: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$_displayNumber"

    openbox >/dev/null 2>&1 &
    _displayWmPid=$!
    # A window opened before openbox has announced itself on the root window dies on an X error (BadAtom).
    _displayWmUp=0
    for _ in $(seq "$_displayWaitSteps"); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then _displayWmUp=1; break; fi
        kill -0 "$_displayWmPid" 2>/dev/null || break
        sleep 0.1
    done
    if [ "$_displayWmUp" != 1 ]; then
        echo "display: openbox did not come up on $DISPLAY" >&2
        exit 1
    fi
fi
