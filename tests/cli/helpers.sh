# What the scripts that run the built advect_lab share. Sourced after
# setting scenario, lab and scratch: the scratch directory holds the last
# run's stdout and stderr.

fail() {
    echo "FAIL (advect_lab, $scenario): $*" >&2
    exit 1
}

# while_running PID COMMAND...: COMMAND again and again until it succeeds,
# for as long as the process PID runs (a busy machine may take any time to
# get there), and once more after it has ended; true when COMMAND succeeded.
while_running() {
    local watched=$1
    shift
    until "$@"; do
        alive "$watched" || { "$@"; return; }
        sleep 0.025
    done
}

# Whether a path matching the glob PATTERN exists.
exists() {
    compgen -G "$1" >/dev/null
}

# The pid in DIR's lock, once the process PID (the run, or the tracer it
# runs under) has written it there.
lock_holder() {
    local directory=$1 holder=''
    holder_written() {
        holder=$(tr -d ' \n' 2>/dev/null <"$directory/.advect_lab.lock")
        [ -n "$holder" ]
    }
    while_running "$2" holder_written && echo "$holder"
}

run_lab() {
    "$lab" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
}

expect_status() {
    [ "$1" -eq "$2" ] || fail "exit status $1, expected $2 (stderr: $(head -c 2000 "$scratch/stderr"))"
}

expect_stderr() {
    cmp -s "$scratch/stderr" <(printf '%s\n' "$1") || fail "stderr holds '$(cat "$scratch/stderr")', expected '$1'"
}

# A complete PNG: the signature, then chunks by their lengths through IEND.
expect_complete_png() {
    [ "$(python3 "$(dirname "${BASH_SOURCE[0]}")/figure_kind.py" "$1")" = png ] || fail "$1 is not a complete PNG"
}

# awk over a CSV with its columns found by the header's names, $col["mass"],
# so that a column added or moved leaves the checks right. The header is
# read first and meets no rule of the program. Options before the program
# (-v) go to awk: csv_awk [-v NAME=VALUE]... PROGRAM FILE
# A name the header lacks fails the test: awk would read $col["gone"] as $0,
# the whole line, and a renamed column would pass unseen. Fields are split
# at every comma, so a quoted field that holds one (stability.csv's verdict
# of a limited scheme) shifts the columns after it; read those with a CSV
# parser.
csv_awk() {
    local program=${*: -2:1} file=${*: -1} header name
    header=$(head -1 "$file" | tr -d '\r')
    for name in $(grep -o 'col\["[^"]*"\]' <<<"$program" | sed 's/^col\["//; s/"\]$//' | sort -u); do
        [[ ",$header," == *",$name,"* ]] || fail "$(basename "$file") has no column $name: $header"
    done
    awk -F, "${@:1:$#-2}" "NR == 1 { sub(/\\r\$/, \"\"); for (i = 1; i <= NF; i++) col[\$i] = i; next } $program" "$file"
}

# The catalogue's schemes, in its order, as --help offers them: the list a
# run over every scheme must show, whatever its output holds.
catalogue_schemes() {
    "$lab" compare --help | sed -n 's/^ *--schemes LIST .*from: \(.*\) (default: all)$/\1/p' | sed 's/, / /g'
}

# Running, and not just a zombie waiting for a parent that does not reap.
alive() {
    [ -r "/proc/$1/stat" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat"
}

# unprivileged DIR: sets as_user to what runs a command as a user without
# root's right to write any file (nobody, where this script is root; the
# user as is otherwise) and gives DIR to that user; exits 77 where root has
# no setpriv to become nobody.
unprivileged() {
    if [ "$(id -u)" -eq 0 ]; then
        local setpriv
        setpriv=$(command -v setpriv) || { echo "no setpriv to run as another user; skipped"; exit 77; }
        as_user=("$setpriv" --reuid=65534 --regid=65534 --clear-groups --)
        chmod 755 "$scratch"
        chown -R 65534:65534 "$1"
    else
        as_user=()
    fi
}
