#!/usr/bin/env bash
# results_directory.sh SCENARIO ADVECT_LAB
#
# advect_lab's results directory as a user meets it at its edges: a run
# into a directory inside another run's set, and a run whose process has
# limits (a file size, closed standard streams, few open files) or whose
# directories are found unusable. Each time the earlier set is exactly as it
# was, or the new one whole, and no staging directory is left. A scenario
# this machine cannot set up exits 77.
set -u

scenario=$1
lab=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
results=$scratch/results
cd "$scratch" || exit 1

# fail, run_lab, expect_status, expect_complete_png, unprivileged
source "$here/helpers.sh"

quick=(compare --schemes upwind,ftcs --points 40 --until 0.2)

# Every name under DIR, with its kind and every file's content, but the
# lock, which any run takes.
snapshot() {
    (cd "$1" && find . ! -name .advect_lab.lock -printf '%y %p\n' | LC_ALL=C sort &&
        find . -type f ! -name .advect_lab.lock -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

expect_unchanged() {
    snapshot "$1" >"$scratch/now"
    cmp -s "$2" "$scratch/now" || fail "$1 changed: $(diff "$2" "$scratch/now" | head -8)"
}

expect_no_staging() {
    local left
    left=$(find "$1" -name '.advect_lab-new-*' | head -3)
    [ -z "$left" ] || fail "a staging directory was left: $left"
}

expect_stderr_has() {
    grep -q -F -- "$1" "$scratch/stderr" || fail "stderr holds '$(head -c 2000 "$scratch/stderr")', expected '$1' in it"
}

# start_long_run DIR: a compare into DIR that runs until end_long_run
# interrupts it, once it holds DIR's lock; its pid in $long.
start_long_run() {
    set -m
    PATH=/nonexistent "$lab" compare --schemes upwind --points 20000 --until 1000 --results-dir "$1" \
        >"$scratch/long.stdout" 2>"$scratch/long.stderr" &
    long=$!
    set +m
    lock_holder "$1" "$long" >/dev/null || fail "the run into $1 never took its lock"
}

end_long_run() {
    kill -INT "$long"
    wait "$long"
    expect_status $? 130
}

# An earlier set of the quick comparison, without gnuplot, and its snapshot.
earlier_set() {
    PATH=/nonexistent run_lab "${quick[@]}" --results-dir "$results"
    expect_status $? 0
    snapshot "$results" >"$scratch/earlier"
}

case $scenario in
nested-at-once)
    # A report into D, and while it runs a compare into D/compare: the
    # compare is refused at once, naming the report's pid, and the report's
    # set is whole, with no manifest of another set in its section.
    PATH=/nonexistent "$lab" report --results-dir "$results" >"$scratch/report.stdout" 2>"$scratch/report.stderr" &
    report=$!
    holder=$(lock_holder "$results" "$report") || fail "the report never took its lock"
    PATH=/nonexistent run_lab compare --schemes upwind --results-dir "$results/compare"
    expect_status $? 1
    expect_stderr_has "cannot write in $results/compare: another advect_lab run (pid $holder) is writing its results in $results"
    [ ! -s "$scratch/stdout" ] || fail "the refused compare printed results"
    wait "$report"
    expect_status $? 0
    [ ! -e "$results/compare/.advect_lab-manifest" ] || fail "the section holds another set's manifest"
    grep -q -x 'compare/comparison.csv' "$results/.advect_lab-manifest" || fail "the report's set lacks its compare section"
    ;;
nested-siblings)
    # Inside a directory that holds a set, runs into two directories of
    # their own go on at once; a run into that directory itself waits for
    # neither: it is refused while they run.
    PATH=/nonexistent run_lab compare --schemes upwind --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 0
    start_long_run "$results/a"
    PATH=/nonexistent run_lab compare --schemes upwind --points 40 --until 0.2 --results-dir "$results/b"
    expect_status $? 0
    PATH=/nonexistent run_lab compare --schemes upwind --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 1
    expect_stderr_has "cannot write in $results: another advect_lab run is writing its results there, or in a directory inside it"
    end_long_run
    ;;
nested-fresh)
    # A run into D/a where neither D nor D/a was there: D is a directory of
    # that run's making, and a report or a compare into D is refused while
    # it runs, as they are where D holds a set.
    start_long_run "$results/a"
    for command in report "${quick[*]}"; do
        PATH=/nonexistent run_lab $command --results-dir "$results"
        expect_status $? 1
        expect_stderr_has "cannot write in $results: another advect_lab run is writing its results there, or in a directory inside it"
    done
    end_long_run
    PATH=/nonexistent run_lab compare --schemes upwind --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 0
    ;;
