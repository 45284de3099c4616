#!/usr/bin/env bash
# The checks below are called by name ("check_$check"), which shellcheck cannot follow.
# shellcheck disable=SC2317
# Runs every static check of the tree and prints OK or FAIL for each; exits 1 if any failed.
#   format    clang-format in check mode on every C++ source
#   tidy      clang-tidy with the checks in .clang-tidy, on the sources changed in the working tree
#             (all of them with ORBITRAX_TIDY_ALL=1, as the test script runs it)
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

tidy_folders='app|dialogs|document|geometry|import|imaging|model|platform|render|resources|selection|settings|tools|wo'

# The C++ sources clang-tidy reads: with ORBITRAX_TIDY_ALL=1 (the test script) every source of the
# program; otherwise those changed in the working tree, or all of them once a header has changed,
# since the header is checked through the sources that include it.
tidy_sources() {
    local folders="^($tidy_folders)/"
    if [ "${ORBITRAX_TIDY_ALL:-0}" != 1 ]; then
        local changed
        changed=$( { git diff --name-only HEAD; git ls-files --others --exclude-standard; } \
            | grep -E "$folders" | grep -E '\.(h|cpp|inc)$' || true)
        if ! grep -q -E '\.(h|inc)$' <<<"$changed"; then
            grep -E '\.cpp$' <<<"$changed" || true
            return
        fi
    fi
    git ls-files -- '*.cpp' | grep -E "$folders"
}

# The compile commands come from ORBITRAX_LINT_BUILD (the test script passes its release build),
# else from build/release when it exists, else from a build/tidy made here.
check_tidy() {
    local files
    files=$(tidy_sources)
    if [ -z "$files" ]; then
        echo "no changed sources to check (ORBITRAX_TIDY_ALL=1 checks them all)"
        return 0
    fi
    local build=${ORBITRAX_LINT_BUILD:-}
    if [ -z "$build" ]; then
        build=build/release
        [ -f "$build/build.ninja" ] || build=build/tidy
        [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || return 1
        cmake --build "$build" -j "$jobs" >"$log_dir/tidy-build.log" 2>&1 \
            || { tail -n 20 "$log_dir/tidy-build.log"; return 1; }
    fi
    # run-clang-tidy takes regular expressions; the paths are plain, so each is anchored whole.
    local patterns
    patterns=$(sed -e "s|^|^$PWD/|" -e 's|$|$|' <<<"$files")
    # shellcheck disable=SC2086 # one pattern a word
    run-clang-tidy -p "$build" -j "$jobs" -quiet $patterns 2>&1 \
        | sed 's/\x1b\[[0-9;]*m//g' | { grep -v -E '^(clang-tidy-[0-9]+ |[0-9]+ warnings? generated)' || true; }
}

check_shell() { git ls-files -- '*.sh' .ci/run | xargs shellcheck; }

check_layers() { scripts/check_layers.sh; }

check_wording() { scripts/check_wording.sh; }

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(format shell layers wording tidy)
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
