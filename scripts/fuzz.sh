#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given seconds, on a fresh copy of its seed corpus.
# A crash, a hang (over 10 s for one input) or a sanitizer report fails the run.
set -euo pipefail
build=${1:?usage: fuzz.sh BUILD_DIR SECONDS}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

status=0
pids=()
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    work="$build/fuzz-work/$name"
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/"
    [ "$name" = fuzz_model ] && cp "$root"/examples/*.MOL "$work/corpus/"
    [ "$name" = fuzz_settings ] && find "$root/tests" -name '*.INI' -exec cp {} "$work/corpus/" \;
    [ "$name" = fuzz_script ] && cp "$root"/examples/*.txt "$root"/fuzz/seeds/view/* "$work/corpus/"
    echo "fuzzing $name for ${seconds}s"
    ( "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 ) &
    pids+=("$!:$name:$work")
done
for entry in "${pids[@]}"; do
    pid=${entry%%:*}; rest=${entry#*:}; name=${rest%%:*}; work=${rest#*:}
    if wait "$pid"; then
        echo "$name: $(grep -E '^stat::number_of_executed_units' "$work/log" | awk '{print $2}') runs, no finding"
    else
        echo "$name: FINDING (log: $work/log)"; tail -n 40 "$work/log"; status=1
    fi
done
exit $status
