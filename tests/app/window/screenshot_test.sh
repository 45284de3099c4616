#!/usr/bin/env bash
# The viewer on a virtual X display: start it on a model, take a screenshot of the whole screen
# and check that the molecule is on it (enough pixels of each of its atoms' colours).
#   screenshot_test.sh VIEWER MODEL SCREENSHOT
# Run under xvfb-run. The settings directory is a fresh one whose settings switch the tips off, so
# that no box covers the window.
set -euo pipefail
viewer=$1
model=$2
shot=$3

# shellcheck source=tests/app/window/window_test_support.sh
source "$(dirname "$0")/window_test_support.sh"

start_viewer "$viewer" "$model"
import -window root "$shot"
kill "$pid"
wait "$pid" 2>/dev/null || true

# The share of the screen that is near each colour.
share() {
    convert "$shot" -fuzz 30% -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:mean]' info:
}
status=0
for colour in 'rgb(255,0,0)' 'rgb(0,0,255)' 'rgb(0,255,255)' 'rgb(255,255,255)'; do
    value=$(share "$colour")
    echo "$colour: $value of the screen"
    if awk -v v="$value" 'BEGIN { exit !(v < 0.002) }'; then
        echo "too little of $colour: the molecule is not on the screen ($shot)"
        status=1
    fi
done
exit $status
