#!/usr/bin/env bash
# The menu bar on a virtual X display, driven by keys alone: Help stays at the bar's right end
# after a check mark (View|Draw Lines), a colour mode (Edit|Colours|Dither) and File|Open (items
# enabled again); Alt alone and F10 select the bar with a title highlighted, the arrow keys reach
# Help, and its popup opens under its title, not beside the window. Edit|Background chooses red by keys alone.
#   menu_keys_test.sh VIEWER MODEL SHOTS_DIRECTORY
# Run under xvfb-run with an 800 x 600 screen and no window manager: the window is at (0, 0).
set -euo pipefail
viewer=$1
model=$2
shots=$3
mkdir -p "$shots"

# shellcheck source=tests/app/window/window_test_support.sh
source "$(dirname "$0")/window_test_support.sh"

cd "$(dirname "$model")"
start_viewer "$viewer" "$model"
main=$(xdotool search --onlyvisible --name '^OrbiTrax( |$)' | head -1)
# Nobody gives the keyboard focus without a window manager: take it.
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"

# shot NAME SECONDS CONDITION...: the screenshot NAME.png after that many seconds, taken again until
# the condition holds of it or about ten seconds have passed, as a loaded machine draws late;
# false when it never held.
shot() {
    local name=$1 seconds=$2
    shift 2
    sleep "$seconds"
    for _ in $(seq 20); do
        import -window root "$shots/$name.png"
        "$@" && return 0
        sleep 0.5
    done
    return 1
}
keys() {
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.25
    done
}
# Pixels that differ between two screenshots in a region WxH+X+Y.
differ() {
    convert "$shots/$1.png" -crop "$3" +repage "$shots/crop-a.png"
    convert "$shots/$2.png" -crop "$3" +repage "$shots/crop-b.png"
    compare -metric AE "$shots/crop-a.png" "$shots/crop-b.png" null: 2>&1 || true
}
# same A B REGION, more A B REGION N: the region of the two is alike, or differs in more than N pixels.
same() { [[ "$(differ "$1" "$2" "$3")" == 0 ]]; }
more() { [[ "$(differ "$1" "$2" "$3")" -gt "$4" ]]; }
# The bar's right end: the last 120 pixels of the window's first 18 rows.
right_end="120x18+$((X + WIDTH - 120))+$Y"

shot start 0.6 same start start "$right_end" || fail "no screenshot"

keys alt+v d
shot lines 0.6 same start lines "$right_end" || fail "Help left the bar's right end after Draw Lines"
cp "$shots/lines.png" "$shots/menu-bar-after-draw-lines.png"

keys alt+e o d
shot dithered 1.5 same start dithered "$right_end" || fail "Help left the bar's right end after Dither"

keys alt+f o
sleep 1
keys Escape
shot reopened 1 same start reopened "$right_end" || fail "Help left the bar's right end after File|Open"

# Alt alone and F10 select the bar with its first title highlighted; Esc leaves it. After Down
# opens a popup, one Esc closes it and leaves its title highlighted, the second leaves the bar.
file_title="40x18+$X+$Y"
keys alt
shot alt-title 0.6 more reopened alt-title "$file_title" 40 || fail "Alt selected the bar without highlighting a title"
keys Escape
shot alt-left 0.6 same reopened alt-left "$file_title" || fail "Esc did not leave the bar after Alt"
keys F10
shot f10-title 0.6 same alt-title f10-title "$file_title" || fail "F10 did not highlight the title as Alt does"
keys Down Escape
shot popup-closed 0.6 same alt-title popup-closed "$file_title" \
    || fail "the first Esc closed the popup without leaving its title highlighted"
keys Escape
shot bar-left 0.6 same reopened bar-left "$file_title" || fail "the second Esc did not leave the bar"

# Alt alone, then right three times: File, Edit, View, Help; Down opens Help's popup.
help_popup="120x60+$((X + WIDTH - 120))+$((Y + 20))"
keys alt Right Right Right Down
shot help-popup 0.6 more reopened help-popup "$right_end" 0 || fail "Alt and the arrow keys did not reach Help"
shot help-popup 0 more reopened help-popup "$help_popup" 200 || fail "Help's popup did not open under its title"
keys Escape Escape
shot closed 0.6 same reopened closed "$right_end" || fail "Esc did not close the popup and leave the bar"

# Edit|Background by keys: the basic colours have the focus on black (row 6, column 1); up four
# rows is red; Space chooses it, Tab twice reaches OK, Space presses it.
keys alt+e b
wait_for '^Color$' --onlyvisible || fail "no colour chooser"
sleep 1
keys Up Up Up Up space Tab Tab space
red_share() { convert "$shots/$1.png" -fuzz 3% -transparent 'rgb(255,0,0)' -alpha extract -format '%[fx:1-mean]' info:; }
redder() { awk -v a="$(red_share "$1")" -v b="$(red_share "$2")" 'BEGIN { exit !(b >= a + 0.2) }'; }
shot red 1.5 redder closed red || fail "Edit|Background by keys did not make the background red"
cp "$shots/red.png" "$shots/closed.png"

# F10, then left from File wraps round to Help; Return opens the popup, Return again its first item.
keys F10 Left Return
shot f10-popup 0.6 more reopened f10-popup "$help_popup" 200 || fail "F10 and Left did not open Help's popup"
keys Return
shot help-window 1.5 more closed help-window "800x600+0+0" 10000 || fail "Help|Help by keys showed nothing"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$failures failure(s); screenshots in $shots"
[[ $failures == 0 ]]
