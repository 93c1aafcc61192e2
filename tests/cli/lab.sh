#!/usr/bin/env bash
# lab.sh SCENARIO ADVECT_LAB [PROGRAM...]
#
# Runs the built advect_lab the way a user does, in a scratch directory, and
# checks one part of what it promises: its console, its files and its exit
# status, also when gnuplot misbehaves, the disk fills or a signal arrives.
# For the agreement with the programs, the built PROGRAMs write their own
# output.csv beside it.
set -u

scenario=$1
lab=$2
shift 2
programs=("$@")

scratch=$(mktemp -d)
trap 'cd /; umount "$scratch/small" 2>/dev/null; rm -rf "$scratch"' EXIT
results=$scratch/results
cd "$scratch" || exit 1

# fail, run_lab, expect_status, expect_stderr, expect_complete_png
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"

# No file of the set holds a NaN or an infinity.
expect_only_finite_numbers() {
    ! grep -r -i -l -E '(^|[,= ])[-+]?(nan|inf)' "$1" --include='*.csv' ||
        fail "a file holds NaN or inf"
}

# Every file under the results but the directory's lock, which any run
# takes, with its content.
set_files() {
    (cd "$results" && find . -type f ! -name .advect_lab.lock -exec sha256sum {} + | sort)
}

# The earlier set, with the manifest that makes it one, and that it is
# still there exactly.
make_earlier_set() {
    mkdir -p "$results/figures" "$results/data"
    printf 'an earlier table\n' >"$results/comparison.csv"
    printf 'an earlier figure' >"$results/figures/ftcs.png"
    printf '# the files of the advect_lab result set in this directory\ncomparison.csv\nfigures/ftcs.png\n' \
        >"$results/.advect_lab-manifest"
    set_files >"$scratch/earlier"
}

expect_earlier_set() {
    set_files >"$scratch/now"
    cmp -s "$scratch/earlier" "$scratch/now" || fail "the earlier set changed: $(diff "$scratch/earlier" "$scratch/now" | head -5)"
    [ -z "$(cd "$results" && find . -name '.*' ! -name . ! -name .advect_lab.lock ! -name .advect_lab-manifest | head -1)" ] ||
        fail "a staging file or directory was left: $(cd "$results" && find . -name '.*')"
}

quick=(--schemes upwind,ftcs --points 40 --until 0.2)

