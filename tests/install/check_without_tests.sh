#!/usr/bin/env bash
# A build for the programs alone (BUILD_TESTING=OFF, as a distribution packs them): it is
# configured with GoogleTest and Google Benchmark made unfindable, and has no test or benchmark.
#   check_without_tests.sh SOURCE_DIR GENERATOR CXX_COMPILER
set -euo pipefail
source=$1
generator=$2
compiler=$3
build=$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-without-tests-XXXXXX")
trap 'rm -rf "$build"' EXIT

cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; echo "FAIL: configuring without tests"; exit 1; }
for folder in tests bench; do
    if [ -e "$build/$folder" ]; then
        echo "FAIL: the build without tests configures $folder/"
        exit 1
    fi
done
if [ ! -e "$build/app/main" ] || [ ! -e "$build/tools" ]; then
    echo "FAIL: the programs are not configured"
    exit 1
fi
echo "configured without tests: the programs, no test or benchmark"
