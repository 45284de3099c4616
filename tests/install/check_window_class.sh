#!/usr/bin/env bash
# The viewer's window as an X11 desktop matches it to its desktop entry: the class of its
# WM_CLASS is the entry's StartupWMClass, also when the program was started by another name (a
# link, a wrapper's exec -a).
#   check_window_class.sh VIEWER DESKTOP_ENTRY
# Run under xvfb-run.
set -euo pipefail
viewer=$1
entry=$2
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/config/orbitrax"
printf '[GENERAL]\r\nFYI=7\r\n' >"$work/config/orbitrax/ORBITRAX.INI" # no tips over the window

wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || { echo "FAIL: $(basename "$entry") names no StartupWMClass"; exit 1; }
ln -s "$viewer" "$work/another-name"

failures=0
for program in "$viewer" "$work/another-name"; do
    XDG_CONFIG_HOME=$work/config "$program" &
    pid=$!
    window=
    for _ in $(seq 50); do
        window=$(xdotool search --onlyvisible --name '^OrbiTrax( |$)' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.2
    done
    if [ -z "$window" ]; then
        echo "FAIL: $(basename "$program") showed no window"
        failures=$((failures + 1))
    else
        # WM_CLASS(STRING) = "instance", "class"
        class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
        echo "$(basename "$program"): class '$class'"
        if [ "$class" != "$wanted" ]; then
            echo "FAIL: started as $(basename "$program"), the window's class is '$class', not the entry's '$wanted'"
            failures=$((failures + 1))
        fi
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done
[ "$failures" -eq 0 ] || exit 1
echo "the window class is the desktop entry's StartupWMClass"
