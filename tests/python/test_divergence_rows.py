"""A compare whose scheme diverges: the row of the output level where its
values are first not finite holds that level as the march has it, its finite
values and its infinities, as advect_lab.march gives the level from the
same start; each earlier row is finite, each later one NaN, and the measures
say where it went."""
import math

import numpy as np
import pytest

import advect_lab as al

# FTCS at c = 10 multiplies its shortest waves by about 10 a step: from the
# square's rounding it overflows within a few hundred steps, each of them an
# output level, so that the divergence is first seen at an output.
RUN = dict(schemes=["ftcs"], courant=10, points=20, until=200, outputs=400)


def bits_equal(a, b):
    """The same doubles, NaN in the same places."""
    return np.array_equal(np.isnan(a), np.isnan(b)) and np.array_equal(np.nan_to_num(a), np.nan_to_num(b))


def test_the_row_where_a_run_diverges_holds_the_level_as_the_march_has_it():
    with pytest.warns(RuntimeWarning, match="ftcs is unstable at c = 10"):
        r = al.compare(**RUN)
    u = r.u["ftcs"]
    assert list(r.levels) == list(range(401))
    finite_rows = np.isfinite(u).all(axis=1)
    first = int(np.argmin(finite_rows))
    assert 0 < first < 400 and not finite_rows[first] and finite_rows[:first].all()
    assert np.isfinite(u[first]).any(), "the level where the run diverged lost its finite values"
    with pytest.warns(RuntimeWarning, match="ftcs is unstable at c = 10"):
        marched = al.march("ftcs", u[0], courant=10, steps=first)[0]
    assert bits_equal(u[first], marched)
    assert np.isnan(u[first + 1:]).all()
    finite = r.measures["ftcs"]["finite"]
    assert finite[:first].all() and not finite[first:].any()
    assert math.isnan(r.measures["ftcs"]["largest_error"][first])
