#!/usr/bin/env bash
# compare.sh SCENARIO COMPARE_SCHEMES PROGRAM...
#
# Runs the built compare_schemes the way the README's run command does, in a
# scratch directory, and checks one part of what it promises. For the
# agreement with the programs, the built PROGRAMs write their own output.csv
# beside it.
set -u

scenario=$1
compare=$2
shift 2
programs=("$@")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
results=$scratch/results

fail() {
    echo "FAIL (compare_schemes, $scenario): $*" >&2
    exit 1
}

run_compare() {
    "$compare" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
}

expect_status() {
    [ "$1" -eq "$2" ] || fail "exit status $1, expected $2 (stderr: $(cat "$scratch/stderr"))"
}

expect_stderr() {
    if [ -z "$1" ]; then
        [ ! -s "$scratch/stderr" ] || fail "stderr holds '$(cat "$scratch/stderr")', expected nothing"
        return
    fi
    cmp -s "$scratch/stderr" <(printf '%s\n' "$1") || fail "stderr holds '$(cat "$scratch/stderr")', expected '$1'"
}

# png_size FILE: `WIDTHxHEIGHT` from the PNG header, or nothing if FILE is no PNG.
png_size() {
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return
    local ihdr
    ihdr=$(head -c 24 "$1" | tail -c 8 | od -An -tu1 | tr -s ' ' | sed 's/^ //')
    set -- $ihdr
    echo "$(($1 << 24 | $2 << 16 | $3 << 8 | $4))x$(($5 << 24 | $6 << 16 | $7 << 8 | $8))"
}

case $scenario in
agrees-with-programs)
    # At every printed time each scheme's values, printed with "%f", are the
    # cells of its program's output.csv.
    for program in "${programs[@]}"; do
        name=$(basename "$program")
        mkdir -p "$results/$name"
        (cd "$results/$name" && exec "$program") >/dev/null || fail "$name failed"
    done
    run_compare --results-dir "$results"
    expect_status $? 0
    for program in "${programs[@]}"; do
        name=$(basename "$program")
        table=$results/$name/output.csv
        data=$results/data/${name}_profiles.csv
        [ -f "$data" ] || fail "no $data"
        from_table=$(awk -F, '{ sub(/\r$/, ""); gsub(/ /, "") } NR > 2 && NF > 1 { print $2, $3, $4, $5, $6 }' "$table")
        from_data=$(awk -F, '!/^#/ { printf "%f %f %f %f %f\n", $2, $3, $4, $5, $6 }' "$data")
        [ -n "$from_table" ] && [ "$from_table" = "$from_data" ] ||
            fail "$name: the comparison's values differ from output.csv: $(diff <(echo "$from_table") <(echo "$from_data") | head -5)"
    done
    ;;
table)
    # The console table and comparison.csv carry the same figures; upwind at
    # c = 1 shows no error at all, and FTCS's largest error keeps growing.
    run_compare --results-dir "$results"
    expect_status $? 0
    csv=$results/comparison.csv
    [ "$(head -1 "$csv")" = 'program,scheme,courant_number,time,largest_error,l1_error,l2_error,smallest_value,largest_value,mass,exact_mass,total_variation' ] ||
        fail "comparison.csv header: $(head -1 "$csv")"
    [ "$(wc -l <"$csv")" -eq 21 ] || fail "comparison.csv has $(wc -l <"$csv") lines, expected 21"
    grep -q $'\r' "$csv" && fail "comparison.csv has CR line ends"
    from_csv=$(awk -F, 'NR > 1 { printf "%s %s %.1f", $1, $2, $4; for (i = 5; i <= 12; i++) printf " %f", $i; print "" }' "$csv")
    from_console=$(awk 'NF == 12 && $1 != "program" { $3 = ""; print }' "$scratch/stdout" | tr -s ' ')
    [ "$(echo "$from_console" | wc -l)" -eq 20 ] || fail "the console shows $(echo "$from_console" | wc -l) rows of figures, expected 20"
    [ "$(echo "$from_csv" | tr -s ' ')" = "$from_console" ] ||
        fail "console and comparison.csv differ: $(diff <(echo "$from_csv" | tr -s ' ') <(echo "$from_console") | head -5)"
    upwind=$(awk -F, '$1 == "advect_donor" { print $5, $6, $7, $10 - $11 }' "$csv" | sort -u)
    [ "$upwind" = '0 0 0 0' ] || fail "upwind errors and mass defect: $upwind"
    growth=$(awk -F, '$1 == "advect_centred" { if (NR > 2 && $5 + 0 <= last) bad++; last = $5 + 0 } END { print bad + 0 }' "$csv")
    [ "$growth" -eq 0 ] || fail "FTCS's largest error does not grow at every printed time"
    ;;
