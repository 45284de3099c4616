#!/usr/bin/env bash
# The program's two cursors as the X server shows them, read back with XFixes: the open hand over
# the picture and the preview pointer over the Atom Surface dialog's sphere. Each must have a
# transparent ground, a black outline and white inside, and be 32 x 32 device pixels with its hot
# spot where the resource puts it, also at a scale factor of 2.
#   cursor_test.sh VIEWER MODEL CURSOR_IMAGE SHOTS_DIRECTORY
# Run under xvfb-run with an 800 x 600 screen and no window manager.
set -euo pipefail
viewer=$1
model=$2
cursor_image=$3
shots=$4
mkdir -p "$shots"

# shellcheck source=tests/app/window/window_test_support.sh
source "$(dirname "$0")/window_test_support.sh"

# expect NAME "W H HOTX HOTY OPAQUE BLACK WHITE OTHER CORNERS" WINDOW_NAME X Y: the cursor shown
# with the pointer at (X, Y) of the visible window of that name. On a busy machine the window may
# still be on its way to the screen: the window is looked up and the pointer moved again until the
# cursor is there or a few seconds have passed.
expect() {
    local seen window
    for _ in $(seq 20); do
        window=$(xdotool search --onlyvisible --name "$3" 2>/dev/null | head -1 || true)
        if [[ -n "$window" ]]; then
            eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || true)"
            xdotool mousemove $((X + $4)) $((Y + $5)) 2>/dev/null || true
            sleep 0.2
        fi
        seen=$("$cursor_image" "$shots/$1.pam")
        [[ "$seen" == "$2" ]] && break
        sleep 0.3
    done
    echo "$1: $seen"
    [[ "$seen" == "$2" ]] || fail "$1 is $seen, not $2"
}

# The screenshot NAME.png with the cursor read back drawn at the pointer, for a person to look at.
with_cursor() {
    eval "$(xdotool getmouselocation --shell)"
    convert "$shots/$1.png" "$shots/$1.pam" -geometry "+$((X - $2))+$((Y - $3))" -composite \
        "$shots/$1-with-cursor.png" || true
}

run() {
    local scale=$1
    QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$config "$viewer" "$model" &
    local pid=$!
    wait_for '^OrbiTrax( |$)' || fail "no main window at scale $scale"
    sleep 1
    local main
    main=$(xdotool search --onlyvisible --name '^OrbiTrax( |$)' | head -1)
    # The hand from the resource: 105 black and 310 white pixels, hot spot (2, 7).
    expect "hand-$scale" "32 32 2 7 415 105 310 0 0" '^OrbiTrax( |$)' 300 200
    import -window root "$shots/hand-$scale.png"
    with_cursor "hand-$scale" 2 7

    # Without a window manager nobody gives the keyboard focus: take it, then Edit|Surface by keys.
    xdotool windowfocus --sync "$main"
    xdotool key alt+e
    sleep 0.3
    xdotool key s
    wait_for '^Atom Surface$' || fail "no Atom Surface dialog at scale $scale"
    sleep 0.5
    # The sphere preview's middle: dialog units (140, 34), two logical pixels each; X counts device
    # pixels. The pointer: 62 white and 97 black pixels, and 40 inverting ones shown black; hot
    # spot (0, 0).
    expect "pointer-$scale" "32 32 0 0 199 137 62 0 1" '^Atom Surface$' $((280 * scale)) $((69 * scale))
    import -window root "$shots/pointer-$scale.png"
    with_cursor "pointer-$scale" 0 0
    xdotool key Escape
    sleep 0.3
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

run 1
run 2
echo "$failures failure(s); cursor images in $shots"
[[ $failures == 0 ]]
