#!/usr/bin/env bash
# A person's path through the real window on a virtual X display, driven with xdotool and checked
# on screenshots: File|Open picks a model in the file dialog, View|From|Top turns it, View|Zoom|In
# zooms, Edit|Background picks red, Edit|Colours|Dither dithers, a drag turns the molecule,
# View|Animate spins it until Stop!, Help|File Format opens the help window.
#   interaction_test.sh VIEWER MODEL SHOTS_DIRECTORY
# Run under xvfb-run with an 800 x 600 screen: the positions are those of the menus there.
set -euo pipefail
viewer=$1
model=$2
shots=$3
mkdir -p "$shots"

# shellcheck source=tests/app/window/window_test_support.sh
source "$(dirname "$0")/window_test_support.sh"

# The open dialog starts in the current directory.
cd "$(dirname "$model")"
start_viewer "$viewer"

# shot NAME [SECONDS [CONDITION...]]: the screenshot NAME.png after that many seconds (1 unless
# given); with a condition, taken again until it holds or about ten seconds have passed, as a
# loaded machine draws late; false when it never held.
shot() {
    local name=$1 seconds=${2:-1}
    shift $(($# < 2 ? $# : 2))
    sleep "$seconds"
    for _ in $(seq 20); do
        import -window root "$shots/$name.png"
        [[ $# == 0 ]] && return 0
        "$@" && return 0
        sleep 0.5
    done
    return 1
}
# A click, then a wait (up to about ten seconds) until the screen shows its effect: a popup opens
# or closes, a dialog comes or goes, so that the next click finds what it aims at.
click() {
    import -window root "$shots/before-click.png"
    xdotool mousemove "$1" "$2" click 1
    sleep 0.4
    for _ in $(seq 20); do
        import -window root "$shots/after-click.png"
        [[ "$(differ before-click after-click)" != 0 ]] && return 0
        sleep 0.5
    done
}
# Pixels that differ between two screenshots.
differ() {
    compare -metric AE "$shots/$1.png" "$shots/$2.png" null: 2>&1 || true
}
# Two screenshots half a second apart, NAME1 and NAME2, taken again until they are alike or about
# ten seconds have passed; false when they never were.
still() {
    for _ in $(seq 20); do
        shot "${1}1" 0.5
        shot "${1}2" 0.5
        [[ "$(differ "${1}1" "${1}2")" == 0 ]] && return 0
    done
    return 1
}
# The share of the screen near a colour (within the fuzz, 30% unless given).
share() {
    convert "$shots/$1.png" -fuzz "${3:-30%}" -transparent "$2" -alpha extract -format '%[fx:1-mean]' info:
}
at_least() {
    awk -v v="$1" -v m="$2" 'BEGIN { exit !(v >= m) }'
}
# grew A B BY: B is at least A + BY.
grew() {
    awk -v a="$1" -v b="$2" -v by="$3" 'BEGIN { exit !(b >= a + by) }'
}

shot start
click 20 8
click 40 30
xdotool type --delay 20 "$(basename "$model")"
xdotool key Return
opened() { at_least "$(share opened 'rgb(255,0,0)')" 0.002; }
shot opened 1 opened || fail "no molecule after File|Open"

click 97 8
click 122 29
click 390 73  # Top: right of the View popup, which the new items widen
turned() { at_least "$(differ "$1" "$2")" "${3:-1000}"; }
shot top 1 turned opened top || fail "View|From|Top did not turn the molecule"

click 97 8
click 122 51
click 390 73
# The zoom shows as less black.
zoomed() { grew "$(share zoomed 'rgb(0,0,0)')" "$(share top 'rgb(0,0,0)')" 0.1; }
shot zoomed 1 zoomed || fail "View|Zoom|In did not enlarge the molecule"

click 56 8
click 104 97
shot chooser
# The chooser opens centred on the window: the red cell and OK from its own corner.
wait_for '^Color$' --onlyvisible || fail "no colour chooser"
chooser=$(xdotool search --onlyvisible --name '^Color$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$chooser")"
click $((X + 25)) $((Y + 63))
click $((X + 151)) $((Y + 325))
# Pure red: the background, not the shaded oxygen atoms.
red() { grew "$(share zoomed 'rgb(255,0,0)' 3%)" "$(share "$1" 'rgb(255,0,0)' 3%)" 0.05; }
shot red 1 red red || fail "the background is not red"

click 56 8
click 90 75
click 209 76
shot dithered 1 turned red dithered || fail "Edit|Colours|Dither changed nothing"
red dithered || fail "the dithered background is not red"

xdotool mousemove 320 250 mousedown 1 mousemove 330 252 mousemove 345 255 mousemove 360 260 mouseup 1
shot dragged 1 turned dithered dragged || fail "the drag did not turn the molecule"

click 97 8
click 131 73
shot spinning1 0.5
shot spinning2 0.5 turned spinning1 spinning2 || fail "Animate does not spin the molecule"
click 20 8
still stopped || fail "Stop! did not stop the spin"

click 620 8
click 664 51
shot help 1 turned stopped2 help 10000 || fail "Help|File Format showed nothing"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$failures failure(s); screenshots in $shots"
[[ $failures == 0 ]]
