#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on an example model.
# Without a display it renders the example to an image with orbitrax-render and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
model=${1:-examples/caffeine.MOL}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ ! -x build/release/app/main/orbitrax ]; then
    echo "The viewer is not built yet; the test command is: scripts/test.sh"
    exit 1
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/app/main/orbitrax "$model"
fi
out=build/$(basename "${model%.*}").png
build/release/tools/orbitrax-render "$model" "$out" --size 640x480 --lines
echo "No display found: rendered $model to $out"