manifest-without-header)
    # A manifest whose first line is not the lab's header, one a user wrote
    # by hand, lists nothing: a run takes away none of the files it names,
    # its first line included.
    earlier_set
    printf 'my notes\n' >"$results/notes.txt"
    printf 'notes.txt\ncomparison.csv\n' >"$results/.advect_lab-manifest"
    PATH=/nonexistent run_lab "${quick[@]}" --results-dir "$results"
    expect_status $? 0
    [ "$(cat "$results/notes.txt" 2>/dev/null)" = 'my notes' ] || fail "notes.txt, the first line of a manifest without its header, was taken away"
    ;;
nested-after)
    # A compare into the section of a report made earlier is refused,
    # saying which report it belongs to, and the report stays as it was.
    PATH=/nonexistent run_lab report --results-dir "$results"
    expect_status $? 0
    snapshot "$results" >"$scratch/report"
    PATH=/nonexistent run_lab compare --schemes upwind --results-dir "$results/compare"
    expect_status $? 1
    expect_stderr_has "cannot write in $results/compare: it is the compare section of the report in $results"
    expect_unchanged "$results" "$scratch/report"
    # Deeper inside it too, and by a relative path.
    (cd "$results" && PATH=/nonexistent exec "$lab" compare --schemes upwind --results-dir compare/figures) \
        >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_stderr_has "cannot write in compare/figures: it is the compare section of the report in ."
    expect_unchanged "$results" "$scratch/report"
    ;;
report-over-set)
    # A report into D whose compare/ holds a run's own set is refused before
    # its first section, and that set stays as it was.
    PATH=/nonexistent run_lab compare --schemes upwind --points 40 --until 0.2 --results-dir "$results/compare"
    expect_status $? 0
    snapshot "$results/compare" >"$scratch/compare"
    PATH=/nonexistent run_lab report --results-dir "$results"
    expect_status $? 1
    expect_stderr_has "cannot write in $results: $results/compare holds the results of a run of its own"
    [ ! -s "$scratch/stdout" ] || fail "the report ran a section first: $(head -3 "$scratch/stdout")"
    expect_unchanged "$results/compare" "$scratch/compare"
    ;;
file-size-limit)
    # Under every file-size limit, the console's table on a file among the
    # limited ones: the run ends with status 1 naming the file it could not write
    # and leaves the earlier set, or writes its set whole; never killed by
    # SIGXFSZ, never a staging directory left. Limits are 1 KiB blocks.
    earlier_set
    failed=0
    for limit in 0 1 2 4 8 64; do
        # Standard error through a pipe, which no file-size limit holds back.
        (ulimit -f $limit && PATH=/nonexistent exec "$lab" "${quick[@]}" --courant 0.5 --results-dir "$results") \
            2>&1 >"$scratch/stdout" | cat >"$scratch/stderr"
        status=${PIPESTATUS[0]}
        expect_no_staging "$results"
        if [ $status -eq 1 ]; then
            grep -q -E "^advect_lab: cannot write ($results/[^:]*|to standard output): File too large$" "$scratch/stderr" ||
                fail "ulimit -f $limit: $(cat "$scratch/stderr")"
            if grep -q -E "^advect_lab: cannot write $results/" "$scratch/stderr"; then
                expect_unchanged "$results" "$scratch/earlier"
                failed=$((failed + 1))
            fi
        else
            expect_status $status 0
        fi
    done
    [ $failed -ge 3 ] || fail "only $failed limits kept a file of the set from being written"
    ;;
closed-streams)
    # With standard output, or all three streams, closed, no file of the
    # run takes their descriptors: the lock holds a pid or nothing, never
    # the console table, and the set is written.
    for closed in '>&-' '<&- >&- 2>&-'; do
        rm -rf "$results"
        eval "PATH=/nonexistent \"\$lab\" \"\${quick[@]}\" --results-dir \"\$results\" $closed"
        status=$?
        [ $status -eq 1 ] || fail "with $closed: exit status $status, expected 1 for the console it could not write"
        [ "$(tr -d ' \n' <"$results/.advect_lab.lock")" = '' ] || fail "with $closed the lock holds: $(head -c 200 "$results/.advect_lab.lock")"
        grep -q '^upwind,' "$results/comparison.csv" || fail "with $closed the table was not written"
        PATH=/nonexistent run_lab "${quick[@]}" --results-dir "$results"
        expect_status $? 0
    done
    ;;
