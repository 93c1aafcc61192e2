#!/usr/bin/env bash
# contract.sh PROGRAM SCENARIO
#
# Runs the built PROGRAM the way a user does, in a scratch directory of its
# own, and checks one part of what the user is promised: the result table's
# bytes, the console, the exit status, and what is left on disk when
# output.csv cannot be written. PROGRAM's own expectations (its console lines
# and its table) come from the file named after it beside this script. The
# table, console, memory and valgrind scenarios run for every program; those
# of the replacement of output.csv, whose writer every program shares, run
# for one.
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

# as_unprivileged COMMAND...: COMMAND as a user without root's right to write
# any file, or status 77 where no such user can be had here. The scratch
# directory becomes that user's.
as_unprivileged() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
    elif setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    elif runuser -u nobody -- true 2>/dev/null; then
        runuser -u nobody -- "$@"
    else
        echo "no unprivileged user can be had here; skipped"
        exit 77
    fi
}

# interrupt_write SIGNAL KIND [STRACE_OPTION...]: runs the program with
# SIGNAL sent at the fsync of its new file, while the file is open and
# written but not yet in place, and sets `status` to the shell's status of
# the run. KIND is what the new file was made as, by the open before the
# fsync: `unnamed` or `named`. The signals start at their default action, as
# a foreground run has them; the signal comes with the call itself, so that
# no watch has to catch the file open in time.
interrupt_write() {
    local signal=$1 kind=$2 new_file
    shift 2
    { (cd "$run_dir" && exec env --default-signal=INT,TERM,HUP ASAN_OPTIONS=detect_leaks=0 \
        strace -qq -o "$scratch/interrupted.trace" -e trace=fsync,openat -e "inject=fsync:signal=$signal" "$@" \
        "$program") >"$scratch/stdout" 2>"$scratch/stderr"; } 2>/dev/null
    status=$?
    new_file=$(awk '/^fsync\(/ { exit } /^openat\(/ { open = $0 } END { print open }' "$scratch/interrupted.trace")
    case $kind in
    unnamed) [[ $new_file == *O_TMPFILE* && $new_file != *'= -1 '* ]] ;;
    named) [[ $new_file =~ \"output\.csv\.new-[0-9]+- ]] ;;
    esac || fail "the file open at the signal was made by $new_file, expected it $kind"
}

# shellcheck source=/dev/null
source "$here/$name.sh"

case $scenario in
replaces-earlier-output)
    # A longer earlier table is replaced whole, the arguments are ignored and
    # the new file has the earlier file's permission bits, whatever the umask.
    yes 'an earlier, longer table' | head -c 200000 >"$run_dir/output.csv"
    chmod 0604 "$run_dir/output.csv"
    (cd "$run_dir" && umask 027 && exec "$program" --help -o other.csv extra) \
        >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    expect_file_text "$scratch/stdout" "$expected_console"
    expect_file_text "$scratch/stderr" ''
    check_table "$run_dir/output.csv"
    mode=$(stat -c %a "$run_dir/output.csv")
    [ "$mode" = 604 ] || fail "output.csv has mode $mode, expected the earlier file's 604"
    expect_only_entries 'output.csv '
    ;;
first-output)
    (cd "$run_dir" && umask 027 && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    check_table "$run_dir/output.csv"
    mode=$(stat -c %a "$run_dir/output.csv")
    [ "$mode" = 640 ] || fail "output.csv has mode $mode, expected 640 under umask 027"
    expect_only_entries 'output.csv '
    ;;
read-only-output)
    # The user's own output.csv, made read-only with chmod 444, in a
    # directory the user may write: refused as opening it would refuse it.
    cp "$program" "$scratch/$name"
    chmod 0755 "$scratch"
    printf '%s' "$earlier_table" >"$run_dir/output.csv"
    chmod 0444 "$run_dir/output.csv"
    [ "$(id -u)" -eq 0 ] && chown -R nobody "$run_dir"
    (cd "$run_dir" && as_unprivileged "$scratch/$name") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_one_failure_line 'cannot write output.csv: Permission denied'
    expect_file_text "$run_dir/output.csv" "$earlier_table"
    [ "$(stat -c %a "$run_dir/output.csv")" = 444 ] || fail "output.csv lost its mode 444"
    expect_only_entries 'output.csv '
    ;;