# The results of one run as a user sees them, every name with its content,
# without the directory's lock.
results_snapshot() {
    (cd "$1" && find . ! -name .advect_lab.lock -printf '%y %p\n' | LC_ALL=C sort &&
        find . -type f ! -name .advect_lab.lock -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# The set that `advect_lab ARGUMENT...` writes in a directory of its own,
# without gnuplot, so that the same command gives the same bytes.
reference_set() {
    PATH=/nonexistent "$lab" "$@" --results-dir "$scratch/reference" >/dev/null 2>&1 || fail "the reference run failed"
    results_snapshot "$scratch/reference" >"$scratch/reference.snapshot"
    rm -rf "$scratch/reference"
}

expect_reference_set() {
    results_snapshot "$results" >"$scratch/now.snapshot"
    cmp -s "$scratch/reference.snapshot" "$scratch/now.snapshot" ||
        fail "$1: $(diff "$scratch/reference.snapshot" "$scratch/now.snapshot" | head -8)"
}

expect_no_staging() {
    [ -z "$(find "$results" -maxdepth 1 -name '.advect_lab-new-*' | head -1)" ] ||
        fail "a staging directory was left: $(find "$results" -maxdepth 1 -name '.advect_lab-new-*')"
}

# wait_for PATTERN PID: until a path matching the glob PATTERN exists, for
# as long as the process PID runs; true when one does.
wait_for() {
    while_running "$2" exists "$1"
}

# A compare run in the background under a fake gnuplot that writes its pid
# and then sleeps, `exec sleep` (becoming the sleep) or `sleep` (waiting on
# it, so that it stays a process named gnuplot); its pid in $pid once
# gnuplot has started.
compare_under_sleeping_gnuplot() {
    mkdir -p "$scratch/bin"
    printf '#!/bin/sh\necho $$ >"%s/gnuplot.pid"\n%s 600\n' "$scratch" "$1" >"$scratch/bin/gnuplot"
    chmod +x "$scratch/bin/gnuplot"
    PATH=$scratch/bin:$PATH "$lab" compare "${quick[@]}" --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr" &
    pid=$!
    wait_for "$scratch/gnuplot.pid" "$pid" || fail "gnuplot never started"
}

# strace by its path: the runs it traces have no gnuplot on their PATH.
need_strace() {
    strace=$(command -v strace) || { echo "strace is not installed; skipped"; exit 77; }
}

# traced_lab STRACE_OPTIONS ARGUMENT...: the lab in the background under
# strace (without gnuplot), with SIGINT at its default; its pid, once it
# holds the directory's lock, in $pid, strace's in $tracer.
traced_lab() {
    local options=$1
    shift
    set -m
    # shellcheck disable=SC2086
    PATH=/nonexistent "$strace" -qq -o /dev/null $options "$lab" "$@" --results-dir "$results" \
        >"$scratch/stdout" 2>"$scratch/stderr" &
    tracer=$!
    set +m
    pid=$(lock_holder "$results" "$tracer") || fail "the run never took the directory's lock"
}

# signalled_lab TRACE STRACE_OPTIONS ARGUMENT...: the lab under strace
# (without gnuplot), with SIGINT, SIGTERM and SIGHUP at their defaults, its
# trace in TRACE; the options inject the signal at a system call of the run.
signalled_lab() {
    local trace=$1 options=$2
    shift 2
    # shellcheck disable=SC2086
    env --default-signal=INT,TERM,HUP PATH=/nonexistent "$strace" -qq -o "$trace" $options "$lab" "$@" \
        --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr"
}

case $scenario in
programs-agree)
    # At every printed time each scheme's values, printed with "%f", are the
    # cells of its program's output.csv.
    for program in "${programs[@]}"; do
        name=$(basename "$program")
        mkdir -p "$results/$name"
        (cd "$results/$name" && exec "$program") >/dev/null || fail "$name failed"
    done
    run_lab programs --results-dir "$results"
    expect_status $? 0
    for program in "${programs[@]}"; do
        name=$(basename "$program")
        table=$results/$name/output.csv
        data=$results/data/${name}_profiles.csv
        [ -f "$data" ] || fail "no $data"
        for k in 0 1 2 3 4; do
            from_table=$(awk -F, -v column=$((k + 2)) '{ sub(/\r$/, ""); gsub(/ /, "") } NR > 2 && NF > 1 { print $column }' "$table")
            from_data=$(awk -F, -v block=$k '/^# t/ { b++ } !/^#/ && NF == 3 && b == block + 1 { printf "%f\n", $2 }' "$data")
            [ -n "$from_table" ] && [ "$from_table" = "$from_data" ] ||
                fail "$name, time $k: the lab's values differ from output.csv: $(diff <(echo "$from_table") <(echo "$from_data") | head -5)"
        done
    done
    ;;
programs-table)
    # The console and comparison.csv carry the same figures; upwind at c = 1
    # is exact, FTCS's error grows, leapfrog keeps its mass.
    run_lab programs --results-dir "$results"
    expect_status $? 0
    csv=$results/comparison.csv
    [ "$(head -1 "$csv")" = 'program,scheme,courant_number,time,status,largest_error,l1_error,l2_error,smallest_value,largest_value,mass,mass_change,exact_integral,total_variation' ] ||
        fail "comparison.csv header: $(head -1 "$csv")"
    [ "$(wc -l <"$csv")" -eq 21 ] || fail "comparison.csv has $(wc -l <"$csv") lines, expected 21"
    columns=$(head -1 "$csv" | awk -F, '{ print NF }')
    rows=$(awk -v columns="$columns" 'NF == columns && $1 ~ /^advect_/' "$scratch/stdout" | wc -l)
    [ "$rows" -eq 20 ] || fail "the console shows $rows rows of figures, expected 20"
    upwind=$(csv_awk '$col["program"] == "advect_donor" {
        print $col["largest_error"], $col["l1_error"], $col["l2_error"], $col["mass_change"] }' "$csv" | sort -u)
    [ "$upwind" = '0 0 0 0' ] || fail "upwind errors and mass change: $upwind"
    growth=$(csv_awk '$col["program"] == "advect_centred" {
        error = $col["largest_error"] + 0; if (n++ && error <= last) bad++; last = error } END { print bad + 0 }' "$csv")
    [ "$growth" -eq 0 ] || fail "FTCS's largest error does not grow at every printed time"
    leapfrog=$(csv_awk '$col["program"] == "advect_midpoint" {
        printf "%.6f %.6f %.6f\n", $col["mass"], $col["mass_change"], $col["exact_integral"] }' "$csv" | sort -u)
    [ "$leapfrog" = '0.210000 0.000000 0.200000' ] || fail "leapfrog mass, change, exact integral: $leapfrog"
    expect_only_finite_numbers "$results"
    # The error figure's keys, right-aligned at its edge, start right of the
    # plots: its 10-point text takes about 6.6 px a character, the line's
    # sample 70 px, of the 1120 px. Upwind's key, which says why it has no
    # curve, is the longest.
    longest=$(sed -n '/^set multiplot layout [0-9]*,1 /,/^unset multiplot/p' "$results/figures.gp" |
        grep -o "title '[^']*'" | awk '{ n = length($0) - 8; if (n > m) m = n } END { print m }')
    edge=$(sed -n 's/^set rmargin at screen //p' "$results/figures.gp")
    awk -v edge="$edge" -v longest="$longest" 'BEGIN { exit !(edge * 1120 + 6.6 * longest + 70 <= 1120 && longest > 50) }' ||
        fail "the plots end at $edge of the width, where a key of $longest characters runs into them"
    ;;
compare-defaults)
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab compare --results-dir "$results/"
    expect_status $? 0
    csv=$results/comparison.csv
    schemes=$(catalogue_schemes)
    [ -n "$schemes" ] || fail "--help names no schemes"
    [ "$(csv_awk '{ print $col["scheme"] }' "$csv" | uniq | paste -s -d ' ')" = "$schemes" ] ||
        fail "comparison.csv does not hold the catalogue's schemes, $schemes, in its order"
    for scheme in $schemes; do
        [ "$(csv_awk -v s="$scheme" '$col["scheme"] == s' "$csv" | wc -l)" -eq 5 ] || fail "$scheme has no 5 output rows"
        expect_complete_png "$results/figures/$scheme.png"
        [ "$(grep -c '^# t = ' "$results/data/${scheme}_profiles.csv")" -eq 5 ] || fail "$scheme's profile data has no 5 times"
    done
    expect_complete_png "$results/figures/panels.png"
    expect_complete_png "$results/figures/largest_error.png"
    grep -q -x -F "wrote $results/comparison.csv" "$scratch/stdout" || fail "stdout does not say where the table went: $(tail -3 "$scratch/stdout")"
    grep -q '//' "$scratch/stdout" && fail "a printed path has a doubled slash"
    head -1 "$scratch/stdout" | grep -q -F 'gaussian-square, periodic, J = 100, c = 0.8, T = 1' || fail "caption: $(head -1 "$scratch/stdout")"
    grep -q -F "gaussian-square, periodic, J = 100, c = 0.8, T = 1" "$results/figures.gp" || fail "the figure titles do not carry the experiment"
    expect_only_finite_numbers "$results"
    ;;
one-thread)
    # The schemes march in parallel; one thread gives the same bytes.
    PATH=/nonexistent run_lab compare --results-dir "$scratch/parallel"
    expect_status $? 0
    PATH=/nonexistent ADVECT_LAB_THREADS=1 run_lab compare --results-dir "$scratch/serial"
    expect_status $? 0
    diff -r "$scratch/parallel" "$scratch/serial" >/dev/null || fail "one thread and all cores differ: $(diff -r -q "$scratch/parallel" "$scratch/serial" | head -3)"
    ;;
