#!/usr/bin/env bash
# count_instructions.sh BUILD_DIR
#
# Counts with callgrind the instructions each program executes from main to
# its return, a figure that does not depend on the machine's load, and prints
# one line per program beside its budget. Exits 1 if a program is over it, or
# if nothing was counted: callgrind finds main by its symbol, so in a stripped
# executable it counts 0 instructions, which is no pass. Its name comes with
# its first mention, as a function or as one called (cfn=).
#
# The programs and their budgets come from advection_programs.txt, which
# configuring writes into BUILD_DIR from each program's CMakeLists.txt. The
# budgets are this machine's counts (GCC 12, -O3, glibc 2.36) with room for
# small changes of compiler or library; the calls to the C and C++ libraries
# that main makes are counted too.
set -u

build_dir=${1:?usage: count_instructions.sh BUILD_DIR}
# Each program runs in a scratch directory of its own.
build_dir=$(cd "$build_dir" && pwd) || exit 1
command -v valgrind >/dev/null || { echo "count_instructions.sh: valgrind is not installed" >&2; exit 1; }

list=$build_dir/advection_programs.txt
[ -s "$list" ] || { echo "count_instructions.sh: no $list; configure the build first" >&2; exit 1; }
declare -A budget=()
programs=()
while read -r program program_budget; do
    budget[$program]=$program_budget
    programs+=("$program")
done <"$list"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

over=0
for program in "${programs[@]}"; do
    executable=$build_dir/$program/$program
    [ -x "$executable" ] || { echo "count_instructions.sh: no $executable; build it first" >&2; exit 1; }
    mkdir "$scratch/$program"
    (cd "$scratch/$program" &&
        exec valgrind --tool=callgrind --toggle-collect=main --callgrind-out-file="$scratch/$program.out" \
            "$executable") >/dev/null 2>"$scratch/$program.err" ||
        { echo "count_instructions.sh: $program failed under callgrind: $(cat "$scratch/$program.err")" >&2; exit 1; }
    count=$(awk '/^summary:/ { print $2 }' "$scratch/$program.out")
    if ! grep -q -E '^c?fn=\([0-9]+\) main$' "$scratch/$program.out" || ! [ "${count:-0}" -gt 0 ]; then
        echo "count_instructions.sh: $program: no instructions counted in main; has $executable lost its symbols (stripped)?" >&2
        exit 1
    fi
    verdict=within
    if [ "$count" -gt "${budget[$program]}" ]; then
        verdict=OVER
        over=1
    fi
    printf '%-16s %10d instructions, %s its budget of %d\n' "$program" "$count" "$verdict" "${budget[$program]}"
done
exit $over
