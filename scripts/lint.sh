#!/usr/bin/env bash
# The checks below are called by name ("check_$check"), which shellcheck cannot follow.
# shellcheck disable=SC2317
# Runs every static check of the tree and prints OK or FAIL for each; exits 1 if any failed.
#   format    clang-format in check mode on every C++ source
#   tidy      clang-tidy with the checks in .clang-tidy
#   shell     shellcheck on every shell script
#   layers    folders depend one way, no include cycle (scripts/check_layers.sh)
#   wording   nothing in the tree points at documents outside it (scripts/check_wording.sh)
# Usage: scripts/lint.sh [check...]   (default: all of them)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
jobs=$(nproc)
log_dir=build/lint
mkdir -p "$log_dir"

sources() { git ls-files -- '*.h' '*.cpp'; }

check_format() { sources | xargs clang-format --dry-run --Werror; }

# ORBITRAX_LINT_BUILD names a build that is already made (the test script passes its release
# build); otherwise the check makes build/tidy for itself.
check_tidy() {
    local build=${ORBITRAX_LINT_BUILD:-}
    if [ -z "$build" ]; then
        build=build/tidy
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null \
            && cmake --build "$build" -j "$jobs" >/dev/null || return 1
    fi
    run-clang-tidy -p "$build" -j "$jobs" -quiet \
        "$PWD/(app|dialogs|geometry|import|imaging|model|platform|render|resources|settings|tools|wo)/" 2>&1 \
        | sed 's/\x1b\[[0-9;]*m//g' | { grep -v -E '^(clang-tidy-[0-9]+ |[0-9]+ warnings? generated)' || true; }
}

check_shell() { git ls-files -- '*.sh' .ci/run | xargs shellcheck; }

check_layers() { scripts/check_layers.sh; }

check_wording() { scripts/check_wording.sh; }

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(format tidy shell layers wording)
status=0
for check in "${checks[@]}"; do
    if "check_$check" >"$log_dir/$check.log" 2>&1; then
        echo "OK    $check"
    else
        echo "FAIL  $check (log: $log_dir/$check.log)"
        if grep -q -E '(error|warning):' "$log_dir/$check.log"; then
            grep -E '(error|warning):' "$log_dir/$check.log" | sort -u | head -n 30
        else
            grep -v '^[[:space:]]*$' "$log_dir/$check.log" | tail -n 30
        fi
        status=1
    fi
done
exit $status