figures)
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_compare --results-dir "$results"
    expect_status $? 0
    grep -q -x -F "drew the figures in $results/figures/" "$scratch/stdout" || fail "stdout: $(tail -2 "$scratch/stdout")"
    for figure in advect_centred advect_midpoint advect_donor advect_rhombus largest_error; do
        size=$(png_size "$results/figures/$figure.png")
        [ "$size" = 960x600 ] || fail "figures/$figure.png is '$size', expected a 960x600 PNG"
    done
    size=$(png_size "$results/figures/t0.8.png")
    [ "$size" = 1600x500 ] || fail "figures/t0.8.png is '$size', expected a 1600x500 PNG"
    # A drawn figure is far larger than an empty frame with axes.
    for figure in "$results"/figures/*.png; do
        [ "$(stat -c %s "$figure")" -gt 20000 ] || fail "$figure holds too little to be drawn"
    done
    ;;
gnuplot-missing)
    # Without gnuplot the table and the CSV are still written, and one line
    # says how to get the figures.
    PATH=/nonexistent run_compare --results-dir "$results"
    expect_status $? 0
    expect_stderr ''
    [ -s "$results/comparison.csv" ] || fail "no comparison.csv"
    [ -s "$results/figures.gp" ] || fail "no figures.gp"
    [ "$(grep -c 'gnuplot' "$scratch/stdout")" -eq 1 ] || fail "stdout: $(tail -2 "$scratch/stdout")"
    grep -q "^no figures: gnuplot is not installed; .*gnuplot-nox.*'gnuplot figures.gp' in $results\$" "$scratch/stdout" ||
        fail "stdout: $(tail -1 "$scratch/stdout")"
    [ -z "$(ls -A "$results/figures")" ] || fail "figures were left without gnuplot"
    ;;
stdout-closed)
    # A console that cannot be written costs the exit status, not the files.
    "$compare" --results-dir "$results" >&- 2>"$scratch/stderr"
    expect_status $? 1
    grep -v -x -F 'compare_schemes: cannot write to standard output: Bad file descriptor' "$scratch/stderr" &&
        fail "standard error holds more than console failures"
    [ -s "$scratch/stderr" ] || fail "nothing reported on standard error"
    [ -s "$results/comparison.csv" ] || fail "no comparison.csv"
    [ -s "$results/data/advect_rhombus_profiles.csv" ] || fail "no data files"
    ;;
help)
    run_compare --help
    expect_status $? 0
    expect_stderr ''
    head -1 "$scratch/stdout" | grep -q -x 'usage: compare_schemes \[--results-dir DIR\]' || fail "usage: $(head -1 "$scratch/stdout")"
    for text in comparison.csv figures/t0.8.png figures/largest_error.png gnuplot-nox; do
        grep -q -F "$text" "$scratch/stdout" || fail "--help does not mention $text"
    done
    [ ! -e comparison.csv ] || fail "--help wrote files"
    ;;
unknown-option)
    (cd "$scratch" && exec "$compare" --frobnicate) >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_stderr "compare_schemes: unknown argument '--frobnicate'; try --help"
    [ "$(ls -A "$scratch" | tr '\n' ' ')" = 'stderr stdout ' ] || fail "files were written"
    (cd "$scratch" && exec "$compare" --results-dir) >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_stderr "compare_schemes: --results-dir needs a directory; try --help"
    ;;
unwritable-results)
    # A results path that cannot be a directory, and a comparison.csv that
    # is one, each give one line and status 1.
    touch "$scratch/plain-file"
    run_compare --results-dir "$scratch/plain-file/results"
    expect_status $? 1
    expect_stderr "compare_schemes: cannot make the directory $scratch/plain-file/results: Not a directory"
    run_compare --results-dir "$scratch/plain-file"
    expect_status $? 1
    expect_stderr "compare_schemes: cannot make the directory $scratch/plain-file: Not a directory"
    mkdir -p "$results/comparison.csv"
    run_compare --results-dir "$results"
    expect_status $? 1
    expect_stderr "compare_schemes: cannot write $results/comparison.csv: Is a directory"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
