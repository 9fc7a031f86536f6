#!/usr/bin/env bash
# Runs every libFuzzer target in DIR over its committed corpus
# (fuzz/corpus/<target>/, which holds the seeds and every input that once
# found a fault) and then over fresh inputs:
#   fuzz/run.sh DIR            20000 fresh inputs per target, one after another
#   fuzz/run.sh DIR SECONDS    a campaign: SECONDS per target, all side by side
# New inputs that reach new code are kept in DIR/work/<target>/, never in the
# committed corpus; an input that fails is written to DIR/findings/.  Exits
# non-zero when any target found a fault.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dir=$1
seconds=${2:-}
corpus=fuzz/corpus
mkdir -p "$dir/work" "$dir/findings" "$dir/logs"

run_one() {
    local target=$1 name
    name=$(basename "$target" _fuzz)
    local work=$dir/work/$name
    mkdir -p "$work" "$corpus/$name"
    local seeds=("$corpus/$name")
    if [[ $name == description ]]; then
        # Every description of the project is a seed of the reader's target.
        mkdir -p "$work/descriptions"
        cp src/*/*.toml "$work/descriptions/"
        seeds+=("$work/descriptions")
    fi
    local limit=(-runs=20000)
    [[ -n $seconds ]] && limit=(-max_total_time="$seconds")
    "$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$name-" "$work" "${seeds[@]}" >"$dir/logs/$name.log" 2>&1
    local status=$?
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$name.log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$dir/logs/$name.log" | tail -1)
    if [[ $status == 0 ]]; then
        printf '%-14s ok      %10s runs  %s\n' "$name" "${runs:-?}" "${cov:-}"
    else
        printf '%-14s FAILED  %10s runs  %s   (log: %s)\n' "$name" "${runs:-?}" "${cov:-}" \
            "$dir/logs/$name.log"
        grep -m1 -E 'ERROR|runtime error|deadly signal' "$dir/logs/$name.log" | sed 's/^/    /'
    fi
    return $status
}

# The targets of this build: the description reader's, and one per library
# whose manifest (written when CMake configured, beside DIR) lists fuzz
# cases; a stale executable of a library that has none is not run.
failed=0
targets=()
for target in "$dir"/*_fuzz; do
    name=$(basename "$target" _fuzz)
    if [[ $name == description ]] || grep -q '^fuzz_case ' "$dir/../manifests/$name.manifest" 2>/dev/null; then
        targets+=("$target")
    fi
done
if [[ -n $seconds ]]; then
    pids=()
    for target in "${targets[@]}"; do
        run_one "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
else
    for target in "${targets[@]}"; do
        run_one "$target" || failed=1
    done
fi
exit $failed
