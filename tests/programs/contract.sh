#!/usr/bin/env bash
# contract.sh PROGRAM SCENARIO
#
# Runs the built PROGRAM the way a user does, in a scratch directory of its
# own, and checks one part of what the user is promised: the result table's
# bytes, the console, the exit status, and what is left on disk when
# output.csv cannot be written. PROGRAM's own expectations (its console lines
# and its table) come from the file named after it beside this script.
set -u

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scenario=$2
name=$(basename "$program")
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'cd /; umount "$run_dir" 2>/dev/null; rm -rf "$scratch"' EXIT
run_dir=$scratch/run
mkdir "$run_dir"

fail() {
    echo "FAIL ($name, $scenario): $*" >&2
    exit 1
}

# expect_line FILE N TEXT: line N of FILE is TEXT followed by CR LF.
expect_line() {
    local actual
    actual=$(sed -n "${2}p" "$1")
    [ "$actual" = "$3"$'\r' ] || fail "line $2 is '$actual', expected '$3' and CR LF"
}

expect_digest() {
    local actual
    actual=$(sha256sum "$1" | cut -d' ' -f1)
    [ "$actual" = "$2" ] || fail "$1 has SHA-256 $actual, expected $2"
}

expect_status() {
    [ "$1" -eq "$2" ] || fail "exit status $1, expected $2 (stderr: $(cat "$scratch/stderr" 2>/dev/null))"
}

expect_file_text() {
    cmp -s "$1" <(printf '%s' "$2") || fail "$1 holds '$(head -c 300 "$1")', expected '$2'"
}

# Every line on standard error is `name: WHAT: REASON`, and there is one.
expect_one_failure_line() {
    expect_file_text "$scratch/stderr" "$name: $1"$'\n'
}

expect_only_entries() {
    local actual
    actual=$(cd "$run_dir" && ls -A | tr '\n' ' ')
    [ "$actual" = "$1" ] || fail "the run directory holds '$actual', expected '$1'"
}

# expect_line_ends FILE N: N lines, every one ended by CR LF and no bare LF.
expect_line_ends() {
    [ "$(grep -c $'\r$' "$1")" -eq "$2" ] || fail "expected $2 lines ending in CR LF"
    [ "$(tr -d -c '\n' <"$1" | wc -c)" -eq "$2" ] || fail "expected $2 line feeds"
}

# value_cells_matching FILE REGEX: `point:column ` for each value cell of the
# table's rows that matches REGEX, point 0 being the row on line 3 and column 0
# the first time.
value_cells_matching() {
    awk -F, -v pattern="$2" '{ sub(/\r$/, "") }
        NR > 2 { for (i = 2; i <= 6; i++) if ($i ~ pattern) printf "%d:%d ", NR - 3, i - 2 }' "$1"
}

# expect_plain_rows FILE POINTS_PER_UNIT: the file ends in CR LF, and every
# row after the two header lines is its position j / POINTS_PER_UNIT, five
# values and the empty field after the last comma.
expect_plain_rows() {
    [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file does not end in CR LF"
    awk -F, -v per_unit="$2" '{ sub(/\r$/, "") }
        NR > 2 && (NF != 7 || $7 != "" || $1 != sprintf("%.6f", (NR - 3) / per_unit)) { exit 1 }' "$1" ||
        fail "a row is not its position, five values and an empty last field"
}

earlier_table=$'an earlier output.csv\r\n'

# shellcheck source=/dev/null
source "$here/$name.sh"

case $scenario in
replaces-earlier-output)
    # A longer earlier table is replaced whole, the arguments are ignored and
    # the new file's mode is what plain creation under the umask gives.
    yes 'an earlier, longer table' | head -c 200000 >"$run_dir/output.csv"
    chmod 0600 "$run_dir/output.csv"
    (cd "$run_dir" && umask 027 && exec "$program" --help -o other.csv extra) \
        >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    expect_file_text "$scratch/stdout" "$expected_console"
    expect_file_text "$scratch/stderr" ''
    check_table "$run_dir/output.csv"
    mode=$(stat -c %a "$run_dir/output.csv")
    [ "$mode" = 640 ] || fail "output.csv has mode $mode, expected 640 under umask 027"
    expect_only_entries 'output.csv '
    ;;
