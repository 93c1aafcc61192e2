#!/usr/bin/env bash
# shared_directory.sh SCENARIO ADVECT_LAB SHARED_ATTACKER ADVECT_DONOR
#
# advect_lab run by one user in a results directory that another user can
# write too (a course's shared folder, a group project's), after that other
# user has planted links, a staging directory, a manifest or a pid file
# there, or while that user's SHARED_ATTACKER takes every staging directory
# a run makes. The victim and the attacker are two unprivileged users (setpriv);
# the victim keeps files in a directory only the victim can read, and after
# the run every one of them is byte for byte, mode and name as it was. A
# scenario this machine cannot set up (not root, no setpriv) exits 77.
set -u

scenario=$1
lab=$2
attacker_program=$3
donor=$4

[ "$(id -u)" -eq 0 ] || { echo "two users need root to be set up; skipped"; exit 77; }
setpriv=$(command -v setpriv) || { echo "no setpriv to run as another user; skipped"; exit 77; }

victim_id=65534
attacker_id=65532
as_victim=("$setpriv" --reuid=$victim_id --regid=$victim_id --clear-groups --)
as_attacker=("$setpriv" --reuid=$attacker_id --regid=$attacker_id --clear-groups --)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# The build may sit where only its owner may enter (a clone in /root), so the
# two users run a copy of the lab from the scratch directory.
for program in "$lab" "$attacker_program" "$donor"; do
    cp "$program" "$scratch/" && chmod 755 "$scratch/$(basename "$program")" || exit 1
done
lab=$scratch/advect_lab
attacker_program=$scratch/$(basename "$attacker_program")
donor=$scratch/$(basename "$donor")
# The shared results directory: anyone may write it, and it is not sticky,
# as a group's folder is not.
shared=$scratch/shared
mkdir -m 777 "$shared"
# The victim's own directory, which no one else can read, and its files.
victim=$scratch/victim
mkdir -m 700 "$victim"
printf 'the victim'"'"'s notes\n' >"$victim/target.txt"
printf 'kept\n' >"$victim/file"
printf 'loot\n' >"$victim/loot.txt"
mkdir "$victim/inner"
printf 'deeper\n' >"$victim/inner/deep.txt"
chown -R $victim_id:$victim_id "$victim"
# The attacker's own directory, where stolen files would land.
attacker=$scratch/attacker
mkdir -m 777 "$attacker"
chown $attacker_id:$attacker_id "$attacker"

fail() {
    echo "FAIL (shared directory, $scenario): $*" >&2
    exit 1
}

# Every name under DIR with its kind, mode, owner and link target, and
# every file's content.
snapshot() {
    (cd "$1" && find . -printf '%y %m %U %p %l\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}
snapshot "$victim" >"$scratch/victim.before"

expect_victim_files_unchanged() {
    snapshot "$victim" >"$scratch/victim.after"
    cmp -s "$scratch/victim.before" "$scratch/victim.after" ||
        fail "the victim's files changed: $(diff "$scratch/victim.before" "$scratch/victim.after" | head -8)"
}

# attacker COMMAND...: a shell command run as the attacker.
attacker() {
    "${as_attacker[@]}" bash -c "$1" || fail "the attacker could not: $1"
}

quick=(compare --schemes upwind --points 40 --until 0.2)

# victim_run [ARGUMENT...]: the victim's run into the shared directory,
# without gnuplot, at most 60 s (a run that waits on a FIFO fails there);
# its status in $status.
victim_run() {
    [ $# -gt 0 ] || set -- "${quick[@]}"
    timeout 60 "${as_victim[@]}" env PATH=/nonexistent "$lab" "$@" --results-dir "$shared" \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ $status -ne 124 ] || fail "the run waited until it was stopped"
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat "$scratch/stderr"))"
}

expect_stderr_has() {
    grep -q -F -- "$1" "$scratch/stderr" || fail "stderr holds '$(cat "$scratch/stderr")', expected '$1' in it"
}

