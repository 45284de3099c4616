#!/usr/bin/env bash
# One --script run over many small structure files against one orbitrax-render process per file:
# makes COUNT XYZ files (caffeine, each atom moved a little, so that every picture differs) in a
# temporary folder, draws them the three ways, checks that the pictures are the same bytes, and
# prints the times and their ratios.
#   bench/script_batch.sh [tool [count [jobs]]]
#     defaults: build/release/tools/orbitrax-render, 1000, the processors this shell may use
# Run by hand; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(realpath "${1:-build/release/tools/orbitrax-render}")
count=${2:-1000}
jobs=${3:-$(nproc)}
[ -x "$tool" ] || { echo "no orbitrax-render at $tool (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/separate" "$work/one" "$work/all"
awk -v count="$count" -v dir="$work/in" 'NR > 2 { atom[NR - 2] = $0; atoms = NR - 2 }
    END {
        srand(1)
        for (i = 1; i <= count; ++i) {
            file = sprintf("%s/m%05d.xyz", dir, i)
            printf "%d\nframe %d\n", atoms, i > file
            for (a = 1; a <= atoms; ++a) {
                split(atom[a], f, " ")
                printf "%s %.3f %.3f %.3f\n", f[1], f[2] + (rand() - 0.5) * 0.3, f[3] + (rand() - 0.5) * 0.3,
                    f[4] + (rand() - 0.5) * 0.3 > file
            }
            close(file)
        }
    }' examples/caffeine.xyz
printf 'size 200 150\nview top\nzoom in\nrotate y 25\n' >"$work/thumb.txt"

now() { date +%s.%N; }
cd "$work"
start=$(now)
for file in in/*.xyz; do
    name=${file##*/}
    "$tool" "$file" "separate/${name%.xyz}.png" --size 200x150 --view top --zoom in --rotate 0,25,0
done
separate=$(echo "$(now) - $start" | bc)
start=$(now)
"$tool" --script thumb.txt --jobs 1 --output 'one/%s.png' in/*.xyz
one=$(echo "$(now) - $start" | bc)
start=$(now)
"$tool" --script thumb.txt --jobs "$jobs" --output 'all/%s.png' in/*.xyz
all=$(echo "$(now) - $start" | bc)

same=yes
for file in separate/*.png; do
    name=${file##*/}
    if ! cmp -s "$file" "one/$name" || ! cmp -s "$file" "all/$name"; then
        same=no
        echo "differs: $name"
    fi
done
[ "$(find one all -name '*.png' | wc -l)" -eq $((2 * count)) ] || same=no

printf '%d files, 200x150 PNG each\n' "$count"
printf '  %d processes:              %8.3f s\n' "$count" "$separate"
printf '  one --script run, 1 job:   %8.3f s  (%.3fx the processes)\n' "$one" "$(echo "$one / $separate" | bc -l)"
printf '  one --script run, %d jobs: %8.3f s  (%.3fx the processes, %.2fx faster than 1 job)\n' "$jobs" "$all" \
    "$(echo "$all / $separate" | bc -l)" "$(echo "$one / $all" | bc -l)"
printf '  pictures identical: %s\n' "$same"
[ "$same" = yes ]
