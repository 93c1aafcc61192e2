"""What a Python user meets for a value the lab cannot take: OptionError, a
ValueError naming the keyword at fault with the lab's reason, the words the
command line gives for the same value; TypeError for a keyword that does not
exist or a value of the wrong type; MemoryError for a run whose memory
cannot be had, before it starts."""
import os
import re
import resource
import subprocess
import sys

import numpy as np
import pytest

import advect_lab as al

LAB = os.environ["ADVECT_LAB"]
U0 = np.zeros(20)


REFUSED = [
    ("compare", dict(courant=12), ["--courant", "12"]),
    ("compare", dict(points=3), ["--points", "3"]),
    ("compare", dict(points=100.5), ["--points", "100.5"]),
    ("compare", dict(profile="nope"), ["--profile", "nope"]),
    ("compare", dict(profile="1/(x-0.505)"), ["--profile", "1/(x-0.505)"]),
    ("compare", dict(profile="sin(x"), ["--profile", "sin(x"]),
    ("compare", dict(schemes=["upwind", "upwnd"]), ["--schemes", "upwind,upwnd"]),
    ("compare", dict(schemes=[]), ["--schemes", ""]),
    ("compare", dict(outputs=0), ["--outputs", "0"]),
    ("compare", dict(outputs=300), ["--outputs", "300"]),
    ("compare", dict(mpdata_passes=5), ["--mpdata-passes", "5"]),
    ("compare", dict(boundary="wall"), ["--boundary", "wall"]),
    ("compare", dict(measured_levels=0), ["--measured-levels", "0"]),
    ("compare", dict(until=-1), ["--until", "-1"]),
    ("compare", dict(speed=0), ["--speed", "0"]),
    ("compare", dict(speed="1+0.5*sin(2*pi*x)", schemes="upwind,ftcs"),
     ["--speed", "1+0.5*sin(2*pi*x)", "--schemes", "upwind,ftcs"]),
    ("compare", dict(speed="sin(2*pi*x)", boundary="inflow", schemes="upwind", form="conservative"),
     ["--speed", "sin(2*pi*x)", "--boundary", "inflow", "--schemes", "upwind", "--form", "conservative"]),
    ("compare", dict(form="flux"), ["--form", "flux"]),
    ("stability", dict(speed="1+0.5*sin(2*pi*x)"), ["--speed", "1+0.5*sin(2*pi*x)"]),
    ("compare", dict(schemes=["weno5"], points=5), ["--schemes", "weno5", "--points", "5"]),
    ("compare", dict(until=1e30), ["--until", "1e30"]),
    ("stability", dict(wavelength_points=7), ["--wavelength-points", "7"]),
    ("stability", dict(wavelength_points=2), ["--wavelength-points", "2"]),
    ("stability", dict(schemes="mc,leapfrog,nope"), ["--schemes", "mc,leapfrog,nope"]),
    ("convergence", dict(refinements=13), ["--refinements", "13"]),
    ("convergence", dict(points=10**7, refinements=5), ["--points", "10000000", "--refinements", "5"]),
    ("convergence", dict(profile="x^"), ["--profile", "x^"]),
]


@pytest.mark.parametrize("subcommand, keywords, arguments", REFUSED)
def test_a_value_the_command_line_refuses_raises_an_option_error_with_its_words_and_the_keywords_name(subcommand, keywords, arguments,
                                                                                 tmp_path):
    refused = subprocess.run([LAB, subcommand, *arguments, "--results-dir", str(tmp_path)], capture_output=True,
                             text=True)
    assert refused.returncode == 2
    # "advect_lab: --courant: '12' is not a number with 0 < C <= 10; try --help"
    option, message = refused.stderr.strip().removeprefix("advect_lab: ").removesuffix("; try --help").split(": ", 1)
    with pytest.raises(al.OptionError) as raised:
        getattr(al, subcommand)(**keywords)
    error = raised.value
    assert isinstance(error, ValueError)
    keyword = option.removeprefix("--").replace("-", "_")
    # The command line names a value in its range by a symbol (0 < C <= 10,
    # T > 0), Python by its keyword.
    message = re.sub(r"(with (?:\S+ <=? )?)[A-Z]+( <=? \S+| >=? \S+)", rf"\g<1>{keyword}\2", message)
    assert (error.option, error.message) == (keyword, message)
    assert str(error) == f"{error.option}: {message}"


