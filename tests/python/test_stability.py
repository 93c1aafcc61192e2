"""advect_lab.stability gives the numbers of advect_lab stability's files,
to the bit: stability.csv, amplification.csv, data/stability_diagram.csv and
dispersion.csv; and its G is each scheme's growth factor in closed form."""
import os
import subprocess

import numpy as np
import pytest

import advect_lab as al
from lab_files import command_line, number, rows_of, same

LAB = os.environ["ADVECT_LAB"]

ANALYSES = {
    "every scheme at the defaults": {},
    "a few beyond their stable range": dict(
        schemes=["upwind", "leapfrog", "beam-warming", "fromm", "minmod"], courant=1.2, points=60, until=0.5,
        speed=2.0, wavelength_points=12,
    ),
    "nonlinear schemes alone": dict(schemes=["superbee", "mpdata", "weno5"], courant=0.5),
}


@pytest.fixture(scope="module", params=sorted(ANALYSES))
def analysis(request, tmp_path_factory):
    options = ANALYSES[request.param]
    results = tmp_path_factory.mktemp("stability")
    subprocess.run([LAB, "stability", *command_line(options), "--results-dir", str(results)], check=True,
                   capture_output=True)
    return al.stability(**options), results


def test_each_schemes_row_of_stability_csv(analysis):
    s, results = analysis
    rows = rows_of(results / "stability.csv")
    assert [row["scheme"] for row in rows] == s.schemes
    for row in rows:
        name = row["scheme"]
        assert float(row["courant_number"]) == s.courant
        assert row["verdict"] == s.verdict[name]
        assert float(row["stable_courant_max"]) == s.stable_courant_max[name]
        assert row["stable_range"] == s.stable_range[name]
        if row["largest_amplification"] == "":
            assert name not in s.G and name not in s.modified_equation
            continue
        assert float(row["largest_amplification"]) == s.largest_amplification[name]
        assert float(row["at_theta"]) == s.at_theta[name]
        for mu in ("mu2", "mu3", "mu4"):
            assert float(row[mu]) == s.modified_equation[name][mu]


def test_the_curves_against_theta_and_c_are_amplification_csv_and_the_stability_diagram(analysis):
    s, results = analysis
    linear = [name for name in s.schemes if name in s.G]
    if not linear:
        assert not (results / "amplification.csv").exists()
        return
    table = np.loadtxt(results / "amplification.csv", delimiter=",", skiprows=1, ndmin=2)
    assert np.array_equal(table[:, 0], s.theta)
    diagram = np.loadtxt(results / "data" / "stability_diagram.csv", delimiter=",", skiprows=1, ndmin=2)
    assert np.array_equal(diagram[:, 0], s.diagram_courant)
    for i, name in enumerate(linear):
        assert np.array_equal(table[:, 1 + 2 * i], s.amplification[name]), name
        assert np.array_equal(table[:, 2 + 2 * i], s.phase_speed[name]), name
        assert np.array_equal(diagram[:, 1 + i], s.diagram[name]), name


def test_the_sines_and_the_wave_packets_dispersion_is_dispersion_csv(analysis):
    s, results = analysis
    path = results / "dispersion.csv"
    rows = rows_of(path) if path.exists() else []
    assert [row["scheme"] for row in rows] == list(s.dispersion)
    for row in rows:
        mine = s.dispersion[row["scheme"]]
        assert int(row["points"]) == s.intervals and int(row["steps"]) == s.steps
        assert float(row["end_time"]) == s.end_time
        for column, value in mine.items():
            assert same(number(row[column]), value), column


def test_G_is_each_schemes_growth_factor_in_closed_form():
    c = 0.6
    s = al.stability(schemes=["lax-wendroff", "upwind", "leapfrog"], courant=c)
    theta = s.theta
    np.testing.assert_allclose(s.G["lax-wendroff"], 1 - 1j * c * np.sin(theta) - c * c * (1 - np.cos(theta)),
                               rtol=0, atol=1e-15)
    np.testing.assert_allclose(s.G["upwind"], 1 - c * (1 - np.exp(-1j * theta)), rtol=0, atol=1e-15)
    # Leapfrog's roots of G^2 + 2 i c sin(theta) G - 1 = 0, both on |G| = 1 for c < 1.
    G = s.G["leapfrog"]
    np.testing.assert_allclose(G**2 + 2j * c * np.sin(theta)[:, None] * G - 1, 0, atol=1e-15)
    np.testing.assert_allclose(np.abs(G), 1, atol=1e-15)
    assert (s.G["upwind"].shape, s.G["leapfrog"].shape) == ((theta.size,), (theta.size, 2))
    for name in s.G:
        np.testing.assert_allclose(np.abs(s.G[name]).reshape(theta.size, -1).max(axis=1), s.amplification[name],
                                   rtol=4e-16)
