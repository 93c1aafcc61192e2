# What the scripts that run the built advect_lab share. Sourced after
# setting scenario, lab and scratch: the scratch directory holds the last
# run's stdout and stderr.

fail() {
    echo "FAIL (advect_lab, $scenario): $*" >&2
    exit 1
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

# Running, and not just a zombie waiting for a parent that does not reap.
alive() {
    [ -r "/proc/$1/stat" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat"
}