symlinked-output)
    # output.csv -> link -> ../tables/kept.csv, each relative to its own
    # directory: the new table replaces kept.csv, made beside it, and both
    # links stay.
    mkdir "$scratch/tables"
    printf '%s' "$earlier_table" >"$scratch/tables/kept.csv"
    chmod 0640 "$scratch/tables/kept.csv"
    ln -s ../tables/kept.csv "$run_dir/link"
    ln -s link "$run_dir/output.csv"
    (cd "$run_dir" && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    [ -L "$run_dir/output.csv" ] && [ -L "$run_dir/link" ] || fail "a link was replaced by a file"
    check_table "$scratch/tables/kept.csv"
    [ "$(stat -c %a "$scratch/tables/kept.csv")" = 640 ] || fail "the link's target lost its mode 640"
    expect_only_entries 'link output.csv '
    [ "$(ls -A "$scratch/tables")" = kept.csv ] || fail "beside the target: $(ls -A "$scratch/tables")"
    ;;
dangling-link)
    # A link to a table not yet made: the table is made where it leads.
    mkdir "$scratch/tables"
    ln -s "$scratch/tables/first.csv" "$run_dir/output.csv"
    (cd "$run_dir" && exec "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 0
    [ -L "$run_dir/output.csv" ] || fail "the link was replaced by a file"
    check_table "$scratch/tables/first.csv"
    expect_only_entries 'output.csv '
    [ "$(ls -A "$scratch/tables")" = first.csv ] || fail "beside the target: $(ls -A "$scratch/tables")"
    ;;
interrupted | interrupted-named | killed)
    # A signal while the new file is written ends the program by that signal
    # and leaves the earlier output.csv and nothing else. The new file has no
    # name at all where the file system allows it, so even SIGKILL leaves
    # nothing; interrupted-named makes the unnamed file fail as a file system
    # without it does, to show that the named one is removed.
    command -v strace >/dev/null || { echo "strace is not installed; skipped"; exit 77; }
    signals='INT TERM HUP'
    kind=unnamed
    inject=()
    if [ "$scenario" = killed ]; then
        signals=KILL
    elif [ "$scenario" = interrupted-named ]; then
        kind=named
        # The same run makes the same calls: the count of openat up to the
        # unnamed file's in a traced run is the one to refuse.
        (cd "$run_dir" && exec env ASAN_OPTIONS=detect_leaks=0 strace -qq -o "$scratch/trace" -e trace=fsync,openat \
            "$program") >/dev/null 2>&1
        opens=$(grep -n 'openat(' "$scratch/trace" | grep -m1 O_TMPFILE | cut -d: -f1)
        [ -n "$opens" ] || fail "no unnamed file was made: $(cat "$scratch/trace")"
        inject=(-e "inject=openat:error=EOPNOTSUPP:when=$(grep -c 'openat(' <(head -n "$opens" "$scratch/trace"))")
    fi
    for signal in $signals; do
        printf '%s' "$earlier_table" >"$run_dir/output.csv"
        interrupt_write "$signal" "$kind" "${inject[@]}"
        expect_status "$status" $((128 + $(kill -l "$signal")))
        expect_file_text "$run_dir/output.csv" "$earlier_table"
        expect_only_entries 'output.csv '
    done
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
    # mounted in a mount namespace of this test's own: root's, or for any
    # other user one inside a user namespace of its own.
    namespace=(unshare --mount)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount)
    if ! "${namespace[@]}" true 2>/dev/null; then
        echo "no mount namespace can be made here; skipped"
        exit 77
    fi
    "${namespace[@]}" bash "$0" "$program" disk-full-in-namespace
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
    (cd "$run_dir" && exec strace -f -qq -e trace=write,rename,linkat -o "$scratch/trace" "$program") >"$scratch/stdout" 2>"$scratch/stderr" ||
        fail "the traced run failed: $(cat "$scratch/stderr")"
    table_bytes=$(stat -c %s "$run_dir/output.csv")
    writes=$(grep -c '^[0-9]* *write(' "$scratch/trace")
    lines=$(printf '%s' "$expected_console" | grep -c '')
    [ "$writes" -eq $((lines + 1)) ] || fail "$writes writes for $lines console lines and one table: $(cut -c1-80 "$scratch/trace")"
    grep -q "= $table_bytes\$" "$scratch/trace" || fail "no single write of all $table_bytes bytes of the table"
    # A closing console line comes only once the new table is in place.
    if [ "$lines" -ge 2 ]; then
        # With no earlier output.csv the link itself puts the table in place.
        order=$(grep -o -E '^[0-9]* *(write\(1,|rename\(|linkat\()' "$scratch/trace" | sed 's/^[0-9]* *//' | tail -2 | tr -d '\n')
        [ "$order" = 'rename(write(1,' ] || [ "$order" = 'linkat(write(1,' ] ||
            fail "the closing console line is not written after output.csv is in place"
    fi
    check_table "$run_dir/output.csv"
    ;;
valgrind)
    (cd "$run_dir" && exec valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
        --errors-for-leak-kinds=all --track-origins=yes "$program") >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    # valgrind stops at an instruction it cannot decode (AVX-512 from
    # -march=native): that says nothing of the program, so the test is skipped.
    if [ $status -ne 0 ] && grep -q 'Illegal opcode' "$scratch/stderr"; then
        echo "valgrind cannot decode this build's instructions ($(grep -m1 'Illegal opcode' "$scratch/stderr" |
            sed 's/^==[0-9]*== *//')); skipped"
        exit 77
    fi
    expect_status $status 0
    expect_file_text "$scratch/stderr" ''
    check_table "$run_dir/output.csv"
    ;;
valgrind-illegal-opcode | valgrind-other-failure)
    # The valgrind scenario with a valgrind that fails as it does on an
    # instruction it cannot decode, or in some other way.
    mkdir "$scratch/bin"
    if [ "$scenario" = valgrind-illegal-opcode ]; then
        message='==1== Process terminating with default action of signal 4 (SIGILL)\n==1==  Illegal opcode at address 0x10912D\n'
        valgrind_status=132
        expected_status=77
    else
        message='==1== Invalid read of size 8\n'
        valgrind_status=99
        expected_status=1
    fi
    printf '#!/bin/sh\nprintf "%s" >&2\nexit %d\n' "$message" $valgrind_status >"$scratch/bin/valgrind"
    chmod +x "$scratch/bin/valgrind"
    PATH=$scratch/bin:$PATH bash "$0" "$program" valgrind >"$scratch/verdict" 2>&1
    expect_status $? $expected_status
    if [ $expected_status -eq 77 ]; then
        grep -q -x 'valgrind cannot decode .*(Illegal opcode at address 0x10912D); skipped' "$scratch/verdict" ||
            fail "the skip does not name its reason: $(cat "$scratch/verdict")"
    fi
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