open-files)
    # Under a limit of open files too low for a run, it fails with status 1
    # and leaves the earlier set and no staging; with enough, it writes its
    # set.
    earlier_set
    written=no
    for limit in 5 6 7 8 9 10 11 12 16 24 64; do
        (ulimit -n $limit && PATH=/nonexistent exec "$lab" "${quick[@]}" --courant 0.5 --results-dir "$results") \
            >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        expect_no_staging "$results"
        case $status in
        0) written=yes ;;
        1)
            [ $written = no ] || fail "ulimit -n $limit failed after a lower limit wrote the set"
            expect_unchanged "$results" "$scratch/earlier"
            ;;
        *) fail "ulimit -n $limit: exit status $status (stderr: $(head -c 1000 "$scratch/stderr"))" ;;
        esac
    done
    [ $written = yes ] || fail "not even 64 open files were enough"
    ;;
section-is-file)
    # A file at DIR/compare fails a report before its first section.
    mkdir -p "$results"
    printf 'a file\n' >"$results/compare"
    PATH=/nonexistent run_lab report --results-dir "$results"
    expect_status $? 1
    expect_stderr_has "cannot make the directory $results/compare: a file of that name is there"
    [ ! -s "$scratch/stdout" ] || fail "the report ran a section first: $(head -3 "$scratch/stdout")"
    ;;
two-deep)
    # What stops a report two directories down, in a section's data/ or
    # figures/, is named by its whole path, as the user would look for it.
    for fault in file link; do
        rm -rf "$results"
        mkdir -p "$results/compare"
        if [ $fault = file ]; then
            printf 'a file\n' >"$results/compare/data"
            expected="advect_lab: cannot make the directory $results/compare/data: a file of that name is there"
        else
            mkdir "$scratch/elsewhere"
            ln -s "$scratch/elsewhere" "$results/compare/figures"
            expected="advect_lab: cannot write in $results/compare/figures: it is a symbolic link, and the lab follows none inside its results directory"
        fi
        PATH=/nonexistent run_lab report --results-dir "$results"
        expect_status $? 1
        [ "$(cat "$scratch/stderr")" = "$expected" ] ||
            fail "a $fault two directories deep: stderr holds '$(head -c 2000 "$scratch/stderr")', expected '$expected'"
        [ ! -s "$scratch/stdout" ] || fail "the report ran a section first: $(head -3 "$scratch/stdout")"
    done
    [ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the report wrote through the link: $(ls -A "$scratch/elsewhere")"
    ;;
figures-unwritable)
    # A figures/ the user may not write fails a compare of J = 10^7 before
    # its march: well inside two seconds of CPU time.
    mkdir -p "$results/figures"
    unprivileged "$results"
    chmod 555 "$results/figures"
    (ulimit -t 2 && PATH=/nonexistent exec "${as_user[@]}" "$lab" compare --schemes upwind --points 10000000 --until 0.001 \
        --results-dir "$results") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    expect_stderr_has "cannot write in $results/figures: Permission denied"
    expect_no_staging "$results"
    ;;
many-outputs-memory)
    # Twenty thousand output times under address-space limits: each run
    # fits, or is refused before its march with the memory it needs; none
    # fails for memory after it has marched, and a refused run leaves the
    # earlier set.
    earlier_set
    refused=0
    fitted=0
    for limit in 150000 250000 400000 800000; do
        (ulimit -v $limit && ADVECT_LAB_THREADS=1 PATH=/nonexistent exec "$lab" compare --schemes upwind --points 100 \
            --until 8000 --outputs 20000 --results-dir "$results") >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        expect_no_staging "$results"
        if [ $status -eq 0 ]; then
            fitted=$((fitted + 1))
            earlier_set
            continue
        fi
        expect_status $status 1
        grep -q -E '^advect_lab: cannot run: the run needs [0-9]+ MB of memory' "$scratch/stderr" ||
            fail "under ulimit -v $limit the run was not refused before its march: $(head -c 500 "$scratch/stderr")"
        [ ! -s "$scratch/stdout" ] || fail "under ulimit -v $limit the refused run printed its table"
        expect_unchanged "$results" "$scratch/earlier"
        refused=$((refused + 1))
    done
    [ $refused -gt 0 ] && [ $fitted -gt 0 ] || fail "$refused limits refused the run and $fitted let it fit"
    ;;