periodic-wrap)
    # Upwind at c = 1 moves the pulse one point per step: after one period it
    # has crossed x = 1, come back at x = 0 and is exact, with its mass:
    # the built-in square and the same box as an expression, whose jumps the
    # lab does not know.
    for square in square '(x>=0.2)*(x<=0.4)'; do
        run_lab compare --schemes upwind --courant 1 --profile "$square" --outputs 10 --results-dir "$results"
        expect_status $? 0
        figures=$(csv_awk '{ print $col["status"], $col["largest_error"], $col["l1_error"], $col["mass_change"] }' \
            "$results/comparison.csv" | sort -u)
        [ "$figures" = 'bounded 0 0 0' ] || fail "upwind at c = 1 on $square is not exact with its mass at every output: $figures"
    done
    ;;
inflow-outflow)
    # On the inflow domain the pulse leaves through x = 1: upwind at c = 1
    # stays exact while the exact integral shrinks to what is still inside.
    # The speed a scales time alone: at T = 0.7 / a the pulse has moved 0.7
    # whatever a, in the same 70 steps, at the times 0.1 k / a.
    for speed in 1 2 0.5 3.7; do
        until=$(python3 -c "print(repr(0.7 / $speed))")
        run_lab compare --schemes upwind --courant 1 --profile square --boundary inflow --speed "$speed" \
            --until "$until" --outputs 7 --results-dir "$results"
        expect_status $? 0
        errors=$(csv_awk '{ print $col["largest_error"] }' "$results/comparison.csv" | sort -u)
        [ "$errors" = 0 ] || fail "largest errors at speed $speed: $errors"
        integral=$(csv_awk '{ printf "%.6f ", $col["exact_integral"] }' "$results/comparison.csv")
        [ "$integral" = '0.200000 0.200000 0.200000 0.200000 0.200000 0.200000 0.200000 0.100000 ' ] ||
            fail "exact integrals at speed $speed: $integral"
        times=$(csv_awk -v a="$speed" '{ printf "%.9f ", $col["time"] * a }' "$results/comparison.csv")
        [ "$times" = '0.000000000 0.100000000 0.200000000 0.300000000 0.400000000 0.500000000 0.600000000 0.700000000 ' ] ||
            fail "times times the speed $speed: $times"
    done
    ;;
csv-numbers)
    # Every number cell of every CSV holds its value's shortest text, and the
    # cells that the settings fix, the Courant number, dx, the times n dt with
    # dt = (c dx) / a and the positions j dx, read back to those bits.
    c=0.123456789
    PATH=/nonexistent run_lab compare --schemes upwind,mpdata --courant $c --speed 3.7 --points 30 --until 0.1 \
        --outputs 3 --results-dir "$results/compare"
    expect_status $? 0
    PATH=/nonexistent run_lab convergence --schemes upwind --courant $c --speed 3.7 --points 10 --until 0.3 \
        --refinements 3 --results-dir "$results/convergence"
    expect_status $? 0
    PATH=/nonexistent run_lab stability --courant $c --results-dir "$results/stability"
    expect_status $? 0
    python3 "$(dirname "${BASH_SOURCE[0]}")/csv_numbers.py" "$results" $c 3.7 30 3 0.1 || fail "a number cell does not read back"
    ;;
diverged-early)
    # Every scheme diverges before its first measured level after t = 0: the
    # run still reports it and draws its figures.
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab compare --schemes ftcs --until 12000 --results-dir "$results"
    expect_status $? 0
    grep -q '^FTCS diverged at t = ' "$scratch/stdout" || fail "the console does not say FTCS diverged"
    [ "$(grep -c '^ftcs,.*,diverged,' "$results/comparison.csv")" -eq 4 ] || fail "FTCS is not diverged at the four later outputs"
    expect_complete_png "$results/figures/largest_error.png"
    expect_only_finite_numbers "$results"
    ;;
diverged)
    # FTCS grows without bound; once its values stop being finite the run
    # says so, the table has its status, and no file holds NaN or inf.
    run_lab compare --schemes ftcs,upwind --courant 0.5 --points 50 --until 300 --results-dir "$results"
    expect_status $? 0
    grep -q '^FTCS diverged at t = ' "$scratch/stdout" || fail "the console does not say FTCS diverged"
    grep -q '^ftcs,0.5,300,diverged,,,,,,,,,$' "$results/comparison.csv" || fail "no diverged row for FTCS at t = 300: $(grep ftcs "$results/comparison.csv" | tail -1)"
    [ "$(grep -c '^upwind,.*,bounded,' "$results/comparison.csv")" -eq 5 ] || fail "upwind is not bounded at every output"
    expect_only_finite_numbers "$results"
    ;;
finite-growth)
    # Values that grow past 1e154 are still finite: every measure is measured
    # and the run is not diverged. A measure whose true value is beyond the
    # largest double (the variation 6e307 + 1.2e308 + 6e307 of a box of
    # 6e307 beside one of -6e307) is left out of the CSV, and the console says
    # why.
    PATH=/nonexistent run_lab compare --schemes ftcs --courant 10 --points 1000 --until 1.55 --outputs 1 --results-dir "$results"
    expect_status $? 0
    grep -q diverged "$scratch/stdout" && fail "FTCS with finite values is called diverged"
    csv_awk '$col["time"] == 1.55 && $col["status"] == "growing" && $col["largest_error"] > 8.2e153 && $col["largest_error"] < 8.3e153 &&
        $col["l2_error"] > 1e153 && $col["total_variation"] > 5e155 { found = 1 } END { exit !found }' "$results/comparison.csv" ||
        fail "FTCS at t = 1.55: $(tail -1 "$results/comparison.csv")"
    PATH=/nonexistent run_lab compare --schemes upwind --courant 0.5 --profile '6e307*(x>=0.5)*(x<0.6)-6e307*(x>=0.6)*(x<0.7)' --points 10 --until 0.1 --outputs 1 --results-dir "$results"
    expect_status $? 0
    csv_awk '$col["time"] == 0 && $col["status"] == "bounded" && $col["largest_error"] $col["l1_error"] $col["l2_error"] == "000" &&
        $col["smallest_value"] == -6e307 && $col["largest_value"] == 6e307 && $col["total_variation"] == "" { found = 1 }
        END { exit !found }' "$results/comparison.csv" ||
        fail "the variation beyond the range is not left empty: $(grep '^upwind,0.5,0,' "$results/comparison.csv")"
    grep -q "^note: upwind's total variation at t = 0 is beyond the largest double" "$scratch/stdout" ||
        fail "the console does not say why the cell is empty: $(grep note "$scratch/stdout")"
    expect_only_finite_numbers "$results"
    ;;
