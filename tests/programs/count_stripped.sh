#!/usr/bin/env bash
# count_stripped.sh BUILD_DIR COUNT_SCRIPT
#
# Runs COUNT_SCRIPT on a copy of BUILD_DIR's programs in which one has been
# stripped of its symbols, so that callgrind cannot find its main: the
# count of 0 must fail the check, not pass it as within budget.
set -u

build_dir=$1
count_script=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cp "$build_dir/advection_programs.txt" "$scratch/"
for program in $(cut -d' ' -f1 "$build_dir/advection_programs.txt"); do
    mkdir "$scratch/$program"
    cp "$build_dir/$program/$program" "$scratch/$program/$program"
done
strip "$scratch/advect_donor/advect_donor"

bash "$count_script" "$scratch" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
[ $status -eq 1 ] || fail "exit status $status, expected 1; it printed: $(cat "$scratch/stdout")"
grep -q '^count_instructions.sh: advect_donor: no instructions counted in main' "$scratch/stderr" ||
    fail "no report of the stripped program: $(cat "$scratch/stderr")"
grep -q 'advect_donor.*within' "$scratch/stdout" && fail "the stripped program was counted within its budget"
exit 0
