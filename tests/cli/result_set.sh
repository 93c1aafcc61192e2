#!/usr/bin/env bash
# result_set.sh SCENARIO DRIVER
#
# Commits a small result set with the built DRIVER the way the lab writes its
# results, in a scratch directory, with the machine's gnuplot or a fake one
# on PATH, and checks what a user finds afterwards: the new set whole, or the
# earlier set exactly as it was with nothing new left behind. A scenario this
# machine cannot set up exits 77.
set -u

scenario=$1
driver=$2

# The full disk is a small tmpfs mounted in a mount namespace of this
# script's own, over its scratch directory: root's, or for any other user one
# inside a user namespace of its own.
case $scenario in
disk-full-*)
    if [ -z "${RESULT_SET_IN_NAMESPACE:-}" ]; then
        namespace=(unshare --mount)
        [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount)
        "${namespace[@]}" true 2>/dev/null || { echo "SKIP: no mount namespace here" >&2; exit 77; }
        RESULT_SET_IN_NAMESPACE=1 exec "${namespace[@]}" bash "$0" "$@"
    fi
    ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -n "${RESULT_SET_IN_NAMESPACE:-}" ]; then
    mount -t tmpfs -o size=2m tmpfs "$scratch" || { echo "SKIP: cannot mount a tmpfs" >&2; exit 77; }
fi
results=$scratch/results
fakes=$scratch/fake-bin
mkdir -p "$fakes"

# alive; the rest of what it holds is redefined for the driver below.
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"

fail() {
    echo "FAIL (result set, $scenario): $*" >&2
    exit 1
}

# run_driver ARGUMENT...: the driver's status in $status, its output in files.
run_driver() {
    "$driver" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat "$scratch/stderr"))"
}

expect_stderr_has() {
    grep -qF -- "$1" "$scratch/stderr" || fail "stderr holds '$(cat "$scratch/stderr")', expected '$1' in it"
}

need_gnuplot() {
    gnuplot -e 'set terminal pngcairo' </dev/null >/dev/null 2>&1 || { echo "SKIP: no gnuplot with pngcairo" >&2; exit 77; }
}

# Every name, kind, link target and content under DIR.
snapshot() {
    (cd "$1" && find . -printf '%y %p %l\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# The set of an earlier run, drawn by the machine's gnuplot; its snapshot in
# $scratch/earlier.
earlier_set() {
    need_gnuplot
    run_driver "$results" --label earlier
    expect_status 0
    snapshot "$results" >"$scratch/earlier"
}

expect_earlier_set() {
    snapshot "$results" >"$scratch/now"
    cmp -s "$scratch/earlier" "$scratch/now" ||
        fail "the earlier set changed: $(diff "$scratch/earlier" "$scratch/now" | head -10)"
}

expect_no_staging() {
    local left
    left=$(find "$results" -maxdepth 1 -name '.advect_lab-new-*')
    [ -z "$left" ] || fail "staging left behind: $left"
}

# A complete PNG from its first bytes and its last twelve, an empty IEND chunk.
expect_png() {
    [ -f "$1" ] && [ ! -L "$1" ] || fail "$1 is not a regular file"
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$1 is not a PNG"
    [ "$(tail -c 12 "$1" | od -An -tx1 | tr -d ' \n')" = 0000000049454e44ae426082 ] || fail "$1 does not end with IEND"
}

# fake_gnuplot BODY: a gnuplot on PATH that runs the shell commands BODY.
fake_gnuplot() {
    printf '#!/bin/sh\n%s\n' "$1" >"$fakes/gnuplot"
    chmod +x "$fakes/gnuplot"
}

case $scenario in
figures)
    need_gnuplot
    run_driver "$results" --label first
    expect_status 0
    [ "$(cat "$scratch/stdout")" = "written $results/comparison.csv" ] || fail "stdout: $(cat "$scratch/stdout")"
    [ ! -s "$scratch/stderr" ] || fail "stderr: $(cat "$scratch/stderr")"
    expect_png "$results/figures/ftcs.png"
    expect_png "$results/figures/upwind.png"
    run_driver "$results" --label second
    expect_status 0
    [ "$(cat "$results/comparison.csv")" = "label,second" ] || fail "comparison.csv not replaced"
    expect_png "$results/figures/ftcs.png"
    expect_no_staging
    ;;
gnuplot-writes-nothing)
    earlier_set
    fake_gnuplot 'exit 0'
    PATH=$fakes:$PATH run_driver "$results"
    expect_status 1
    expect_stderr_has "gnuplot did not draw $results/figures/ftcs.png completely"
    expect_earlier_set
    expect_no_staging
    ;;
