#!/usr/bin/env bash
# Builds OrbiTrax twice and runs every test in each build, lints the tree, then fuzzes the file
# readers:
#   build/release  optimised, asserts compiled out, warnings as errors; scripts/lint.sh uses it
#   build/asan     debug, AddressSanitizer and UndefinedBehaviorSanitizer, halting on the first report
#   build/fuzz     clang's libFuzzer targets, warnings as errors, each run for ORBITRAX_FUZZ_SECONDS
#                  (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
fuzz_seconds=${ORBITRAX_FUZZ_SECONDS:-60}

step() { printf '\n== %s\n' "$*"; }

step "release build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBITRAX_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

step "lint"
ORBITRAX_LINT_BUILD=build/release ORBITRAX_TIDY_ALL=1 scripts/lint.sh

step "sanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBITRAX_SANITIZE=ON -DORBITRAX_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "fuzz build"
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBITRAX_FUZZ=ON -DORBITRAX_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
scripts/fuzz.sh build/fuzz "$fuzz_seconds"

echo
echo "All builds and tests passed."
