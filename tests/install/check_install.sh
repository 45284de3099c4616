#!/usr/bin/env bash
# The install test: installs the build into a staging folder (DESTDIR) as a package would, checks
# the tree, validates the desktop entry and the AppStream file, builds the MIME database there and
# asks it what our files are, renders the manual pages and runs the installed programs.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.orbitrax.OrbiTrax
stage=$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
share=$usr/share

# The tree: every file in its GNU place, named after the id.
expected=(
    bin/orbitrax bin/orbitrax-render
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/mime/packages/$id.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/orbitrax.1.gz share/man/man1/orbitrax-render.1.gz
    share/orbitrax/orbitrax.html
    share/doc/orbitrax/copyright
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for example in "$here"/../../examples/*.MOL; do
    expected+=("share/orbitrax/examples/$(basename "$example")")
done
for path in "${expected[@]}"; do
    [ -f "$usr/$path" ] || fail "not installed: $path"
done
for program in orbitrax orbitrax-render; do
    [ -x "$usr/bin/$program" ] || fail "not executable: bin/$program"
done
for size in 16 22 24 32 48 64 128 256; do
    file "$share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" \
        || fail "icon ${size}x${size} is not a $size-pixel PNG"
done

# The validators, as a software centre and a menu would read the files.
desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$stage/appstream.log" 2>&1 \
    || { cat "$stage/appstream.log"; fail "appstreamcli validate"; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" \
    || fail "the AppStream file does not launch the desktop entry"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -q '^MimeType=application/x-orbitrax-model;' "$share/applications/$id.desktop" \
    || fail "the desktop entry does not name our type"
if grep -q 'type="chemical/' "$share/mime/packages/$id.xml"; then
    fail "the MIME package defines a standard chemical type"
fi

# The MIME database built from our package alone, read beside the system's (which knows the
# standard chemical types when chemical-mime-data is installed).
update-mime-database "$share/mime" 2>/dev/null || fail "update-mime-database"
[ -s "$share/mime/mime.cache" ] || fail "no MIME cache was built"
if ! grep -qs 'chemical/x-mdl-molfile' /usr/share/mime/packages/*.xml; then
    fail "the system's MIME database lacks the MDL types (install chemical-mime-data: scripts/deps.sh)"
fi
samples=$stage/samples
mkdir -p "$samples" "$stage/home"
type_of() {
    XDG_DATA_HOME=$stage/home XDG_DATA_DIRS=$share:/usr/share \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
expect_type() { # file, type
    local got
    got=$(type_of "$1")
    [ "$got" = "$2" ] || fail "$(basename "$1") is '$got', not $2"
}
for example in "$share"/orbitrax/examples/*.MOL; do
    expect_type "$example" application/x-orbitrax-model
done
cp "$share/orbitrax/examples/water.MOL" "$samples/water.mol" # the extension in any case
cp "$share/orbitrax/examples/water.MOL" "$samples/water" # by content alone
expect_type "$samples/water.mol" application/x-orbitrax-model
expect_type "$samples/water" application/x-orbitrax-model
cp "$here/methanol.mol" "$samples/methanol.mol"
cp "$here/methanol.mol" "$samples/METHANOL.MOL"
expect_type "$samples/methanol.mol" chemical/x-mdl-molfile
expect_type "$samples/METHANOL.MOL" chemical/x-mdl-molfile
cp "$here/fragment" "$samples/fragment" # a PDB file's ATOM records are not ours
expect_type "$samples/fragment" chemical/x-pdb
# The installed structure examples keep their standard types, the MDL molfile above all.
while read -r name type; do
    if [ -f "$share/orbitrax/examples/$name" ]; then
        expect_type "$share/orbitrax/examples/$name" "$type"
    fi
done <<'TYPES'
caffeine.mol chemical/x-mdl-molfile
caffeine.sdf chemical/x-mdl-sdfile
caffeine.pdb chemical/x-pdb
caffeine.cml chemical/x-cml
caffeine.xyz chemical/x-xyz
TYPES

# The manual pages, as `man -l` shows them, without a warning of the formatter.
for page in orbitrax orbitrax-render; do
    source=$share/man/man1/$page.1.gz
    warnings=$(zcat "$source" | groff -man -ww -z 2>&1) || fail "groff on $page.1"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    MANWIDTH=80 man -l "$source" 2>/dev/null | grep -q "^NAME" || fail "man -l $page.1 shows no NAME"
done

# The installed programs: the viewer answers without a display, the renderer draws an example.
"$usr/bin/orbitrax" --version | grep -q '^orbitrax [0-9]' || fail "orbitrax --version"
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/orbitrax" 2>/dev/null; then
    fail "orbitrax without a display did not fail"
fi
"$usr/bin/orbitrax-render" --version | grep -q '^orbitrax-render [0-9]' || fail "orbitrax-render --version"
"$usr/bin/orbitrax-render" "$share/orbitrax/examples/caffeine.MOL" "$stage/caffeine.png" --size 64x48 \
    || fail "orbitrax-render on an installed example"
file "$stage/caffeine.png" | grep -q 'PNG image data, 64 x 48' || fail "the rendered picture is not a 64x48 PNG"

if [ "$failures" -ne 0 ]; then
    echo "$failures install checks failed"
    exit 1
fi
echo "install tree, validators, MIME types, manual pages and programs: all checks passed"
