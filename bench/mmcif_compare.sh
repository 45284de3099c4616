#!/usr/bin/env bash
# The generated 1,000,002-atom mmCIF water box (bench_mmcif writes it into the temporary folder)
# read by OrbiTrax and, in the same run, by cat (the page cache's limit), gemmi and Open Babel:
# wall time and peak resident size of each.
#   bench/mmcif_compare.sh [build]   (default build/release; needs bench_mmcif and orbitrax-render)
# ORBITRAX_MMCIF_ATOMS sets another count. gemmi grep streams the file's values (no structure);
# gemmi convert builds its structure and writes mmCIF to /dev/null; obabel reads it into its
# molecule and writes nothing. A program that is not installed, or runs past ORBITRAX_COMPARE_LIMIT
# seconds (default 300), is reported as such. Run by hand; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
limit=${ORBITRAX_COMPARE_LIMIT:-300}
atoms=${ORBITRAX_MMCIF_ATOMS:-1000002}
bench="$build/bench/bench_mmcif"
render="$build/tools/orbitrax-render"
for program in "$bench" "$render"; do
    [ -x "$program" ] || { echo "no $program (build it first)" >&2; exit 1; }
done

# The benchmark's own figures, which also writes the file when it is not there yet.
ORBITRAX_MMCIF_ATOMS=$atoms "$bench"
file="${TMPDIR:-/tmp}/orbitrax-bench-waters-$atoms.cif"
[ -f "$file" ] || { echo "bench_mmcif wrote no $file" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo
echo "$file: $(stat -c %s "$file") bytes, $atoms atoms"
cat "$file" >/dev/null # into the page cache

# One run of a command: wall seconds and peak KiB, or why there are none.
measure() {
    local name=$1
    shift
    if ! command -v "$1" >/dev/null; then
        printf '%-36s not installed\n' "$name"
        return
    fi
    if timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err"; then
        read -r seconds kib <"$work/time"
        printf '%-36s %8.2f s %8d MiB\n' "$name" "$seconds" $((kib / 1024))
    else
        printf '%-36s failed or over %s s (%s)\n' "$name" "$limit" "$(tail -n 1 "$work/err")"
    fi
}

measure "cat" cat "$file"
measure "orbitrax-render 1920x1080 picture" "$render" --size 1920x1080 "$file" "$work/picture.png"
measure "gemmi grep (values streamed)" gemmi grep -c _atom_site.Cartn_x "$file"
measure "gemmi convert to mmCIF" gemmi convert --to=mmcif "$file" /dev/null
measure "obabel to nothing" obabel -immcif "$file" -onul
