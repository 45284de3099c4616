# shellcheck shell=bash
# Sourced by the window test scripts, which run the viewer on a virtual X display:
#   config      a fresh settings directory whose settings switch the tips off, so that no box
#               covers the window; removed when the script ends
#   fail TEXT   reports a failed check and counts it in failures; the script goes on
#   wait_for NAME [--onlyvisible]
#               waits (about half a minute: a loaded machine or a sanitizer build starts slowly) for
#               a window of that name; false when none came
#   start_viewer COMMAND...
#               runs the viewer's command line with that settings directory in the background
#               (its process id in pid) and waits until its main window is shown
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/orbitrax"
printf '[GENERAL]\r\nFYI=7\r\n' >"$config/orbitrax/ORBITRAX.INI"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

wait_for() {
    for _ in $(seq 150); do
        xdotool search ${2:+"$2"} --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

start_viewer() {
    XDG_CONFIG_HOME=$config "$@" &
    # shellcheck disable=SC2034 # read by the scripts that source this one
    pid=$!
    wait_for '^OrbiTrax( |$)' --onlyvisible || true
    sleep 1
}