bad-input)
    # Each fault is a usage error, with a message naming the option, before
    # any file is written.
    while IFS='|' read -r arguments message; do
        [ -z "$arguments" ] && continue
        # The rows are this script's own, quoted as on a command line.
        eval "words=($arguments)"
        (cd "$scratch" && exec "$lab" "${words[@]}") >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        [ $status -eq 2 ] || fail "'$arguments' exits $status, expected 2 ($(cat "$scratch/stderr"))"
        grep -q -F -- "$message" "$scratch/stderr" || fail "'$arguments' says '$(cat "$scratch/stderr")', expected it to mention '$message'"
        [ ! -s "$scratch/stdout" ] || fail "'$arguments' printed on stdout"
        [ ! -e "$scratch/comparison.csv" ] || fail "'$arguments' wrote files"
    done <<'TABLE'
compare --courant abc|--courant
compare --courant 0.5x|--courant
compare --courant nan|--courant
compare --courant inf|--courant
compare --courant 0|--courant
compare --courant 10.5|--courant
compare --points 3|--points
compare --points 12.5|--points
compare --until 0|--until
compare --until -1|--until
compare --outputs 0|--outputs
compare --outputs 200|--outputs: 200 outputs are more than the 125 steps
compare --until 0.008 --outputs 4|--outputs: 4 outputs are more than the 1 step;
compare --points 10 --points 20|--points: given more than once; give it once
compare --points|--points: its value is missing
compare 100 200|no option takes '100' '200'
compare --schemes ''|--schemes: the list is empty
stability --schemes ''|--schemes: the list is empty
compare --speed 0|--speed
compare --schemes upwind,nonsense|unknown scheme 'nonsense'; the schemes are ftcs, leapfrog
compare --profile 'exp(-*x)'|--profile: Unexpected token "*x)" found at position 5
compare --profile 'x > 0.1 && x < 0.2 ? sqrt(-1) : 0' --points 20|--profile: 'x > 0.1 && x < 0.2 ? sqrt(-1) : 0' is not a finite number at x = 0.15
compare --profile 'exp(1e6*(x-0.1)*(0.2-x))' --points 10|--profile: the integral of
compare --profile '1/(x-0.505)'|--profile: the integral of '1/(x-0.505)' over [0, 1]
compare --until 1e10|--until: T = 1e+10 takes 1.25e+12 steps of dt = 0.008, more than 2147483647
compare --speed 1e300|more than 2147483647
compare --profile triangle|--profile
compare --profile 'sine '|--profile: unknown profile 'sine '; a profile is one of square, sine
compare --boundary open|--boundary: unknown boundary 'open'; a boundary is periodic or inflow; try --help
compare --courant 1e400|--courant: '1e400' is out of range: a number other than 0 lies between 4.94066e-324 and 1.79769e+308
compare --until 1e-400|--until: '1e-400' is out of range
compare --points 2147483648|--points: '2147483648' is not a whole number with 4 <= J <= 100000000
compare --points 18446744073709551617|--points: '18446744073709551617' is not a whole number with 4 <= J <= 100000000
compare --measured-levels 0|--measured-levels: '0' is not a whole number with 1 <= M <= 1000000
compare --animate --animate|--animate: given more than once; give it once
compare --frobnicate|no option takes '--frobnicate'
compare --cournat 0.5|--cournat: compare takes no --cournat; did you mean --courant?
compare --pionts=20|--pionts: compare takes no --pionts; did you mean --points?
convergence --refinement 3|--refinement: convergence takes no --refinement; did you mean --refinements?
compare --hlep|--hlep: compare takes no --hlep; did you mean --help?
stability --profile sine|--profile: stability takes no --profile; compare and convergence take it
convergence --outputs 3|--outputs: convergence takes no --outputs; compare takes it
report --animate|--animate: report takes no --animate; compare takes it
programs --courant 1|--courant: programs takes no --courant; compare, stability and convergence take it
stability --profle sine|--profle: stability takes no --profle; did you mean --profile, which compare and convergence take?
compare 2 --cournat 0.5|--cournat: compare takes no --cournat; did you mean --courant?
compare --version|--version: compare takes no --version; it comes before the subcommand: advect_lab --version
nonsense|nonsense
TABLE
    ;;