@pytest.mark.parametrize(
    "call, option, words",
    [
        (lambda: al.march("upwnd", U0, steps=1), "scheme", "unknown scheme 'upwnd'; the schemes are ftcs, leapfrog"),
        (lambda: al.march("upwind,ftcs", U0, steps=1), "scheme", "names several schemes; the march takes one"),
        (lambda: al.march("upwind", U0, steps=1, courant=0.0), "courant", "'0' is not a number with 0 < courant <= 10"),
        (lambda: al.march("upwind", U0, steps=1, courant=float("nan")), "courant", "0 < courant <= 10"),
        (lambda: al.march("upwind", U0, steps=0), "steps", "'0' is not a whole number with 1 <= steps <= 2147483647"),
        (lambda: al.march("upwind", U0, steps=2**31), "steps", "1 <= steps <= 2147483647"),
        (lambda: al.march("upwind", U0, steps=1.5), "steps", "'1.5' is not a whole number with 1 <= steps"),
        (lambda: al.march("upwind", U0, steps=5, levels=[2.5]), "levels", "2.5 is not a level of 0 to 5"),
        (lambda: al.march("upwind", U0, steps=1, boundary="wall"), "boundary", "periodic or inflow"),
        (lambda: al.march("mpdata", U0, steps=1, mpdata_passes=5), "mpdata_passes", "'5' is not a whole number with 2 <= mpdata_passes <= 4"),
        (lambda: al.march("upwind", np.zeros((2, 4, 5)), steps=1), "u0", "a 3-D array"),
        (lambda: al.march("weno5", np.zeros(5), steps=1), "u0", "weno5 needs at least 6 points on the periodic"),
        (lambda: al.march("upwind", np.zeros(3), steps=1, boundary="inflow"), "u0", "upwind needs at least 4 points"),
        (lambda: al.march("upwind", U0, steps=5, levels=[6]), "levels", "6 is not a level of 0 to 5"),
        (lambda: al.march("upwind", U0, steps=5, levels=[]), "levels", "no level"),
        (lambda: al.march("leapfrog", U0, steps=5), "u1", "three-level scheme"),
        (lambda: al.march("upwind", U0, steps=5, u1=U0), "u1", "starts from one level"),
        (lambda: al.march("rhombus", U0, steps=5, u1=np.zeros(19)), "u1", "u1 has shape (19,) and u0 (20,)"),
        (lambda: al.march("rhombus", np.zeros((3, 20)), steps=5, u1=np.zeros((2, 20))), "u1",
         "u1 has shape (2, 20) and u0 (3, 20)"),
    ],
)
def test_a_value_out_of_range_in_a_march_raises_an_option_error_naming_its_keyword(call, option, words):
    with pytest.raises(al.OptionError) as raised:
        call()
    assert raised.value.option == option
    assert words in raised.value.message


@pytest.mark.parametrize(
    "call",
    [
        lambda: al.march("upwind", U0, steps=1, courant_number=0.5),
        lambda: al.march("upwind", U0, 1),
        lambda: al.march("upwind", U0, steps="10"),
        lambda: al.march("upwind", "not numbers", steps=1),
        lambda: al.march(["upwind"], U0, steps=1),
        lambda: al.compare(courrant=0.5),
        lambda: al.compare("upwind"),
        lambda: al.compare(courant="0.5"),
        lambda: al.compare(points=True),
        lambda: al.compare(points=1j),
        lambda: al.compare(schemes=["upwind", 3]),
        lambda: al.compare(profile=0.5),
        lambda: al.compare(refinements=3),
        lambda: al.stability(outputs=3),
        lambda: al.convergence(outputs=3),
        lambda: al.convergence(measured_levels=3),
    ],
)
def test_a_keyword_that_does_not_exist_or_a_value_of_the_wrong_type_raises_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_numpy_numbers_and_whole_floats_are_taken_as_the_numbers_they_are():
    r = al.compare(schemes=("upwind",), courant=np.float32(0.5), points=np.int64(40), until=0.5, outputs=2.0)
    assert (r.steps, r.levels.tolist()) == (40, [0, 20, 40])


@pytest.mark.parametrize(
    "call",
    [
        # 200,000 levels of 10^6 points: 1.6 TB.
        lambda: al.march("upwind", np.zeros(10**6), steps=2**31 - 1, levels=[1] * 200_000),
        # 1,001 levels of 10^8 points for each of fifteen schemes: 12 TB.
        lambda: al.compare(points=10**8, outputs=1000),
    ],
)
@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_a_run_whose_memory_cannot_be_had_raises_memory_error_before_it_starts(call):
    with pytest.raises(MemoryError, match="cannot run: the run needs .* of memory and this machine has"):
        call()


def test_under_an_address_space_limit_the_run_is_refused_saying_so(tmp_path):
    # Two schemes' and the exact solution's 21 levels of 10^7 points, 5 GB,
    # under a limit of 4 GB.
    script = "import advect_lab as al\nal.compare(schemes=['upwind', 'fromm'], points=10**7, until=2e-6, outputs=20)"
    limit = 4 << 30
    refused = subprocess.run(
        [sys.executable, "-c", script],
        capture_output=True,
        text=True,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)),
    )
    assert refused.returncode == 1
    assert "MemoryError: cannot run: the run needs 5044 MB of memory" in refused.stderr
    assert "under its address-space limit of 4096 MB" in refused.stderr


def test_warnings_point_at_the_callers_line_and_a_moved_end_time_is_the_command_lines_note(tmp_path):
    ran = subprocess.run([LAB, "compare", "--schemes", "upwind", "--points", "50", "--until", "1.01",
                          "--results-dir", str(tmp_path)], capture_output=True, text=True, check=True)
    note = ran.stderr.strip().removeprefix("advect_lab: note: ")
    with pytest.warns(UserWarning) as moved:
        al.compare(schemes="upwind", points=50, until=1.01)
    assert [str(w.message) for w in moved] == [note]
    with pytest.warns(RuntimeWarning) as unstable:
        al.march("ftcs", U0, steps=1)
    for warning in (*moved, *unstable):
        assert warning.filename == __file__
