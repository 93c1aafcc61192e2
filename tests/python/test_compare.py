"""advect_lab.compare is advect_lab compare in one process, to the bit: its
to_csv() is comparison.csv, its u and exact hold what data/*_profiles.csv
samples of every output level, its measures are the table's cells and its
largest-error curve is data/*_largest_error.csv; and a march on the user's
array gives the bits of the same scheme run by the lab."""
import math
import os
import subprocess
import warnings

import numpy as np
import pytest

import advect_lab as al
from lab_files import command_line

LAB = os.environ["ADVECT_LAB"]

# Each built-in profile and one of the user's own, both boundaries, the
# three-level schemes, the multi-stage ones (MPDATA with 2 and 3 passes,
# WENO5), a scheme that diverges, and the lab's own choice of measured
# levels beside one of the user's.
EXPERIMENTS = {
    "the textbook comparison": {},
    "square, inflow, three-level and multi-stage": dict(
        schemes=["leapfrog", "rhombus", "mpdata", "weno5"], profile="square", boundary="inflow", points=60, until=0.5
    ),
    "sine, periodic, more outputs": dict(
        schemes="upwind,lax-wendroff,beam-warming", profile="sine", points=80, courant=0.5, until=2, outputs=7
    ),
    "wave packet, inflow, MPDATA of 3 passes": dict(
        schemes=["mpdata", "fromm", "superbee"], profile="wave-packet", boundary="inflow", points=120,
        courant=0.9, until=0.4, mpdata_passes=3, measured_levels=17,
    ),
    "the user's profile, faster": dict(
        schemes=["minmod", "van-leer", "leapfrog", "maccormack"], profile="exp(-100*(x-0.75)^2)", speed=2.5,
        until=0.3, outputs=3,
    ),
    "FTCS diverging": dict(schemes=["ftcs", "upwind"], courant=10, points=20, until=40, outputs=5),
}


def read_blocks(path):
    """gnuplot's blocks of x, u, exact, each after its '# t = ' line."""
    blocks = []
    for line in path.read_text().splitlines():
        if line.startswith("# t = "):
            blocks.append((float(line[len("# t = "):]), []))
        elif line and not line.startswith("#"):
            blocks[-1][1].append([float(cell) for cell in line.split(",")])
    return [(t, np.array(rows)) for t, rows in blocks]


def same_bits(a, b):
    return np.array_equal(np.asarray(a).view(np.uint64), np.asarray(b).view(np.uint64))


@pytest.fixture(scope="module", params=sorted(EXPERIMENTS))
def experiment(request, tmp_path_factory):
    options = EXPERIMENTS[request.param]
    results = tmp_path_factory.mktemp("compare")
    subprocess.run([LAB, "compare", *command_line(options), "--results-dir", str(results)], check=True,
                   capture_output=True)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # FTCS is unstable: that is an experiment too
        comparison = al.compare(**options)
    return comparison, results


def test_to_csv_is_the_command_lines_comparison_csv(experiment):
    comparison, results = experiment
    assert comparison.to_csv() == (results / "comparison.csv").read_text()


def test_the_arrays_hold_the_bits_of_every_point_the_profiles_data_holds(experiment):
    comparison, results = experiment
    points = comparison.x.size
    for name, u in comparison.u.items():
        assert u.shape == (comparison.levels.size, points) and comparison.exact.shape == u.shape
        blocks = read_blocks(results / "data" / f"{name}_profiles.csv")
        assert blocks, name
        for k, (time, rows) in enumerate(blocks):
            assert time == comparison.times[k]
            # Every point is kept on a grid of this size; the periodic one
            # closes at x = 1 with the values of x = 0.
            assert same_bits(rows[:points, 0], comparison.x)
            assert same_bits(rows[:points, 1], u[k]), f"{name} at t = {time}"
            assert same_bits(rows[:points, 2], comparison.exact[k])
        # After a divergence the file has no block, and the array NaN.
        assert np.isnan(u[len(blocks):]).all()


def test_the_measures_are_the_tables_cells_and_the_curve_the_error_data(experiment):
    comparison, results = experiment
    lines = (results / "comparison.csv").read_text().splitlines()
    header = lines[0].split(",")
    for name, measures in comparison.measures.items():
        rows = [dict(zip(header, line.split(","))) for line in lines[1:] if line.startswith(name + ",")]
        assert len(rows) == comparison.levels.size
        for k, row in enumerate(rows):
            assert measures["time"][k] == float(row["time"])
            assert measures["finite"][k] == (row["status"] != "diverged")
            for column in header[4:]:
                cell = row[column]
                assert (math.isnan(measures[column][k]) if cell == "" else measures[column][k] == float(cell)), column
        curve = np.loadtxt(results / "data" / f"{name}_largest_error.csv", delimiter=",", ndmin=2)
        mine = comparison.largest_error_curve[name]
        assert same_bits(curve[:, 0], mine["time"]) and same_bits(curve[:, 1], mine["largest_error"])
        assert same_bits(curve[:, 2], mine["l1_error"])


@pytest.mark.parametrize("call", [
    lambda: al.compare(schemes=["ftcs", "upwind"], points=20, until=0.5),
    lambda: al.march("ftcs", np.zeros(20), courant=0.8, steps=1),
], ids=["a run", "a march on the user's array"])
def test_a_scheme_unstable_at_the_runs_c_warns_as_the_command_line_does(call):
    with pytest.warns(RuntimeWarning, match="ftcs is unstable at c = 0.8: a mode grows by up to 1.280625 per step"):
        call()


# Every scheme of the catalogue, and the options that shape a scheme's stages.
MARCHES = [(s.name, {}) for s in al.schemes()] + [
    ("mpdata", dict(mpdata_passes=4)),
    ("weno5", dict(time_integrator="rk4")),
    ("weno5", dict(weno_epsilon=1e-20)),
]


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("boundary", ["periodic", "inflow"])
@pytest.mark.parametrize("scheme, shaping", MARCHES)
def test_a_march_on_the_users_array_gives_the_bits_of_the_lab_run_of_that_scheme(scheme, shaping, boundary):
    # Ten steps, each an output level: level 1 is the lab's second starting
    # level of a three-level scheme, the exact solution at dt.
    comparison = al.compare(schemes=[scheme], profile="gaussian-square", boundary=boundary, points=64,
                            courant=0.7, until=10 * 0.7 / 64, outputs=10, **shaping)
    u = comparison.u[scheme]
    assert comparison.steps == 10
    second = u[1] if al.schemes()[[s.name for s in al.schemes()].index(scheme)].levels == 3 else None
    marched = al.march(scheme, u[0], courant=0.7, steps=10, boundary=boundary, levels=range(11), u1=second,
                       **shaping)
    assert same_bits(marched, u)