output-is-directory)
    mkdir "$run_dir/output.csv"
    touch "$run_dir/output.csv/kept"
    (cd "$run_dir" && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_one_failure_line 'cannot write output.csv: Is a directory'
    [ -f "$run_dir/output.csv/kept" ] || fail "the directory output.csv lost its contents"
    expect_only_entries 'output.csv '
    ;;
directory-removed)
    (cd "$run_dir" && rmdir "$run_dir" && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_one_failure_line 'cannot write output.csv: No such file or directory'
    ;;
file-size-limit)
    # 4 KiB is less than any table. The write fails with EFBIG whether or not
    # SIGXFSZ was ignored when the program started.
    for signal_disposition in ignored default; do
        printf '%s' "$earlier_table" >"$run_dir/output.csv"
        (
            cd "$run_dir" && ulimit -f 4
            [ $signal_disposition = ignored ] && trap '' XFSZ
            exec "$program"
        ) >"$scratch/stdout" 2>"$scratch/stderr"
        expect_status $? 1
        expect_one_failure_line 'cannot write output.csv: File too large'
        expect_file_text "$run_dir/output.csv" "$earlier_table"
        expect_only_entries 'output.csv '
    done
    ;;
disk-full)
    # A file system with room for the earlier table and not for the new one,
    # mounted in a mount namespace of this test's own; that takes root.
    if ! unshare --mount true 2>/dev/null; then
        echo "no mount namespace can be made here; skipped"
        exit 77
    fi
    unshare --mount bash "$0" "$program" disk-full-in-namespace
    exit $?
    ;;
disk-full-in-namespace)
    mount -t tmpfs -o size=4k tmpfs "$run_dir" || exit 77
    printf '%s' "$earlier_table" >"$run_dir/output.csv"
    (cd "$run_dir" && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_one_failure_line 'cannot write output.csv: No space left on device'
    expect_file_text "$run_dir/output.csv" "$earlier_table"
    expect_only_entries 'output.csv '
    ;;
memory-limit)
    # Lowers the address-space limit until the program no longer succeeds.
    # Before the dynamic loader itself gives up (status 127) the grid's block
    # must be refused at least once, and every refused run must fail cleanly.
    grid_refused=no
    for ((limit = 65536; limit > 0; limit -= 128)); do
        printf '%s' "$earlier_table" >"$run_dir/output.csv"
        (cd "$run_dir" && ulimit -v $limit && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        [ $status -eq 127 ] && break
        [ $status -eq 0 ] && continue
        expect_status $status 1
        grep -q "^$name: cannot obtain the solution grid: " "$scratch/stderr" && grid_refused=yes
        [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "at $limit KiB: $(cat "$scratch/stderr")"
        expect_file_text "$run_dir/output.csv" "$earlier_table"
        expect_only_entries 'output.csv '
    done
    [ $grid_refused = yes ] || fail "no address-space limit made the grid's block unobtainable"
    ;;
stdout-full | stdout-closed)
    # Console lines that cannot be written cost the exit status, not the table.
    if [ "$scenario" = stdout-full ]; then
        (cd "$run_dir" && exec "$program" >/dev/full) 2>"$scratch/stderr"
        status=$?
        reason='No space left on device'
    else
        (cd "$run_dir" && exec "$program" >&-) 2>"$scratch/stderr"
        status=$?
        reason='Bad file descriptor'
    fi
    if [ -z "$expected_console" ]; then
        expect_status $status 0
        expect_file_text "$scratch/stderr" ''
    else
        expect_status $status 1
        grep -v -x -F "$name: cannot write to standard output: $reason" "$scratch/stderr" &&
            fail "standard error holds more than console failures"
        [ -s "$scratch/stderr" ] || fail "nothing reported on standard error"
    fi
    check_table "$run_dir/output.csv"
    ;;
one-write)
    # The table reaches its file in one write(2), not a call per cell or line.
    command -v strace >/dev/null || { echo "strace is not installed; skipped"; exit 77; }
    (cd "$run_dir" && exec strace -f -qq -e trace=write,rename -o "$scratch/trace" "$program") >"$scratch/stdout" 2>"$scratch/stderr" ||
        fail "the traced run failed: $(cat "$scratch/stderr")"
    table_bytes=$(stat -c %s "$run_dir/output.csv")
    writes=$(grep -c '^[0-9]* *write(' "$scratch/trace")
    lines=$(printf '%s' "$expected_console" | grep -c '')
    [ "$writes" -eq $((lines + 1)) ] || fail "$writes writes for $lines console lines and one table: $(cut -c1-80 "$scratch/trace")"
    grep -q "= $table_bytes\$" "$scratch/trace" || fail "no single write of all $table_bytes bytes of the table"
    # A closing console line comes only once the new table is in place.
    if [ "$lines" -ge 2 ]; then
        order=$(grep -o -E '^[0-9]* *(write\(1,|rename\()' "$scratch/trace" | sed 's/^[0-9]* *//' | tail -2 | tr -d '\n')
        [ "$order" = 'rename(write(1,' ] || fail "the closing console line is not written after output.csv is in place"
    fi
    check_table "$run_dir/output.csv"
    ;;
valgrind)
    (cd "$run_dir" && exec valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
        --errors-for-leak-kinds=all --track-origins=yes "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    expect_file_text "$scratch/stderr" ''
    check_table "$run_dir/output.csv"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