# plant_staging NAME JOURNAL: a staging directory of the attacker's, its
# journal holding the lines JOURNAL, with empty set/ and earlier/, all of it
# writable by anyone so that a run that followed it could do what it says.
plant_staging() {
    attacker "mkdir -p '$shared/$1/set' '$shared/$1/earlier' && printf '$2' >'$shared/$1/journal' && chmod -R 777 '$shared/$1'"
}

case $scenario in
manifest-through-link)
    # Delete a file anywhere: sub -> the victim's directory, and a manifest
    # naming sub/file among the set's files, for the commit to take away.
    attacker "ln -s '$victim' '$shared/sub' &&
        printf '# the files of the advect_lab result set in this directory\nsub/file\n' >'$shared/.advect_lab-manifest'"
    victim_run
    expect_victim_files_unchanged
    expect_status 1
    expect_stderr_has "cannot write in $shared/sub: it is a symbolic link"
    [ ! -e "$shared/comparison.csv" ] || fail "the run wrote its set beside the link"
    ;;
manifest-names-own-file)
    # The same without a link: the attacker's manifest names a file of the
    # victim's own beside the set. A manifest takes away only its own
    # user's files.
    printf 'my notes\n' >"$shared/notes.txt"
    chown $victim_id:$victim_id "$shared/notes.txt"
    attacker "printf '# the files of the advect_lab result set in this directory\nnotes.txt\n' >'$shared/.advect_lab-manifest'"
    victim_run
    expect_status 0
    [ "$(cat "$shared/notes.txt" 2>/dev/null)" = 'my notes' ] || fail "the victim's notes.txt was taken away"
    expect_victim_files_unchanged
    ;;
staging-places-through-link)
    # Overwrite a file only the victim can read: sub -> the victim's
    # directory, and a staging directory whose journal places sub/target.txt
    # from its set, with the attacker's content.
    attacker "ln -s '$victim' '$shared/sub'"
    plant_staging .advect_lab-new-planted 'place sub/target.txt\nplace .advect_lab-manifest\n'
    attacker "mkdir -p '$shared/.advect_lab-new-planted/set/sub' &&
        printf 'the attacker was here\n' >'$shared/.advect_lab-new-planted/set/sub/target.txt' &&
        printf '# the files of the advect_lab result set in this directory\nsub/target.txt\n' \
            >'$shared/.advect_lab-new-planted/set/.advect_lab-manifest' && chmod -R 777 '$shared/.advect_lab-new-planted'"
    victim_run
    expect_victim_files_unchanged
    expect_status 0
    [ -d "$shared/.advect_lab-new-planted" ] || fail "another user's staging directory was removed"
    ;;
staging-set-is-link)
    # Move the victim's files into the attacker's directory: set -> the
    # victim's directory, and a journal that places loot.txt in the shared
    # results.
    plant_staging .advect_lab-new-planted 'place loot.txt\n'
    attacker "rmdir '$shared/.advect_lab-new-planted/set' && ln -s '$victim' '$shared/.advect_lab-new-planted/set'"
    victim_run
    expect_victim_files_unchanged
    [ ! -e "$shared/loot.txt" ] || fail "the victim's loot.txt was moved into the shared directory"
    expect_status 0
    [ ! -e "$shared/loot.txt" ] || fail "the victim's loot.txt was moved into the shared directory"
    ;;
staging-earlier-is-link)
    # Plant files in the victim's directory: earlier -> the victim's
    # directory, and a journal that takes a file of the set away into it.
    attacker "printf 'planted\n' >'$shared/comparison.csv' && chmod 666 '$shared/comparison.csv'"
    plant_staging .advect_lab-new-planted 'take-away comparison.csv\nplace .advect_lab-manifest\n'
    attacker "rmdir '$shared/.advect_lab-new-planted/earlier' && ln -s '$victim' '$shared/.advect_lab-new-planted/earlier'"
    victim_run
    expect_victim_files_unchanged
    expect_status 0
    ;;