numbers)
    # Every number an option takes is read as decimal, whole or not, with
    # the same rules for a sign and for spaces: "010" is ten, never eight;
    # "0x10", " 10" and a hex float are no numbers. {} in a row's command is
    # the text; the row's last field is what stdout shows, or "refused" for
    # a usage error that names the option, "rows N" for N output rows, or
    # "levels N" for N levels in upwind's largest error against time.
    while IFS='|' read -r command text expected; do
        [ -z "$command" ] && continue
        eval "words=(${command//\{\}/\"\$text\"})"
        (cd "$scratch" && PATH=/nonexistent exec "$lab" "${words[@]}" --results-dir "$scratch/numbers") \
            >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        row="$command with '$text'"
        if [ "$expected" = refused ]; then
            option=$(printf '%s\n' "${words[@]}" | grep -B1 -x -F -- "$text" | head -1)
            [ $status -eq 2 ] || fail "$row exits $status, expected 2"
            grep -q -F -- "$option" "$scratch/stderr" || fail "$row says '$(cat "$scratch/stderr")', not naming $option"
        elif [ "${expected#rows }" != "$expected" ]; then
            [ $status -eq 0 ] || fail "$row exits $status (stderr: $(cat "$scratch/stderr"))"
            rows=$(grep -c '^upwind ' "$scratch/stdout")
            [ "$rows" -eq "${expected#rows }" ] || fail "$row: $rows output rows, expected ${expected#rows }"
        elif [ "${expected#levels }" != "$expected" ]; then
            [ $status -eq 0 ] || fail "$row exits $status (stderr: $(cat "$scratch/stderr"))"
            levels=$(grep -c -v '^#' "$scratch/numbers/data/upwind_largest_error.csv")
            [ "$levels" -eq "${expected#levels }" ] || fail "$row: $levels measured levels, expected ${expected#levels }"
        else
            [ $status -eq 0 ] || fail "$row exits $status (stderr: $(cat "$scratch/stderr"))"
            grep -q -F -- "$expected" "$scratch/stdout" || fail "$row: stdout does not show '$expected': $(head -3 "$scratch/stdout")"
        fi
    done <<'TABLE'
compare --schemes upwind --points {}|010|J = 10,
compare --schemes upwind --points {}|0x10|refused
compare --schemes upwind --points {}|08|J = 8,
compare --schemes upwind --points {}|+10|J = 10,
compare --schemes upwind --points {}| 10|refused
compare --schemes upwind --points {}|1e2|J = 100,
compare --schemes upwind --points {}|0x1p-3|refused
compare --schemes upwind --outputs {}|010|rows 11
compare --schemes upwind --outputs {}|0x10|refused
compare --schemes upwind --outputs {}|08|rows 9
compare --schemes upwind --outputs {}|+10|rows 11
compare --schemes upwind --outputs {}| 10|refused
compare --schemes upwind --outputs {}|1e2|rows 101
compare --schemes upwind --outputs {}|0x1p-3|refused
compare --schemes upwind --courant {}|010|c = 10,
compare --schemes upwind --courant {}|0x10|refused
compare --schemes upwind --courant {}|08|c = 8,
compare --schemes upwind --courant {}|+10|c = 10,
compare --schemes upwind --courant {}| 10|refused
compare --schemes upwind --courant {}|1e2|refused
compare --schemes upwind --courant {}|0x1p-3|refused
compare --schemes upwind --until {}|010|T = 10 (
compare --schemes upwind --until {}|0x10|refused
compare --schemes upwind --until {}|08|T = 8 (
compare --schemes upwind --until {}|+10|T = 10 (
compare --schemes upwind --until {}| 10|refused
compare --schemes upwind --until {}|1e2|T = 100 (
compare --schemes upwind --until {}|0x1p-3|refused
compare --schemes upwind --speed {}|010|dt = 0.0008)
compare --schemes upwind --speed {}|0x10|refused
compare --schemes upwind --speed {}|08|dt = 0.001)
compare --schemes upwind --speed {}|+10|dt = 0.0008)
compare --schemes upwind --speed {}| 10|refused
compare --schemes upwind --speed {}|1e2|dt = 8e-05)
compare --schemes upwind --speed {}|0x1p-3|refused
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|010|J = 4 to 2048
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|0x10|refused
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|08|J = 4 to 512
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|+10|J = 4 to 2048
convergence --schemes upwind --points 4 --until 0.5 --refinements {}| 10|refused
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|1e1|J = 4 to 2048
convergence --schemes upwind --points 4 --until 0.5 --refinements {}|0x1p-3|refused
compare --schemes upwind --measured-levels {}|010|levels 11
compare --schemes upwind --measured-levels {}|0x10|refused
compare --schemes upwind --measured-levels {}|08|levels 9
compare --schemes upwind --measured-levels {}|+10|levels 11
compare --schemes upwind --measured-levels {}| 10|refused
compare --schemes upwind --measured-levels {}|1e2|levels 101
compare --schemes upwind --measured-levels {}|0x1p-3|refused
compare --schemes mpdata --mpdata-passes {}|03|MPDATA, 3 passes
compare --schemes mpdata --mpdata-passes {}|0x3|refused
compare --schemes mpdata --mpdata-passes {}|+3|MPDATA, 3 passes
compare --schemes mpdata --mpdata-passes {}| 3|refused
compare --schemes mpdata --mpdata-passes {}|3e0|MPDATA, 3 passes
compare --schemes mpdata --mpdata-passes {}|0x1p1|refused
TABLE
    ;;
help)
    for command in "" programs compare report; do
        # shellcheck disable=SC2086
        run_lab $command --help
        expect_status $? 0
        [ ! -s "$scratch/stderr" ] || fail "--help of '$command' wrote to stderr"
        grep -q -i 'usage' "$scratch/stdout" || fail "--help of '$command' shows no usage"
    done
    # The version is the Python package's, from the one file that names it.
    version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../pyproject.toml")
    run_lab --version
    expect_status $? 0
    [ ! -s "$scratch/stderr" ] || fail "--version wrote to stderr"
    [ "$(cat "$scratch/stdout")" = "advect_lab $version" ] ||
        fail "--version says '$(cat "$scratch/stdout")', expected 'advect_lab $version'"
    run_lab compare --help
    for text in comparison.csv figures/panels.png figures/largest_error.png gnuplot-nox --profile --boundary \
        --animate 'figures/<scheme>.gif'; do
        grep -q -F -- "$text" "$scratch/stdout" || fail "compare --help does not mention $text"
    done
    run_lab report --help
    for text in index.html compare/ programs/ --results-dir; do
        grep -q -F -- "$text" "$scratch/stdout" || fail "report --help does not mention $text"
    done
    ;;
