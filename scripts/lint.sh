#!/usr/bin/env bash
# The checks below are called by name ("check_$check"), which shellcheck cannot follow.
# shellcheck disable=SC2317
# Runs every static check of the tree and prints OK or FAIL for each; exits 1 if any failed.
#   format    clang-format in check mode on every C++ source
#   tidy      clang-tidy with the checks in .clang-tidy, on a build of its own (build/tidy)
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

check_tidy() {
    cmake -S . -B build/tidy -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null \
        && cmake --build build/tidy -j "$jobs" >/dev/null \
        && run-clang-tidy -p build/tidy -j "$jobs" -quiet \
            "$PWD/(app|dialogs|geometry|import|imaging|model|platform|render|resources|settings|tools|wo)/"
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
        grep -v '^[[:space:]]*$' "$log_dir/$check.log" | tail -n 30
        status=1
    fi
done
exit $status