pid-file-of-another-process)
    # SIGKILL any process group: a staging directory's gnuplot.pid holding
    # the pid of a process of the victim's, with its very start time and
    # user, as /proc shows them to anyone.
    "${as_victim[@]}" setsid sleep 600 &
    sleeper=$!
    # Once it has become the sleep, however long a busy machine takes.
    until [ "$(cat "/proc/$sleeper/comm" 2>/dev/null)" = sleep ]; do
        kill -0 "$sleeper" 2>/dev/null || fail "the victim's sleep ended before it began"
        sleep 0.025
    done
    start=$(awk '{ sub(/^.*\) /, ""); print $20 }' "/proc/$sleeper/stat")
    plant_staging .advect_lab-new-planted ''
    attacker "printf '%s %s %s\n' $sleeper $start $victim_id >'$shared/.advect_lab-new-planted/gnuplot.pid'"
    victim_run
    kill -0 "$sleeper" 2>/dev/null || fail "the run killed the process another user's pid file named"
    kill "$sleeper"
    expect_status 0
    ;;
own-pid-file-not-gnuplot)
    # The victim's own staging directory, left by a killed run, whose pid
    # file names a process of the victim's, working in the staged set, that
    # is not that run's gnuplot: a sleep with the recorded start time, or a
    # process named gnuplot that started at another time than the record's
    # (its pid used again). Each is left alone, and the staging directory
    # goes.
    mkdir -p "$scratch/bin"
    cp "$(command -v sleep)" "$scratch/bin/gnuplot"
    for impostor in sleep gnuplot; do
        staging=$shared/.advect_lab-new-mine
        mkdir -m 700 -p "$staging/set" "$staging/earlier"
        chown -R $victim_id:$victim_id "$staging"
        (cd "$staging/set" && exec "${as_victim[@]}" setsid "$([ $impostor = sleep ] && command -v sleep || echo "$scratch/bin/gnuplot")" 600) &
        process=$!
        until [ "$(cat "/proc/$process/comm" 2>/dev/null)" = "$impostor" ]; do
            kill -0 "$process" 2>/dev/null || fail "the $impostor ended before it began"
            sleep 0.025
        done
        start=$(awk '{ sub(/^.*\) /, ""); print $20 }' "/proc/$process/stat")
        [ $impostor = gnuplot ] && start=$((start - 1))
        printf '%s %s %s\n' "$process" "$start" $victim_id >"$staging/gnuplot.pid"
        chown $victim_id:$victim_id "$staging/gnuplot.pid"
        victim_run
        alive=yes
        kill -0 "$process" 2>/dev/null || alive=no
        kill "$process" 2>/dev/null
        [ $alive = yes ] || fail "the run killed a $impostor that was not its gnuplot"
        expect_status 0
        [ ! -e "$staging" ] || fail "the victim's own staging directory was left"
    done
    ;;
own-staging-set-is-link)
    # The victim's own staging directory with set/ a link: the run fails at
    # once, naming it, and nothing is done through it.
    mkdir -m 700 -p "$shared/.advect_lab-new-mine/earlier"
    ln -s "$victim" "$shared/.advect_lab-new-mine/set"
    printf 'place loot.txt\nplace .advect_lab-manifest\n' >"$shared/.advect_lab-new-mine/journal"
    chown -R -h $victim_id:$victim_id "$shared/.advect_lab-new-mine"
    victim_run
    expect_victim_files_unchanged
    expect_status 1
    expect_stderr_has "$shared/.advect_lab-new-mine/set: it is a symbolic link"
    ;;
section-is-link)
    # Without any tampering: a report whose compare/ is a link to another
    # directory fails at once, naming it, and writes nothing there.
    ln -s "$attacker" "$shared/compare"
    victim_run report
    expect_status 1
    expect_stderr_has "cannot write in $shared/compare: it is a symbolic link"
    [ -z "$(ls -A "$attacker")" ] || fail "the report wrote through the link: $(ls -A "$attacker")"
    [ "$(wc -l <"$scratch/stdout")" -eq 0 ] || fail "the report ran a section first: $(head -3 "$scratch/stdout")"
    ;;
