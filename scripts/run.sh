#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on an example model.
# Without a display it renders the example to an image with orbitrax-render and says where it is.
set -euo pipefail
# A model named on the command line is found from where the script was called.
model=examples/caffeine.MOL
[ $# -eq 0 ] || model=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/app/main/orbitrax "$model"
fi
out=$PWD/build/$(basename "${model%.*}").png
build/release/tools/orbitrax-render "$model" "$out" --size 640x480 --lines
echo "No display found: rendered $model to $out"
