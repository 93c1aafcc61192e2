"""The titles a user reads as results, word for word, in the module and on
the command line's console: a scheme's title with an integrator, an epsilon
and a number of passes other than the defaults, and a convergence study's
caption where the time step goes as dx^P, P != 1, whose "c = C at J = J0"
names the grid that has that c."""
import os
import re
import subprocess
import warnings

import pytest

import advect_lab as al
from lab_files import command_line, rows_of

LAB = os.environ["ADVECT_LAB"]

CHOSEN = dict(schemes=["weno5", "mpdata", "upwind"], time_integrator="rk4", weno_epsilon=1e-7, mpdata_passes=3)
CHOSEN_TITLES = {"weno5": "WENO5, RK4, epsilon = 1e-07", "mpdata": "MPDATA, 3 passes", "upwind": "upwind"}

RUNS = [
    ("compare", dict(CHOSEN, points=40, until=0.1), CHOSEN_TITLES),
    ("convergence", dict(CHOSEN, refinements=2), CHOSEN_TITLES),
    # The analysis takes neither an epsilon nor passes.
    ("stability", dict(schemes=["weno5", "upwind"], time_integrator="rk4"),
     {"weno5": "WENO5, RK4", "upwind": "upwind"}),
]


def console_of(subcommand, options, directory):
    """What the command line prints, without drawing."""
    ran = subprocess.run([LAB, subcommand, *command_line(options), "--results-dir", str(directory)],
                         capture_output=True, text=True, env=dict(os.environ, PATH="/nonexistent"))
    assert ran.returncode == 0, ran.stderr
    return ran.stdout


@pytest.mark.parametrize("subcommand, options, titles", RUNS, ids=[run[0] for run in RUNS])
def test_each_schemes_title_is_the_same_words_in_the_module_and_on_the_console(subcommand, options, titles,
                                                                                tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        result = getattr(al, subcommand)(**options)
    assert result.titles == titles
    console = console_of(subcommand, options, tmp_path)
    for title in titles.values():
        # A table's row begins with the scheme's title, then its columns.
        assert re.search("^" + re.escape(title) + "  ", console, re.MULTILINE), (title, console)


STUDY = dict(schemes=["upwind"], points=40, refinements=3, time_step_exponent=2)
STUDY_CAPTION = "sine, periodic, c = 0.8 at J = 40, dt ~ dx^2, T = 1, J = 40 to 160"


def test_a_study_refined_as_dx_to_a_power_names_the_coarsest_grid_as_the_one_its_c_is_on(tmp_path):
    study = al.convergence(**STUDY)
    assert study.caption == STUDY_CAPTION
    assert console_of("convergence", STUDY, tmp_path).splitlines()[0].startswith(STUDY_CAPTION + ";")
    # The grid the caption names holds the caption's c, in the module and
    # in convergence.csv, and the finer ones a smaller one: c (1/2)^(P - 1)
    # for each halving of dx.
    c, named = re.search(r"c = (\S+) at J = (\d+)", study.caption).groups()
    at = list(study.points).index(int(named))
    assert study.courant_number[at] == float(c)
    assert [float(row["courant_number"]) for row in rows_of(tmp_path / "convergence.csv")] == [0.8, 0.4, 0.2]
    assert list(study.courant_number) == [0.8, 0.4, 0.2]