figures-is-link)
    # The same for a compare whose figures/ and data/ are links into the
    # victim's directory, planted once the victim's earlier set was there.
    victim_run
    expect_status 0
    for subdirectory in data figures; do
        attacker "mv '$shared/$subdirectory' '$shared/$subdirectory-moved' && ln -s '$victim' '$shared/$subdirectory'"
        victim_run
        expect_victim_files_unchanged
        expect_status 1
        expect_stderr_has "cannot write in $shared/$subdirectory: it is a symbolic link"
        attacker "rm '$shared/$subdirectory' && mv '$shared/$subdirectory-moved' '$shared/$subdirectory'"
    done
    ;;
special-files)
    # A manifest, lock or journal that is a FIFO, a link to /dev/zero or
    # larger than any the lab writes is refused without waiting on it; a pid
    # file that is one is ignored.
    for planted in manifest-fifo manifest-zero manifest-huge lock-fifo lock-zero journal-fifo pid-zero; do
        rm -rf "$shared" && mkdir -m 777 "$shared"
        staging=$shared/.advect_lab-new-mine
        case $planted in
        manifest-fifo) attacker "mkfifo '$shared/.advect_lab-manifest'" ;;
        manifest-zero) attacker "ln -s /dev/zero '$shared/.advect_lab-manifest'" ;;
        manifest-huge) attacker "head -c 2000000 /dev/zero | tr '\\0' a >'$shared/.advect_lab-manifest'" ;;
        lock-fifo) attacker "mkfifo '$shared/.advect_lab.lock'" ;;
        lock-zero) attacker "ln -s /dev/zero '$shared/.advect_lab.lock'" ;;
        journal-fifo | pid-zero)
            mkdir -m 700 -p "$staging/set" "$staging/earlier"
            if [ $planted = journal-fifo ]; then mkfifo "$staging/journal"; else ln -s /dev/zero "$staging/gnuplot.pid"; fi
            chown -R -h $victim_id:$victim_id "$staging"
            ;;
        esac
        victim_run
        case $planted in
        manifest-fifo) expected="cannot read $shared/.advect_lab-manifest: it is not a plain file" ;;
        manifest-zero) expected="cannot read $shared/.advect_lab-manifest: it is a symbolic link" ;;
        manifest-huge) expected="cannot read $shared/.advect_lab-manifest: it is larger than any the lab writes" ;;
        lock-fifo) expected="cannot lock $shared/.advect_lab.lock: it is not a plain file" ;;
        lock-zero) expected="cannot lock $shared/.advect_lab.lock: it is a symbolic link" ;;
        journal-fifo) expected="cannot read $staging/journal: it is not a plain file" ;;
        pid-zero) expected='' ;;
        esac
        if [ -n "$expected" ]; then
            expect_status 1
            expect_stderr_has "$expected"
        else
            expect_status 0
            [ ! -e "$staging" ] || fail "$planted: the staging directory was left"
        fi
    done
    expect_victim_files_unchanged
    ;;
swap-at-creation | swap-during-removal)
    # The attacker's program exchanges each staging directory, the moment it
    # is made, with a directory of the attacker's: empty and watched, or a
    # tree whose b/ it exchanges with a link to the victim's directory at
    # the first removal in it. The victim runs until the attacker has taken
    # enough staging directories, a bounded number of times; whatever the
    # moment, the run writes nothing in the attacker's directory, removes
    # nothing of the victim's, and either succeeds or refuses the directory
    # it did not make.
    log=$attacker/log
    "${as_attacker[@]}" "$attacker_program" "$scenario" "$shared" "$victim" "$log" 2>"$scratch/attacker.stderr" &
    attacking=$!
    # However long a busy machine takes to make the attacker's trees.
    until grep -q -x ready "$log" 2>/dev/null; do
        kill -0 $attacking 2>/dev/null || fail "the attacker did not start: $(cat "$scratch/attacker.stderr")"
        sleep 0.025
    done
    captures_wanted=$([ "$scenario" = swap-at-creation ] && echo 60 || echo 10)
    for ((run = 0; run < 400; run++)); do
        victim_run
        case $status in
        0) ;;
        1) expect_stderr_has "was replaced by another before the run could open it" ;;
        *) expect_status 0 ;;
        esac
        [ "$(grep -c -x captured "$log")" -lt "$captures_wanted" ] || break
    done
    kill -0 $attacking 2>/dev/null || fail "the attacker ended: $(cat "$scratch/attacker.stderr")"
    kill $attacking
    wait $attacking 2>/dev/null
    captured=$(grep -c -x captured "$log")
    [ "$captured" -gt 0 ] || fail "the attacker took no staging directory in $run runs"
    ! grep -q "^written" "$log" || fail "the run wrote into the attacker's directory ($(grep "^written" "$log" | sort | uniq -c | head -3))"
    expect_victim_files_unchanged
    ;;
