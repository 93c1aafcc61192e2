"""Ctrl-C in a long call: Python's KeyboardInterrupt, raised soon after the
signal, between two of the run's blocks, and the module works on after it,
as a notebook's next cell needs."""
import os
import signal
import subprocess
import sys
import time

import pytest
from jupyter_client.manager import start_new_kernel

# Calls of 10^12 point updates or more, minutes on any machine, interrupted
# at once.
LONG_CALLS = {
    "march": 'al.march("upwind", np.zeros(10**6), courant=0.5, steps=10**6)',
    "compare": 'al.compare(schemes=["weno5", "upwind"], points=10**6, profile="sine", until=10)',
    "convergence": 'al.convergence(schemes=["weno5"], points=10**5, refinements=3, until=10)',
    "stability": 'al.stability(schemes=["upwind"], points=10**6, wavelength_points=4, until=100)',
}

SCRIPT = """
import numpy as np
import advect_lab as al
print("calling", flush=True)
try:
    {call}
except KeyboardInterrupt:
    print("interrupted", flush=True)
    print(al.march("upwind", np.arange(8.0), courant=1.0, steps=1)[0].tolist(), flush=True)
    raise
print("finished", flush=True)
"""


@pytest.mark.parametrize("name", sorted(LONG_CALLS))
def test_sigint_during_a_long_call_raises_keyboard_interrupt_and_the_module_works_on(name):
    child = subprocess.Popen(
        [sys.executable, "-c", SCRIPT.format(call=LONG_CALLS[name])],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=os.environ,
    )
    try:
        assert child.stdout.readline() == "calling\n"
        # Let the call get under way, then interrupt it as Ctrl-C does.
        try:
            child.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert out.splitlines() == ["interrupted", "[7.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0]"], err
    assert "KeyboardInterrupt" in err
    # An uncaught KeyboardInterrupt ends Python by SIGINT.
    assert child.returncode == -signal.SIGINT


@pytest.mark.parametrize("name", sorted(LONG_CALLS))
def test_a_notebooks_interrupt_stops_a_long_call_in_its_cell_and_the_next_cell_runs(name, module_kernel):
    manager, client = start_new_kernel(kernel_name=module_kernel)
    try:
        client.execute_interactive("import numpy as np\nimport advect_lab as al", timeout=60)
        message = client.execute('print("calling", flush=True)\n' + LONG_CALLS[name])
        # The call is under way once the cell has printed; a user presses
        # the interrupt a moment later.
        while True:
            output = client.get_iopub_msg(timeout=60)
            if output["msg_type"] == "stream" and output["content"]["text"].startswith("calling"):
                break
        time.sleep(0.3)
        manager.interrupt_kernel()
        reply = client.get_shell_msg(timeout=30)
        assert reply["parent_header"]["msg_id"] == message
        assert reply["content"]["status"] == "error"
        assert reply["content"]["ename"] == "KeyboardInterrupt"
        # The kernel aborts what was queued behind the failed cell; a cell run
        # after it, as a user runs the next one, goes through.
        for _ in range(50):
            after = client.execute_interactive("assert al.march('upwind', np.arange(4.0), courant=1.0, steps=1)"
                                               ".tolist() == [[3.0, 0.0, 1.0, 2.0]]", timeout=60)
            if after["content"]["status"] != "aborted":
                break
            time.sleep(0.1)
        assert after["content"]["status"] == "ok"
    finally:
        client.stop_channels()
        manager.shutdown_kernel(now=True)