memory-available)
    # A run that needs more memory than the machine has available now,
    # though less than all it has, is refused before its march, naming what
    # is available. The data limit keeps a run that went ahead from taking
    # that memory from the machine's other users.
    available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
    total=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
    [ -n "$available" ] && [ $((total - available)) -gt 1024 ] ||
        { echo "this machine has all its memory available; skipped"; exit 77; }
    # 20000 output times of J = 100000 take 26607 MB: the output times for
    # half-way between.
    outputs=$(((available + total) / 2 * 20000 / 26607))
    earlier_set
    (ulimit -d 1000000 && ADVECT_LAB_THREADS=1 PATH=/nonexistent exec "$lab" compare --schemes upwind \
        --points 100000 --until 8000 --outputs $outputs --results-dir "$results") >"$scratch/stdout" 2>"$scratch/stderr"
    expect_status $? 1
    grep -q -E '^advect_lab: cannot run: the run needs [0-9]+ MB of memory and this machine has [0-9]+ MB available$' \
        "$scratch/stderr" || fail "$outputs outputs were not refused for the memory available: $(head -c 500 "$scratch/stderr")"
    needed=$(sed -n 's/^advect_lab: cannot run: the run needs \([0-9]*\) MB.*/\1/p' "$scratch/stderr")
    [ "$needed" -lt "$total" ] || fail "the run needs $needed MB, not less than the machine's $total MB"
    expect_unchanged "$results" "$scratch/earlier"
    expect_no_staging "$results"
    ;;
report-memory)
    # A report under address-space limits: it runs every section, or is
    # refused before the first with the memory it needs; it never stops
    # after a section has run.
    refused=0
    fitted=0
    for limit in 200000 300000 500000 1500000; do
        rm -rf "$results"
        (ulimit -v $limit && ADVECT_LAB_THREADS=4 PATH=/nonexistent exec "$lab" report --results-dir "$results") \
            >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        sections=$(grep -c '^== ' "$scratch/stdout")
        if [ $status -eq 0 ]; then
            [ "$sections" -eq 4 ] || fail "under ulimit -v $limit the report ran $sections sections"
            fitted=$((fitted + 1))
            continue
        fi
        expect_status $status 1
        [ "$sections" -eq 0 ] || fail "under ulimit -v $limit the report stopped after $sections sections: $(grep -v warning "$scratch/stderr" | head -c 500)"
        grep -q -E '^advect_lab: cannot run: the run needs [0-9]+ MB of memory' "$scratch/stderr" ||
            fail "under ulimit -v $limit: $(head -c 500 "$scratch/stderr")"
        refused=$((refused + 1))
    done
    [ $refused -gt 0 ] && [ $fitted -gt 0 ] || fail "$refused limits refused the report and $fitted let it run"
    ;;
many-outputs)
    # More output times than a figure can show: each scheme's figure draws
    # 21 of them, evenly spaced from the first to the last, says so in its
    # title, and reads them from a file of their own, each block the very
    # bytes of that output time's block in the full profile data.
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab compare --schemes upwind,lax-wendroff --points 100 --until 8000 --outputs 10000 --results-dir "$results"
    expect_status $? 0
    for scheme in upwind lax-wendroff; do
        grep -q -F "set title \"$([ $scheme = upwind ] && echo upwind || echo Lax-Wendroff), 21 of its 10001 output times" \
            "$results/figures.gp" || fail "$scheme's figure does not say how many output times it draws"
        # Block k of the drawn file is block 500 k of the full one.
        blocks() { awk -v step="$2" '/^# t = / { b++; keep = (b - 1) % step == 0 } NR > 1 && keep' "$1"; }
        cmp -s <(blocks "$results/data/${scheme}_profiles.csv" 500) <(blocks "$results/data/${scheme}_drawn_profiles.csv" 1) ||
            fail "$scheme's drawn blocks are not every 500th output time of its profile data"
        [ "$(grep -c '^# t = ' "$results/data/${scheme}_drawn_profiles.csv")" -eq 21 ] || fail "$scheme draws no 21 output times"
        grep -q -F "'data/${scheme}_profiles.csv'" "$results/figures.gp" && fail "the figures read the full profile data"
        expect_complete_png "$results/figures/$scheme.png"
    done
    expect_complete_png "$results/figures/panels.png"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