parent-lock-of-another-user)
    # A world-writable parent, as the system's temporary directory is, where
    # the attacker holds a lock, or plants a FIFO, a link to /dev/zero or a
    # manifest that lists the victim's directory as a part of a set: a run
    # into the victim's own directory below it goes ahead every time.
    mkdir -m 700 "$shared/mine"
    chown $victim_id:$victim_id "$shared/mine"
    for planted in held-lock lock-fifo lock-zero manifest; do
        rm -f "$shared/.advect_lab.lock" "$shared/.advect_lab-manifest"
        holding=
        case $planted in
        held-lock)
            attacker ": >'$shared/.advect_lab.lock'"
            # The lock's open file is the sleep's, so that ending it lets go.
            "${as_attacker[@]}" bash -c "exec 9<'$shared/.advect_lab.lock' && flock -x 9 && exec sleep 600" \
                >/dev/null 2>&1 &
            holding=$!
            while flock -n -s "$shared/.advect_lab.lock" true; do
                kill -0 $holding 2>/dev/null || fail "the attacker could not hold the lock"
                sleep 0.025
            done
            ;;
        lock-fifo) attacker "mkfifo '$shared/.advect_lab.lock'" ;;
        lock-zero) attacker "ln -s /dev/zero '$shared/.advect_lab.lock'" ;;
        manifest) attacker "printf '# the files of the advect_lab result set in this directory\nmine/sub/comparison.csv\n' >'$shared/.advect_lab-manifest'" ;;
        esac
        timeout 60 "${as_victim[@]}" env PATH=/nonexistent "$lab" "${quick[@]}" --results-dir "$shared/mine/sub" \
            >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        [ -z "$holding" ] || kill $holding
        expect_status 0
        [ -f "$shared/mine/sub/comparison.csv" ] || fail "$planted: the run wrote no comparison.csv"
        rm -rf "$shared/mine/sub"
    done
    expect_victim_files_unchanged
    ;;
modes-of-another-user)
    # Files open to all, planted by the attacker at the names a compare, a
    # report and a program replace: the victim's new files take the victim's
    # umask (022), not the planted 0666, while a file of the victim's own
    # lends its bits as before.
    umask 022
    attacker "mkdir -p '$shared/compare' && chmod 777 '$shared/compare' &&
        for name in output.csv index.html compare/comparison.csv compare/figures.gp; do
            printf 'planted\n' >'$shared/'\$name && chmod 666 '$shared/'\$name; done"
    victim_run report
    expect_status 0
    (cd "$shared" && exec "${as_victim[@]}" sh -c "umask 022 && exec '$donor'") >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    expect_status 0
    for name in output.csv index.html compare/comparison.csv compare/figures.gp; do
        [ "$(stat -c '%a %u' "$shared/$name")" = "644 $victim_id" ] ||
            fail "$name is $(stat -c 'mode %a, owner %u' "$shared/$name"), expected mode 644 of the victim's"
    done
    chmod 640 "$shared/compare/comparison.csv"
    victim_run report
    expect_status 0
    [ "$(stat -c %a "$shared/compare/comparison.csv")" = 640 ] || fail "the victim's own 0640 comparison.csv was not kept"
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
