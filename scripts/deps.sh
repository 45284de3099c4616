#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running OrbiTrax need, when any is missing.
# zlib (gzip-compressed files, PNG) and libxml2 (CML files) are the structure readers' libraries.
# chemical-structures-data: real molecules (CML) that the import tests open where they lie.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libgl-dev zlib1g-dev libxml2-dev fonts-dejavu-core
    # mmCIF: the CIF grammar (header-only) and the parser library it is written for; the gemmi
    # program converts the PDB fixtures to mmCIF in the tests and is compared in bench/
    gemmi-dev tao-pegtl-dev gemmi
    xvfb xauth xdotool imagemagick
    chemical-structures-data
    # the Blue Obelisk data, the source the element colour table is checked against
    bodr
    # orbitrax-render writes PNG through libpng; the viewer runs natively on Wayland
    libpng-dev qt6-wayland
    # animated GIFs of the indexed pictures
    libgif-dev
    # labels and measured values drawn in DejaVu Sans (fonts-dejavu-core above), found through fontconfig
    libfreetype-dev libfontconfig-dev
    # picks and measurements written as JSON lines
    nlohmann-json3-dev
    # the install test: validators, the MIME database and a reader of it, the man page checker,
    # and the standard chemical types that our MIME package associates with but does not define
    desktop-file-utils appstream shared-mime-info libglib2.0-bin groff-base chemical-mime-data
    # scripts/lint.sh
    clang-format clang-tidy shellcheck
    # the package: dependencies computed from the libraries; the distribution's package checker
    # and hardening-check (devscripts)
    dpkg-dev file lintian devscripts
    # the cursor test reads the shown cursor back from the X server; the window class test reads
    # the window's WM_CLASS (xprop)
    libx11-dev libxfixes-dev x11-utils
)

# scripts/cross-test.sh: the cross compiler, the emulator, and the processor's own builds of the
# libraries its libraries and orbitrax-render link (ORBITRAX_CROSS_ARCH=arm64)
cross=${ORBITRAX_CROSS_ARCH:-}
if [ -n "$cross" ]; then
    triplet=$(dpkg-architecture -a "$cross" -q DEB_HOST_GNU_TYPE 2>/dev/null)
    packages+=(g++-"$triplet" qemu-user libc6:"$cross" libstdc++6:"$cross"
        zlib1g-dev:"$cross" libxml2-dev:"$cross" libfreetype-dev:"$cross" libfontconfig-dev:"$cross"
        libpng-dev:"$cross" libgif-dev:"$cross")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ -n "$cross" ] && ! dpkg --print-foreign-architectures | grep -qx "$cross"; then
    $sudo dpkg --add-architecture "$cross"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
