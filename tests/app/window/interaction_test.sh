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

shot() {
    sleep "${2:-1}"
    import -window root "$shots/$1.png"
}
click() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.4
}
# Pixels that differ between two screenshots.
differ() {
    compare -metric AE "$shots/$1.png" "$shots/$2.png" null: 2>&1 || true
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
shot opened
at_least "$(share opened 'rgb(255,0,0)')" 0.002 || fail "no molecule after File|Open"

click 97 8
click 122 29
click 390 73  # Top: right of the View popup, which the new items widen
shot top
at_least "$(differ opened top)" 1000 || fail "View|From|Top did not turn the molecule"

click 97 8
click 122 51
click 390 73
shot zoomed
# The zoom shows as less black.
grew "$(share zoomed 'rgb(0,0,0)')" "$(share top 'rgb(0,0,0)')" 0.1 || fail "View|Zoom|In did not enlarge the molecule"

click 56 8
click 104 97
shot chooser
# The chooser opens centred on the window: the red cell and OK from its own corner.
chooser=$(xdotool search --onlyvisible --name '^Color$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$chooser")"
click $((X + 25)) $((Y + 63))
click $((X + 151)) $((Y + 325))
shot red
# Pure red: the background, not the shaded oxygen atoms.
grew "$(share zoomed 'rgb(255,0,0)' 3%)" "$(share red 'rgb(255,0,0)' 3%)" 0.05 || fail "the background is not red"

click 56 8
click 90 75
click 209 76
shot dithered
at_least "$(differ red dithered)" 1000 || fail "Edit|Colours|Dither changed nothing"
grew "$(share zoomed 'rgb(255,0,0)' 3%)" "$(share dithered 'rgb(255,0,0)' 3%)" 0.05 \
    || fail "the dithered background is not red"

xdotool mousemove 320 250 mousedown 1 mousemove 330 252 mousemove 345 255 mousemove 360 260 mouseup 1
shot dragged
at_least "$(differ dithered dragged)" 1000 || fail "the drag did not turn the molecule"

click 97 8
click 131 73
shot spinning1 0.5
shot spinning2 0.5
at_least "$(differ spinning1 spinning2)" 1000 || fail "Animate does not spin the molecule"
click 20 8
shot stopped1 0.5
shot stopped2 0.5
[[ "$(differ stopped1 stopped2)" == 0 ]] || fail "Stop! did not stop the spin"

click 620 8
click 664 51
shot help
at_least "$(differ stopped2 help)" 10000 || fail "Help|File Format showed nothing"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$failures failure(s); screenshots in $shots"
[[ $failures == 0 ]]
