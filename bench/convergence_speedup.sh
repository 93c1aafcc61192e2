#!/usr/bin/env bash
# convergence_speedup.sh ADVECT_LAB [K]
#
# The wall time of the default convergence study with K grids (default 10:
# J = 40 .. 20480) on one thread and on all of this machine's cores, the
# speed-up between them, and a check that both wrote the same bytes.
set -euo pipefail

lab=$(realpath "$1")
refinements=${2:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seconds of wall time for one study into $scratch/$1.
timed_study() {
    local name=$1
    shift
    mkdir -p "$scratch/$name"
    local start end
    start=$(date +%s.%N)
    (cd "$scratch/$name" && env "$@" "$lab" convergence --refinements "$refinements" --results-dir . >stdout 2>stderr) ||
        { echo "the study on $* failed: $(cat "$scratch/$name/stderr")" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

cores=$(nproc)
one=$(timed_study one ADVECT_LAB_THREADS=1)
all=$(timed_study all ADVECT_LAB_THREADS="$cores")
for file in convergence.csv data/convergence_l2.csv figures.gp stdout; do
    cmp -s "$scratch/one/$file" "$scratch/all/$file" || { echo "$file differs between 1 and $cores threads" >&2; exit 1; }
done
printf 'convergence study, K = %s (J = 40 .. %s), every scheme\n' "$refinements" $((40 << (refinements - 1)))
printf '  1 thread:   %6.2f s\n' "$one"
printf '  %2d threads: %6.2f s\n' "$cores" "$all"
printf '  speed-up:   %6.2f x, the same bytes\n' "$(awk -v a="$one" -v b="$all" 'BEGIN { print a / b }')"
