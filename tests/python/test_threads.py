"""How many threads a call runs on: threads=N, else ADVECT_LAB_THREADS=N as
the command line reads it, else every core; the bits are the same on any
number. One thread is seen in the threads of the process that gain CPU
time while the call runs: the call's own worker alone, where every core
would put a pool of them to work."""
import os
import subprocess
import sys

import numpy as np
import pytest

import advect_lab as al

CALLS = {
    "march": lambda **threads: al.march("lax-wendroff", np.sin(2 * np.pi * np.arange(4096) / 4096), courant=0.5,
                                        steps=300, levels=[0, 150, 300], **threads),
    "compare": lambda **threads: al.compare(schemes=["upwind", "weno5", "mc"], points=2000, profile="sine",
                                            until=0.5, **threads).to_csv(),
    "stability": lambda **threads: al.stability(schemes="lax-wendroff,leapfrog", **threads).G["leapfrog"],
    "convergence": lambda **threads: al.convergence(schemes=["fromm"], refinements=4, **threads).errors["fromm"]["l1_error"],
}


def same_bits(a, b):
    if isinstance(a, str):
        return a == b
    return a.shape == b.shape and a.tobytes() == b.tobytes()


@pytest.mark.parametrize("name", sorted(CALLS))
def test_every_thread_count_gives_the_same_bits(name):
    every_core = CALLS[name]()
    for threads in (1, 2, 3):
        assert same_bits(CALLS[name](threads=threads), every_core), threads


# A call of 2 10^9 point updates, with the GIL released, watched from a
# Python thread: the threads that gain CPU time from one look at /proc to the
# next, until the call returns, of those the call started. Only the call's
# own worker may; the main thread waits, and the watcher is left out. The load of the machine changes
# how often it looks, not what it sees.
ONE_THREAD = """
import os, threading
import numpy as np
import advect_lab as al

def cpu_of_threads():
    ticks = {{}}
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{{task}}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue
        ticks[int(task)] = int(fields[11]) + int(fields[12])
    return ticks

# Threads that were there before the call (numpy's BLAS pool, which may
# spin for a while after its start) are not the call's.
before = set(cpu_of_threads())
busy = set()
done = threading.Event()
def watch():
    me = threading.get_native_id()
    last = cpu_of_threads()
    while not done.wait(0.02):
        now = cpu_of_threads()
        busy.update(t for t, ticks in now.items() if t != me and t not in before and ticks > last.get(t, ticks))
        last = now
watcher = threading.Thread(target=watch)
watcher.start()
al.march("lax-wendroff", np.zeros(10**6), courant=0.5, steps=2000{threads})
done.set()
watcher.join()
busy.discard(threading.main_thread().native_id)
print(len(busy))
"""


@pytest.mark.parametrize("keyword, environment", [(", threads=1", {}), ("", {"ADVECT_LAB_THREADS": "1"})])
def test_one_thread_marches_on_one_thread_alone(keyword, environment):
    run = subprocess.run([sys.executable, "-c", ONE_THREAD.format(threads=keyword)], capture_output=True, text=True,
                         env=dict(os.environ, **environment), check=True)
    assert int(run.stdout) <= 1, run.stdout


@pytest.mark.parametrize("text", ["abc", "0", "1.5", "-2"])
def test_an_advect_lab_threads_the_command_line_refuses_raises_an_option_error_with_its_words(text, tmp_path):
    refused = subprocess.run([os.environ["ADVECT_LAB"], "stability", "--results-dir", str(tmp_path)],
                             env=dict(os.environ, ADVECT_LAB_THREADS=text), capture_output=True, text=True)
    assert refused.returncode == 2
    variable, message = refused.stderr.strip().removeprefix("advect_lab: ").removesuffix("; try --help").split(": ", 1)
    assert variable == "ADVECT_LAB_THREADS"
    checked = subprocess.run(
        [sys.executable, "-c", "import advect_lab as al\ntry:\n    al.stability(schemes='upwind')\n"
         "except al.OptionError as e:\n    print(e.option); print(e.message)"],
        env=dict(os.environ, ADVECT_LAB_THREADS=text), capture_output=True, text=True, check=True)
    assert checked.stdout.splitlines() == [variable, message]


@pytest.mark.parametrize("threads, words", [(0, "'0' is not a whole number with 1 <= threads"),
                                            (2.5, "'2.5' is not a whole number with 1 <= threads")])
def test_a_threads_keyword_out_of_range_raises_an_option_error_in_its_own_words(threads, words):
    for call in CALLS.values():
        with pytest.raises(al.OptionError) as raised:
            call(threads=threads)
        assert raised.value.option == "threads"
        assert raised.value.message.startswith(words)


def test_a_threads_keyword_of_the_wrong_type_raises_type_error():
    with pytest.raises(TypeError, match="argument 'threads' must be a number, not str"):
        al.compare(threads="4")
