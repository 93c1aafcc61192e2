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
    python3 - "$1" <<'PY' || fail "$1 is not a complete PNG"
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, kinds = 8, []
while at < len(data):
    length, = struct.unpack('>I', data[at:at + 4])
    kinds.append(data[at + 4:at + 8])
    at += 12 + length
assert kinds[0] == b'IHDR' and kinds[-1] == b'IEND' and at == len(data)
PY
}