gnuplot-hangs)
    earlier_set
    fake_gnuplot "echo \$\$ >'$scratch/gnuplot.pid'; sleep 600 & echo \$! >'$scratch/sleep.pid'; wait"
    ADVECT_LAB_GNUPLOT_TIMEOUT=2 PATH=$fakes:$PATH run_driver "$results"
    expect_status 1
    expect_stderr_has "gnuplot did not finish within 2 s"
    for started in gnuplot sleep; do
        alive "$(cat "$scratch/$started.pid")" && fail "the $started that gnuplot ran still runs"
    done
    expect_earlier_set
    expect_no_staging
    ;;
truncated-figure)
    earlier_set
    fake_gnuplot "for figure in ftcs upwind; do head -c 1000 '$results/figures/'\$figure.png >figures/\$figure.png; done"
    PATH=$fakes:$PATH run_driver "$results"
    expect_status 1
    expect_stderr_has "gnuplot did not draw $results/figures/ftcs.png completely: it ends before its IEND chunk"
    expect_earlier_set
    expect_no_staging
    ;;
png-without-image-data)
    # A PNG of a signature, IHDR and IEND, each chunk with its right CRC,
    # but no IDAT: a walk over its chunks finds nothing wrong.
    earlier_set
    printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\10\0\0\0\0\072\176\233\125\0\0\0\0IEND\256\102\140\202' \
        >"$scratch/no-image-data.png"
    fake_gnuplot "for figure in ftcs upwind; do cp '$scratch/no-image-data.png' figures/\$figure.png; done"
    PATH=$fakes:$PATH run_driver "$results"
    expect_status 1
    expect_stderr_has "gnuplot did not draw $results/figures/ftcs.png completely: it is not a whole PNG"
    expect_earlier_set
    expect_no_staging
    ;;
gnuplot-missing)
    earlier_set
    mkdir "$scratch/empty-bin"
    PATH=$scratch/empty-bin run_driver "$results"
    expect_status 0
    [ "$(cat "$scratch/stdout")" = "without figures (gnuplot is not installed) $results/comparison.csv" ] ||
        fail "stdout: $(cat "$scratch/stdout")"
    [ "$(cat "$results/comparison.csv")" = "label,new" ] || fail "comparison.csv not replaced"
    for file in figures.gp data/ftcs.csv data/upwind.csv; do
        [ -s "$results/$file" ] || fail "no $file"
    done
    for figure in ftcs upwind; do
        [ ! -e "$results/figures/$figure.png" ] || fail "the earlier figures/$figure.png is still there"
    done
    expect_no_staging
    ;;
file-size-limit-writing)
    # The data files are longer than the limit; the figures would be too.
    earlier_set
    (ulimit -f 8 && exec "$driver" "$results" --data-points 2000) >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    expect_status 1
    expect_stderr_has "cannot write $results/data/ftcs.csv: File too large"
    expect_earlier_set
    expect_no_staging
    ;;
file-size-limit-drawing)
    # The data files fit under the limit, the figures do not.
    earlier_set
    (ulimit -f 8 && exec "$driver" "$results") >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    expect_status 1
    expect_stderr_has "gnuplot was killed by signal $(kill -l XFSZ 2>/dev/null || echo 25) (File size limit exceeded)"
    expect_earlier_set
    expect_no_staging
    ;;