broken-pipe)
    # `| head -1` takes one line and goes: the run reports the broken pipe
    # once and still writes its files.
    "$lab" compare "${quick[@]}" --results-dir "$results" 2>"$scratch/stderr" | head -1 >/dev/null
    status=${PIPESTATUS[0]}
    expect_status "$status" 1
    [ "$(grep -c 'Broken pipe' "$scratch/stderr")" -eq 1 ] || fail "stderr: $(cat "$scratch/stderr")"
    [ -s "$results/comparison.csv" ] || fail "no comparison.csv"
    ;;
interrupted)
    # SIGINT in the middle of a long march, and again while gnuplot draws
    # the staged set: each time the program ends by SIGINT and the earlier
    # set is left exactly as it was, with no staging behind.
    make_earlier_set
    # A background job of a script starts with SIGINT ignored, and a program
    # leaves an ignored SIGINT alone; job control gives it the default.
    set -m
    "$lab" compare --schemes upwind --points 20000 --until 1000 --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr" &
    pid=$!
    # Its staging directory is made before the march, which takes minutes.
    wait_for "$results/.advect_lab-new-*" "$pid" || fail "the run never made its staging directory"
    kill -INT $pid
    wait $pid
    expect_status $? 130
    expect_earlier_set
    # The fake gnuplot writes its pid before it becomes the sleep, so the
    # interrupt comes while it surely draws, and the pid tells whether it
    # still runs afterwards.
    compare_under_sleeping_gnuplot "exec sleep"
    gnuplot_pid=$(cat "$scratch/gnuplot.pid")
    alive "$gnuplot_pid" || fail "gnuplot is not running when the interrupt comes"
    kill -INT $pid
    wait $pid
    expect_status $? 130
    expect_earlier_set
    ! alive "$gnuplot_pid" || fail "gnuplot still runs after the interrupt"
    ;;
empty-inflow)
    # --inflow '' is refused as a usage error, not taken as g = 0.
    run_lab compare --boundary inflow --inflow '' --results-dir "$results"
    expect_status $? 2
    expect_stderr "advect_lab: --inflow: an empty value; leave the option out for 0; try --help"
    [ ! -e "$results" ] || fail "the refused run made its results directory"
    ;;
stability-interrupted)
    # SIGINT, then SIGTERM, while the stability analysis measures its modes
    # on a million points, runs of minutes: each ends it by that signal, in
    # the middle of a measuring run, with the earlier set kept.
    make_earlier_set
    for signal in INT TERM; do
        set -m
        "$lab" stability --points 1000000 --wavelength-points 4 --until 100 --results-dir "$results" \
            >"$scratch/stdout" 2>"$scratch/stderr" &
        pid=$!
        set +m
        wait_for "$results/.advect_lab-new-*" "$pid" || fail "the analysis never made its staging directory"
        kill -$signal $pid
        wait $pid
        expect_status $? $((128 + $(kill -l $signal)))
        expect_earlier_set
    done
    ;;
interrupt-staged-write)
    # SIGINT while the staged files are written: the run ends by SIGINT, the
    # earlier set stays, and the staging directory goes.
    need_strace
    make_earlier_set
    # The same run, traced once, gives the number of the first open of a
    # staged file; the signal comes with the open after it, so that it
    # finds the staged table written and the rest of the set still to come,
    # however long the run took to get there.
    cp -a "$results" "$scratch/dry"
    PATH=/nonexistent "$strace" -qq -o "$scratch/openat.trace" -e trace=openat "$lab" compare "${quick[@]}" \
        --results-dir "$scratch/dry" >/dev/null 2>&1
    first=$(grep -n -m 1 -F '"comparison.csv", O_WRONLY|O_CREAT|O_EXCL' "$scratch/openat.trace" | cut -d: -f1)
    [ -n "$first" ] || fail "the traced run opened no staged table"
    signalled_lab "$scratch/interrupted.trace" "-e trace=openat -e inject=openat:signal=INT:when=$((first + 1))" \
        compare "${quick[@]}"
    expect_status $? 130
    # In the run itself, the staged table was opened before the signal came.
    sed -n '/"comparison.csv", O_WRONLY|O_CREAT|O_EXCL/,$p' "$scratch/interrupted.trace" | grep -q -- '--- SIGINT' ||
        fail "SIGINT came before the staged table was opened: $(grep -n -e SIGINT -e comparison.csv "$scratch/interrupted.trace")"
    expect_earlier_set
    ;;
interrupt-renames)
    # SIGINT, SIGTERM and SIGHUP while the set is renamed into place, each
    # with the third rename (the journal's own is the first): the set is
    # finished, whole, and the run ends by the signal, never with status 0.
    need_strace
    reference_set compare "${quick[@]}"
    for signal in INT TERM HUP; do
        rm -rf "$results"
        make_earlier_set
        signalled_lab /dev/null "-e trace=renameat,renameat2 -e inject=renameat,renameat2:signal=$signal:when=3" \
            compare "${quick[@]}"
        expect_status $? $((128 + $(kill -l "$signal")))
        expect_reference_set "SIG$signal during the renames left a set that is not the new one"
    done
    ;;
two-runs)
    # A second run into a directory that a run is renaming its set into
    # fails at once, naming the directory and the first run's pid; the
    # first run's set is whole. The first run is stopped at its second
    # rename, the staged table's, and goes on once the second run is done:
    # until then it holds the directory however long the second run takes.
    need_strace
    reference_set compare "${quick[@]}"
    traced_lab "-e trace=renameat,renameat2 -e inject=renameat,renameat2:signal=STOP:when=2" compare "${quick[@]}"
    table_renamed() {
        exists "$results/.advect_lab-new-*/journal" && ! exists "$results/.advect_lab-new-*/set/comparison.csv"
    }
    while_running "$tracer" table_renamed || fail "the first run never renamed its table into place"
    PATH=/nonexistent "$lab" compare --schemes upwind --courant 0.5 --points 40 --until 0.2 --results-dir "$results" \
        >"$scratch/second.stdout" 2>"$scratch/second.stderr"
    second=$?
    [ "$second" -eq 1 ] || fail "the second run exits $second, expected 1"
    grep -q -F "cannot write in $results: another advect_lab run (pid $pid) is writing its results there" \
        "$scratch/second.stderr" || fail "the second run says: $(cat "$scratch/second.stderr")"
    [ ! -s "$scratch/second.stdout" ] || fail "the refused run printed results"
    kill -CONT "$pid"
    wait "$tracer"
    expect_status $? 0
    expect_reference_set "the first run's set is not whole"
    ;;
