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

shot() {
    sleep "${2:-0.6}"
    import -window root "$shots/$1.png"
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
# The bar's right end: the last 120 pixels of the window's first 18 rows.
right_end="120x18+$((X + WIDTH - 120))+$Y"

shot start
[[ "$(differ start start "$right_end")" == 0 ]] || fail "no screenshot"

keys alt+v d
shot lines
[[ "$(differ start lines "$right_end")" == 0 ]] || fail "Help left the bar's right end after Draw Lines"
cp "$shots/lines.png" "$shots/menu-bar-after-draw-lines.png"

keys alt+e o d
shot dithered 1.5
[[ "$(differ start dithered "$right_end")" == 0 ]] || fail "Help left the bar's right end after Dither"

keys alt+f o
sleep 1
keys Escape
shot reopened 1
[[ "$(differ start reopened "$right_end")" == 0 ]] || fail "Help left the bar's right end after File|Open"

# Alt alone and F10 select the bar with its first title highlighted; Esc leaves it. After Down
# opens a popup, one Esc closes it and leaves its title highlighted, the second leaves the bar.
file_title="40x18+$X+$Y"
keys alt
shot alt-title
[[ "$(differ reopened alt-title "$file_title")" -gt 40 ]] || fail "Alt selected the bar without highlighting a title"
keys Escape
shot alt-left
[[ "$(differ reopened alt-left "$file_title")" == 0 ]] || fail "Esc did not leave the bar after Alt"
keys F10
shot f10-title
[[ "$(differ alt-title f10-title "$file_title")" == 0 ]] || fail "F10 did not highlight the title as Alt does"
keys Down Escape
shot popup-closed
[[ "$(differ alt-title popup-closed "$file_title")" == 0 ]] \
    || fail "the first Esc closed the popup without leaving its title highlighted"
keys Escape
shot bar-left
[[ "$(differ reopened bar-left "$file_title")" == 0 ]] || fail "the second Esc did not leave the bar"

# Alt alone, then right three times: File, Edit, View, Help; Down opens Help's popup.
keys alt Right Right Right Down
shot help-popup
[[ "$(differ reopened help-popup "$right_end")" != 0 ]] || fail "Alt and the arrow keys did not reach Help"
[[ "$(differ reopened help-popup "120x60+$((X + WIDTH - 120))+$((Y + 20))")" -gt 200 ]] \
    || fail "Help's popup did not open under its title"
keys Escape Escape
shot closed
[[ "$(differ reopened closed "$right_end")" == 0 ]] || fail "Esc did not close the popup and leave the bar"

# Edit|Background by keys: the basic colours have the focus on black (row 6, column 1); up four
# rows is red; Space chooses it, Tab twice reaches OK, Space presses it.
keys alt+e b
sleep 1
keys Up Up Up Up space Tab Tab space
shot red 1.5
red_share() { convert "$shots/$1.png" -fuzz 3% -transparent 'rgb(255,0,0)' -alpha extract -format '%[fx:1-mean]' info:; }
awk -v a="$(red_share closed)" -v b="$(red_share red)" 'BEGIN { exit !(b >= a + 0.2) }' \
    || fail "Edit|Background by keys did not make the background red"
cp "$shots/red.png" "$shots/closed.png"

# F10, then left from File wraps round to Help; Return opens the popup, Return again its first item.
keys F10 Left Return
shot f10-popup
[[ "$(differ reopened f10-popup "120x60+$((X + WIDTH - 120))+$((Y + 20))")" -gt 200 ]] \
    || fail "F10 and Left did not open Help's popup"
keys Return
shot help-window 1.5
[[ "$(differ closed help-window "800x600+0+0")" -gt 10000 ]] || fail "Help|Help by keys showed nothing"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$failures failure(s); screenshots in $shots"
[[ $failures == 0 ]]