disk-full-writing|disk-full-drawing)
    earlier_set
    # Room for the new set's small files (one page each) but not for a
    # whole figure, or no room at all.
    if [ "$scenario" = disk-full-drawing ]; then
        head -c $((40 * 1024)) /dev/zero >"$scratch/reserve"
    fi
    cat /dev/zero >"$scratch/filler" 2>/dev/null
    rm -f "$scratch/reserve"
    run_driver "$results"
    expect_status 1
    if [ "$scenario" = disk-full-writing ]; then
        expect_stderr_has "advect_lab: cannot write $results/"
        expect_stderr_has ": No space left on device"
    else
        expect_stderr_has "advect_lab: gnuplot did not draw $results/figures/"
        expect_stderr_has "the file system is full (ENOSPC"
    fi
    rm "$scratch/filler"
    expect_earlier_set
    expect_no_staging
    ;;
symlink-figure)
    earlier_set
    printf 'precious\n' >"$scratch/elsewhere.png"
    ln -sf "$scratch/elsewhere.png" "$results/figures/ftcs.png"
    run_driver "$results"
    expect_status 0
    expect_png "$results/figures/ftcs.png"
    [ "$(cat "$scratch/elsewhere.png")" = precious ] || fail "the link's target was written through"
    ;;
interrupted)
    earlier_set
    fake_gnuplot "echo \$\$ >'$scratch/gnuplot.pid'; exec sleep 600"
    # With job control the driver does not start with SIGINT ignored, as a
    # background job otherwise would.
    set -m
    ADVECT_LAB_GNUPLOT_TIMEOUT=600 PATH=$fakes:$PATH "$driver" "$results" >"$scratch/stdout" 2>"$scratch/stderr" &
    pid=$!
    set +m
    while_running "$pid" test -s "$scratch/gnuplot.pid" || fail "gnuplot never started"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect_status 130
    alive "$(cat "$scratch/gnuplot.pid")" && fail "gnuplot still runs"
    expect_earlier_set
    expect_no_staging
    ;;
gnuplot-rc)
    need_gnuplot
    mkdir -p "$scratch/home" "$scratch/home-with-rc"
    printf 'set xrange [5:6]\n' >"$scratch/home-with-rc/.gnuplot"
    HOME=$scratch/home run_driver "$scratch/plain"
    expect_status 0
    HOME=$scratch/home-with-rc run_driver "$scratch/with-rc"
    expect_status 0
    for figure in ftcs upwind; do
        cmp -s "$scratch/plain/figures/$figure.png" "$scratch/with-rc/figures/$figure.png" ||
            fail "~/.gnuplot changed figures/$figure.png"
    done
    # Without -d this gnuplot would have read it.
    (cd "$scratch/with-rc" && HOME=$scratch/home-with-rc gnuplot figures.gp >/dev/null 2>&1)
    if cmp -s "$scratch/plain/figures/ftcs.png" "$scratch/with-rc/figures/ftcs.png"; then
        echo "SKIP: this gnuplot does not read ~/.gnuplot" >&2
        exit 77
    fi
    ;;
missing-parents)
    need_gnuplot
    run_driver "$scratch/a/b/c/"
    expect_status 0
    [ "$(cat "$scratch/stdout")" = "written $scratch/a/b/c/comparison.csv" ] || fail "stdout: $(cat "$scratch/stdout")"
    expect_png "$scratch/a/b/c/figures/ftcs.png"
    ;;
under-a-file)
    : >"$scratch/plain"
    run_driver "$scratch/plain/results"
    expect_status 1
    [ "$(cat "$scratch/stderr")" = "advect_lab: cannot make the directory $scratch/plain/results: Not a directory" ] ||
        fail "stderr: $(cat "$scratch/stderr")"
    [ -f "$scratch/plain" ] && [ ! -s "$scratch/plain" ] || fail "the plain file changed"
    ;;