killed-commit)
    # SIGKILL at the fourth rename (the journal's own is the first) leaves
    # a half-done commit; the next run on the directory finishes it from
    # the journal before it does anything else, even when it is itself
    # interrupted in its march.
    need_strace
    make_earlier_set
    reference_set compare "${quick[@]}"
    PATH=/nonexistent "$strace" -qq -o /dev/null -e trace=renameat,renameat2 -e inject=renameat,renameat2:signal=KILL:when=4 \
        "$lab" compare "${quick[@]}" --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 137
    compgen -G "$results/.advect_lab-new-*/journal" >/dev/null || fail "the killed run left no journal"
    set -m
    "$lab" compare --schemes upwind --points 20000 --until 1000 --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr" &
    pid=$!
    set +m
    # Its own staging directory, made once the killed one is dealt with.
    own_staging_alone() {
        [ "$(find "$results" -maxdepth 1 -name '.advect_lab-new-*' | wc -l)" -eq 1 ] &&
            [ -z "$(find "$results" -maxdepth 2 -path '*/.advect_lab-new-*/journal')" ]
    }
    while_running "$pid" own_staging_alone || fail "the run never made its own staging directory alone"
    kill -INT "$pid"
    wait "$pid"
    expect_status $? 130
    expect_reference_set "the killed commit was not finished"
    # SIGKILL while gnuplot draws: the next run ends the orphaned gnuplot
    # and removes the staging directory it was drawing in. The fake gnuplot
    # waits on a sleep of its own rather than becoming one, so that it is
    # still a process named gnuplot, the only kind a run ends.
    compare_under_sleeping_gnuplot "sleep"
    # The run records its gnuplot in its staging directory once it has
    # started it, which a busy machine may leave for after gnuplot's own
    # first line; the kill comes once the record is there.
    recorded() {
        local record
        for record in "$results"/.advect_lab-new-*/gnuplot.pid; do
            [ -s "$record" ] && return 0
        done
        return 1
    }
    while_running "$pid" recorded || fail "the run never recorded its gnuplot"
    kill -KILL "$pid"
    wait "$pid"
    expect_status $? 137
    alive "$(cat "$scratch/gnuplot.pid")" || fail "the orphaned gnuplot did not outlive the killed run"
    PATH=/nonexistent run_lab compare "${quick[@]}" --results-dir "$results"
    expect_status $? 0
    for ((tries = 0; tries < 200; tries++)); do
        alive "$(cat "$scratch/gnuplot.pid")" || break
        sleep 0.025
    done
    alive "$(cat "$scratch/gnuplot.pid")" && kill "$(cat "$scratch/gnuplot.pid")" && fail "the orphaned gnuplot still runs"
    expect_reference_set "the run after a kill during the drawing did not leave its own set alone"
    ;;
smaller-set)
    # A set of fewer schemes after one of more with their animations: no
    # file of the earlier set stays beside the new one, with gnuplot and
    # without, and a file no run wrote is never touched.
    for gnuplot in with without; do
        if [ $gnuplot = with ]; then
            command -v gnuplot >/dev/null || continue
            search=$PATH
        else
            search=/nonexistent
        fi
        rm -rf "$results"
        mkdir -p "$results/figures"
        printf 'my own notes\n' >"$results/notes.txt"
        printf 'my own figure' >"$results/figures/mine.png"
        PATH=$search run_lab compare --schemes upwind,ftcs --animate --points 40 --until 0.2 --results-dir "$results"
        expect_status $? 0
        PATH=$search run_lab compare --schemes upwind --courant 0.5 --points 40 --until 0.2 --results-dir "$results"
        expect_status $? 0
        left=$(cd "$results" && find . -type f ! -name '.advect_lab*' | LC_ALL=C sort | tr '\n' ' ')
        expected='./comparison.csv ./data/upwind_largest_error.csv ./data/upwind_profiles.csv ./figures.gp '
        [ $gnuplot = with ] && expected+='./figures/largest_error.png ./figures/panels.png ./figures/upwind.png '
        expected+='./figures/mine.png ./notes.txt'
        expected=$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | tr '\n' ' ')
        [ "$left" = "$expected" ] || fail "$gnuplot gnuplot the directory holds $left, expected $expected"
        [ "$(cat "$results/notes.txt")" = 'my own notes' ] || fail "a file no run wrote was changed"
    done
    ;;
read-only-table)
    # A comparison.csv the user may not write is refused, as the programs
    # refuse such an output.csv, and stays as it was.
    mkdir -p "$results"
    printf 'an earlier table\n' >"$results/comparison.csv"
    chmod 444 "$results/comparison.csv"
    unprivileged "$results"
    PATH=/nonexistent "${as_user[@]}" "$lab" compare "${quick[@]}" --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    grep -q -x -F "advect_lab: cannot write $results/comparison.csv: Permission denied" "$scratch/stderr" ||
        fail "stderr: $(cat "$scratch/stderr")"
    [ "$(cat "$results/comparison.csv")" = 'an earlier table' ] || fail "the read-only table was replaced"
    [ "$(stat -c %a "$results/comparison.csv")" = 444 ] || fail "the table's mode changed"
    [ -z "$(cd "$results" && find . ! -name . ! -name comparison.csv ! -name .advect_lab.lock)" ] ||
        fail "files were left: $(find "$results")"
    ;;
