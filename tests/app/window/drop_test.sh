#!/usr/bin/env bash
# A file dragged onto the real window from another program, on a virtual X display: the XDND
# messages a file manager sends (xdnd_drop), through Qt's own path to the client area. The viewer
# must answer every position, take the file, show the molecule and live on; a drag of something
# that is not a local file is refused.
#   drop_test.sh VIEWER MODEL XDND_DROP SHOTS_DIRECTORY
# Run under xvfb-run with an 800 x 600 screen and no window manager: the window is at (0, 0).
set -euo pipefail
viewer=$1
model=$2
xdnd_drop=$3
shots=$4
mkdir -p "$shots"

# shellcheck source=tests/app/window/window_test_support.sh
source "$(dirname "$0")/window_test_support.sh"

# A copy in a folder of plain characters: the URI needs no escapes.
cp "$model" "$config/dropped.MOL"
start_viewer "$viewer"
main=$(xdotool search --onlyvisible --name '^OrbiTrax( |$)' | head -1)
red_share() { convert "$shots/$1.png" -fuzz 30% -transparent 'rgb(255,0,0)' -alpha extract -format '%[fx:1-mean]' info:; }

# Not a local file: every position refused, and nothing opened.
status=0
"$xdnd_drop" "$main" 200 200 "https://example.org/caffeine.MOL" || status=$?
[[ $status == 1 ]] || fail "a drag of a web address was not refused (xdnd_drop status $status)"
kill -0 "$pid" 2>/dev/null || fail "the viewer died on a drag of a web address"

status=0
"$xdnd_drop" "$main" 200 200 "file://$config/dropped.MOL" || status=$?
[[ $status == 0 ]] || fail "the drop of $config/dropped.MOL was not taken (xdnd_drop status $status)"
# The molecule shows once the file is read and drawn: slower builds take longer, so look for it
# for up to ten seconds.
shown=0
for _ in $(seq 20); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || break
    import -window root "$shots/dropped.png"
    if awk -v v="$(red_share dropped)" 'BEGIN { exit !(v >= 0.002) }'; then
        shown=1
        break
    fi
done
if kill -0 "$pid" 2>/dev/null; then
    [[ $shown == 1 ]] || fail "no molecule after the drop"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
else
    code=0
    wait "$pid" || code=$?
    fail "the viewer died during the drag (status $code)"
fi
echo "$failures failure(s); screenshots in $shots"
[[ $failures == 0 ]]
