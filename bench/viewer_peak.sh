#!/usr/bin/env bash
# The viewer's peak resident size with its client area at 7680 x 4320, painted through the real
# desktop path (X server, Qt's backing store), which the offscreen PeakMemory benchmark does not take.
# Starts a private Xvfb, opens the viewer on the dense benchmark model with the start-up tip off,
# sizes the window, lets it paint, and prints the process's VmHWM in KiB and MiB.
#   bench/viewer_peak.sh [viewer [model]]   (defaults: build/release/app/main/orbitrax, cluster256)
# Needs Xvfb and xdotool (scripts/deps.sh). Run by hand; not part of the test command.
# ORBITRAX_PEAK_WAIT: seconds to let the sized window paint (default 4); ORBITRAX_PEAK_DETAIL=1 also
# prints the resident size at the end by kind (heap, mapped files, memory shared with the X server).
set -euo pipefail
cd "$(dirname "$0")/.."
viewer=${1:-build/release/app/main/orbitrax}
model=${2:-bench/data/cluster256.MOL}
wait_seconds=${ORBITRAX_PEAK_WAIT:-4}
width=7680
height=4400

[ -x "$viewer" ] || { echo "no viewer at $viewer (build it first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 7800x4500x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r display <"$work/display"

mkdir -p "$work/config/orbitrax"
printf '[GENERAL]\r\nFYI=7\r\n' >"$work/config/orbitrax/ORBITRAX.INI"

DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$viewer" "$model" \
    >"$work/viewer.log" 2>&1 &
viewer_pid=$!

window=""
for _ in $(seq 50); do
    window=$(DISPLAY=":$display" xdotool search --maxdepth 1 --pid "$viewer_pid" 2>/dev/null | tail -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the viewer showed no window" >&2; cat "$work/viewer.log" >&2; exit 1; }
sleep 1
# The client area is a window of its own inside the frame: the frame is made as much taller than
# 4320 rows as the menu bar above the client is high. Without such a window, room is left for a bar.
client=$(DISPLAY=":$display" xdotool search --pid "$viewer_pid" 2>/dev/null | grep -vx "$window" | tail -1 || true)
if [ -n "$client" ]; then
    frame_y=$(DISPLAY=":$display" xdotool getwindowgeometry --shell "$window" | awk -F= '$1 == "Y" { print $2 }')
    client_y=$(DISPLAY=":$display" xdotool getwindowgeometry --shell "$client" | awk -F= '$1 == "Y" { print $2 }')
    height=$((4320 + client_y - frame_y))
    size="client ${width}x4320"
else
    size="window ${width}x${height}"
fi
DISPLAY=":$display" xdotool windowsize "$window" "$width" "$height"
sleep "$wait_seconds"

kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$viewer_pid/status")
if [ -n "${ORBITRAX_PEAK_DETAIL:-}" ]; then
    grep -E '^(VmRSS|RssAnon|RssFile|RssShmem)' "/proc/$viewer_pid/status"
fi
echo "viewer peak, $size: ${kib} KiB = $((kib / 1024)) MiB"
