#!/usr/bin/env bash
# On a display of 8 bits a pixel, which Qt cannot draw on, the viewer says so and ends with status 1
# at once, instead of showing a black box and waiting on it.
#   display_depth_test.sh VIEWER
# Run under xvfb-run with an 8-bit screen.
set -euo pipefail
viewer=$1
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
status=0
message=$(XDG_CONFIG_HOME=$config timeout 20 "$viewer" 2>&1 >/dev/null) || status=$?
echo "status $status: $message"
[[ $status == 1 ]] || { echo "FAIL: status $status, not 1"; exit 1; }
grep -q "8 bits a pixel" <<<"$message" || { echo "FAIL: no word of the display's depth"; exit 1; }
