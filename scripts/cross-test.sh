#!/usr/bin/env bash
# Builds the libraries that need no desktop (geometry, the window services, the model, the
# structure readers, selections, imaging), their tests and orbitrax-render for another processor
# with Debian's cross compiler, and runs the tests under qemu-user. Then it draws the README's
# figure script and a few other pictures with that orbitrax-render under qemu and with one built
# for this machine from the same sources, and fails unless the files are the same bytes.
# GoogleTest is built for that processor from Debian's source package first; the readers', the
# picture files' and the text's libraries come from the processor's own Debian packages
# (scripts/deps.sh installs them), and so do the C and C++ run-time libraries that the emulator
# loads: through the distribution's own multiarch paths, as with the cross compiler's copies
# (qemu -L) threads hang. Both sides find the same DejaVu Sans through the same fontconfig
# configuration.
# Usage: scripts/cross-test.sh aarch64 (ORBITRAX_JOBS=N sets the build's jobs, at most 8 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-}
case "$arch" in
    aarch64) debian_arch=arm64 ;;
    *)
        echo "usage: scripts/cross-test.sh aarch64" >&2
        exit 2
        ;;
esac
ORBITRAX_CROSS_ARCH=$debian_arch scripts/deps.sh

triplet=$arch-linux-gnu
jobs=${ORBITRAX_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
root=$PWD/build/cross-$arch
mkdir -p "$root"

toolchain=$root/toolchain.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $triplet-gcc)
set(CMAKE_CXX_COMPILER $triplet-g++)
set(CMAKE_LIBRARY_ARCHITECTURE $triplet)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-$arch)
set(CMAKE_FIND_ROOT_PATH $root/googletest-install)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
EOF
# pkg-config (fontconfig) reads the processor's own .pc files.
export PKG_CONFIG_LIBDIR=/usr/lib/$triplet/pkgconfig:/usr/share/pkgconfig

step() { printf '\n== %s\n' "$*"; }

if [ ! -f "$root/googletest-install/lib/libgtest.a" ]; then
    step "GoogleTest for $arch"
    cmake -S /usr/src/googletest -B "$root/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$root/googletest-install" >/dev/null
    cmake --build "$root/googletest" -j "$jobs"
    cmake --install "$root/googletest" >/dev/null
fi

step "build for $arch"
cmake -S . -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBITRAX_WERROR=ON -DORBITRAX_CROSS_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$root/googletest-install" >/dev/null
cmake --build "$root/build" -j "$jobs"

step "tests under qemu-$arch"
start=$(date +%s)
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
echo "The $arch tests took $(( $(date +%s) - start )) s under qemu-$arch."

step "orbitrax-render for this machine"
host=$root/host
# This machine's own libraries, not the other processor's .pc files.
env -u PKG_CONFIG_LIBDIR cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBITRAX_WERROR=ON \
    -DORBITRAX_CROSS_TESTS=ON >/dev/null
cmake --build "$host" -j "$jobs" --target orbitrax-render

step "the same pictures on $arch and on this machine"
# Each side draws in a folder of its own, with the examples where the figure script expects them.
compare=$root/compare
rm -rf "$compare"
draw() {
    local side=$1
    shift
    mkdir -p "$compare/$side"
    ln -s "$PWD/examples" "$compare/$side/examples"
    (
        cd "$compare/$side"
        "$@" --script examples/figure.txt
        "$@" examples/caffeine.pdb truecolour.png --size 640x480 --mode truecolour --view top --transparent
        "$@" examples/caffeine.pdb ballstick.png --size 640x480 --style ballstick --label element \
            --measure 1,2,3,4 >measure.txt
        "$@" examples/c60.MOL dither.bmp --size 320x240 --mode dither --lines
    )
}
start=$(date +%s)
draw "$arch" qemu-"$arch" "$root/build/tools/orbitrax-render"
echo "The $arch pictures took $(( $(date +%s) - start )) s under qemu-$arch."
draw host "$host/tools/orbitrax-render"
status=0
for file in caffeine-figure.png truecolour.png ballstick.png measure.txt dither.bmp; do
    if cmp "$compare/$arch/$file" "$compare/host/$file"; then
        echo "same bytes: $file"
    else
        echo "DIFFERENT on $arch and on this machine: $file ($compare)" >&2
        status=1
    fi
done
exit "$status"
