#!/usr/bin/env bash
# The package test: the .deb that cpack makes, judged by the distribution's tools: lintian finds
# no error, both programs carry the distribution's hardening, and the changelog's newest entry
# is the package's version.
#   check_package.sh BUILD_DIR CPACK [--nofortify]
set -euo pipefail
build=$1
cpack=$2
unfortified=${3:-} # for a build that is not optimised
stage=$(mktemp -d "${TMPDIR:-/tmp}/orbitrax-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Packed into the stage, so that a package in the build folder is neither used nor replaced.
(cd "$build" && "$cpack" -G DEB -B "$stage") >"$stage/cpack.log" 2>&1 || { cat "$stage/cpack.log"; exit 1; }
debs=("$stage"/orbitrax_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }

# Errors fail the test; warnings are shown.
status=0
lintian --fail-on error "$deb" >"$stage/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$stage/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports an error (status $status)"

# Debian 12's C start files carry no control-flow marks, so no program linked with them has
# them (the distribution's own neither): that one check is left out.
dpkg-deb -x "$deb" "$stage/root"
hardening-check --quiet --nocfprotection ${unfortified:+"$unfortified"} "$stage/root/usr/bin/orbitrax" "$stage/root/usr/bin/orbitrax-render" \
    || fail "hardening-check"

version=$(dpkg-deb -f "$deb" Version)
if zcat "$stage/root/usr/share/doc/orbitrax/changelog.gz" >"$stage/changelog" 2>/dev/null; then
    logged=$(dpkg-parsechangelog -l "$stage/changelog" -S Version)
    [ "$logged" = "$version" ] || fail "the changelog's newest entry is $logged, the package is $version"
else
    fail "no changelog.gz in /usr/share/doc/orbitrax"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures package checks failed"
    exit 1
fi
echo "package: lintian, hardening and changelog checks passed"