name-is-directory)
    # The third file in the set: the two renamed before it are put back.
    earlier_set
    rm "$results/data/upwind.csv"
    mkdir "$results/data/upwind.csv"
    snapshot "$results" >"$scratch/earlier"
    run_driver "$results"
    expect_status 1
    [ "$(cat "$scratch/stderr")" = "advect_lab: cannot write $results/data/upwind.csv: Is a directory" ] ||
        fail "stderr: $(cat "$scratch/stderr")"
    expect_earlier_set
    expect_no_staging
    ;;
killed-commit)
    # The commit killed at each of its renames and removals in turn, the
    # journal's own first; the next run to claim the directory leaves
    # exactly the earlier set or the new one, with no staging directory.
    # The earlier set has a file the new one takes away.
    need_gnuplot
    command -v strace >/dev/null || { echo "SKIP: strace is not installed" >&2; exit 77; }
    # LeakSanitizer cannot run under ptrace, and every commit here is traced.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    earlier_options=(--label earlier --extra extra.txt --extra data/extra.csv)
    run_driver "$scratch/earlier-set" "${earlier_options[@]}"
    expect_status 0
    snapshot "$scratch/earlier-set" | grep -v '\.advect_lab\.lock' >"$scratch/earlier"
    cp -a "$scratch/earlier-set" "$scratch/new-set"
    # The same commit traced, for its count of renames and removals.
    strace -qq -o "$scratch/trace" -e trace=renameat,renameat2,unlinkat "$driver" "$scratch/new-set" \
        >/dev/null 2>&1 || fail "the traced commit failed"
    snapshot "$scratch/new-set" | grep -v '\.advect_lab\.lock' >"$scratch/new"
    # strace counts the calls of each system call apart.
    for call in renameat unlinkat; do
        calls=$(grep -c "^$call(" "$scratch/trace")
        [ "$calls" -ge 1 ] || fail "no $call in a commit: $(cat "$scratch/trace")"
        for ((k = 1; k <= calls; k++)); do
            point="the $call ($(grep "^$call(" "$scratch/trace" | sed -n "${k}p" | sed 's/new-[A-Za-z0-9]*/new-*/' | cut -c1-70))"
            rm -rf "$results"
            cp -a "$scratch/earlier-set" "$results"
            # The shell's note of the kill goes nowhere.
            {
                strace -qq -o /dev/null -e trace=$call -e inject=$call:signal=KILL:when=$k "$driver" "$results" \
                    >/dev/null 2>&1
                status=$?
            } 2>/dev/null
            [ $status -eq 137 ] || fail "killed at $point: exit status $status, expected 137"
            run_driver "$results" --claim-only yes
            expect_status 0
            snapshot "$results" | grep -v '\.advect_lab\.lock' >"$scratch/now"
            cmp -s "$scratch/now" "$scratch/earlier" || cmp -s "$scratch/now" "$scratch/new" ||
                fail "killed at $point, the next run left neither set: $(diff "$scratch/new" "$scratch/now" | head -6)"
            expect_no_staging
        done
    done
    ;;
broken-pipe)
    need_gnuplot
    "$driver" "$results" --lines 100000 2>"$scratch/stderr" | head -1 >"$scratch/stdout"
    status=${PIPESTATUS[0]}
    expect_status 1
    [ "$(cat "$scratch/stdout")" = "line 0 of the console table" ] || fail "stdout: $(cat "$scratch/stdout")"
    [ "$(cat "$scratch/stderr")" = "advect_lab: cannot write to standard output: Broken pipe" ] ||
        fail "stderr: $(cat "$scratch/stderr")"
    [ "$(cat "$results/comparison.csv")" = "label,new" ] || fail "comparison.csv not written"
    expect_png "$results/figures/ftcs.png"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