results-dir-unusable)
    # A results directory that cannot be written fails before the march: a
    # run of J = 10^7 over thousands of steps, which would march for
    # minutes, ends with status 1 well inside two seconds of CPU time.
    touch "$scratch/plain-file"
    for directory in "$scratch/plain-file" /proc; do
        (ulimit -t 2 && PATH=/nonexistent exec "$lab" compare --schemes upwind --points 10000000 --until 0.001 \
            --results-dir "$directory") >"$scratch/stdout" 2>"$scratch/stderr"
        expect_status $? 1
        grep -q -E "^advect_lab: cannot (make the directory|write in) $directory: " "$scratch/stderr" ||
            fail "stderr: $(cat "$scratch/stderr")"
    done
    # Another user's directory that this one may not write in is refused
    # for what it is, the directory named.
    if [ "$(id -u)" -eq 0 ] && setpriv=$(command -v setpriv); then
        mkdir "$scratch/roots" && chmod 755 "$scratch" "$scratch/roots"
        (cd "$scratch/roots" && PATH=/nonexistent exec "$setpriv" --reuid=65534 --regid=65534 --clear-groups -- \
            "$lab" compare "${quick[@]}") >"$scratch/stdout" 2>"$scratch/stderr"
        expect_status $? 1
        grep -q -x -F "advect_lab: cannot write in .: Permission denied" "$scratch/stderr" ||
            fail "another user's directory: $(cat "$scratch/stderr")"
    fi
    ;;
address-space-limit)
    # Under an address-space limit a large run either fits, or ends with
    # status 1 and the memory message, up front or when an allocation
    # fails; never by an uncaught exception. The earlier set stays.
    make_earlier_set
    refused=0
    for limit in 300000 700000 1400000; do
        (ulimit -v $limit && PATH=/nonexistent exec "$lab" compare --points 10000000 --until 0.0000001 --outputs 1 \
            --results-dir "$results") >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        [ $status -eq 0 ] && continue
        expect_status $status 1
        grep -q -E '^advect_lab: cannot (run: the run needs [0-9]+ MB of memory|obtain the memory for the run)' \
            "$scratch/stderr" || fail "under ulimit -v $limit: $(cat "$scratch/stderr")"
        expect_earlier_set
        refused=$((refused + 1))
    done
    [ $refused -gt 0 ] || fail "not even 300 MB of address space was too little"
    ;;
gnuplot-missing)
    # Without gnuplot the table and data are written, one line says how to
    # draw the figures, and the earlier set's figures go, so that none sits
    # beside new data.
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab compare "${quick[@]}" --results-dir "$results"
    expect_status $? 0
    expect_complete_png "$results/figures/ftcs.png"
    mkdir -p "$scratch/bin"
    PATH=$scratch/bin run_lab compare --schemes upwind --courant 0.5 --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 0
    [ ! -s "$scratch/stderr" ] || fail "stderr: $(cat "$scratch/stderr")"
    grep -q '^upwind,0.5,' "$results/comparison.csv" || fail "no new comparison.csv: $(head -3 "$results/comparison.csv")"
    [ -z "$(find "$results/figures" -type f)" ] || fail "earlier figures are still there: $(find "$results/figures" -type f)"
    grep -q "^no figures: gnuplot is not installed; .*gnuplot-nox.*'gnuplot -d figures.gp' in $results\$" "$scratch/stdout" ||
        fail "stdout: $(tail -1 "$scratch/stdout")"
    ;;
results-path)
    # --results-dir creates its missing parents; a path under a file fails.
    PATH=/nonexistent run_lab compare "${quick[@]}" --results-dir "$scratch/a/b/c/"
    expect_status $? 0
    [ -s "$scratch/a/b/c/comparison.csv" ] || fail "the missing parents were not made"
    grep -q '//' "$scratch/stdout" && fail "a printed path has a doubled slash: $(grep '//' "$scratch/stdout")"
    touch "$scratch/plain-file"
    run_lab compare "${quick[@]}" --results-dir "$scratch/plain-file/results"
    expect_status $? 1
    grep -q 'Not a directory' "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
    ;;
memory-refused)
    # A run whose levels cannot be had says so before it starts.
    (ulimit -v 400000 && exec "$lab" compare --schemes upwind --points 100000000 --until 0.00000001 --outputs 1 --results-dir "$results") \
        >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    grep -q '^advect_lab: cannot run: the run needs [0-9]* MB of memory' "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
    # The directory was claimed before the march; it holds its lock only.
    [ -z "$(find "$results" ! -type d ! -name .advect_lab.lock)" ] || fail "files were written: $(find "$results")"
    ;;
progress)
    # A long run shows its progress on a terminal, and nothing on a file.
    command -v script >/dev/null || { echo "script (util-linux) is not installed; skipped"; exit 77; }
    long=(compare --schemes upwind --points 4000 --until 250 --outputs 1)
    ADVECT_LAB_PROGRESS_AFTER=0 script -q -e -c "$(printf '%q ' "$lab" "${long[@]}" --results-dir "$results") >/dev/null" \
        "$scratch/terminal" >/dev/null
    expect_status $? 0
    grep -q -E 'advect_lab: +[0-9]+% done, .* point updates/s, .* left' "$scratch/terminal" ||
        fail "no progress line on the terminal: $(tr '\r' '\n' <"$scratch/terminal" | head -3)"
    PATH=/nonexistent run_lab "${long[@]}" --results-dir "$results"
    expect_status $? 0
    [ ! -s "$scratch/stderr" ] || fail "progress on a file: $(head -c 300 "$scratch/stderr")"
    ;;
large-grid)
    # A figure's data keeps about 4,000 points per curve for any J, with the
    # extremes of each bucket.
    PATH=/nonexistent run_lab compare --schemes upwind --points 200000 --until 0.00002 --outputs 1 --results-dir "$results"
    expect_status $? 0
    rows=$(awk '/^# t/ { b++ } !/^#/ && NF && b == 2' "$results/data/upwind_profiles.csv" | wc -l)
    [ "$rows" -gt 1000 ] && [ "$rows" -le 4100 ] || fail "$rows points kept of 200000"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
