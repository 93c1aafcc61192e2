"""A profile f(x) and an inflow g(t) as Python callables on numpy arrays,
beside expressions. The exact solution of a callable is its own values at
the feet of the characteristics, to its own rounding: where a callable and
an expression round alike, every byte of the run is the same; and where a
callable is evaluated in numpy's own functions, the orders are the
schemes'."""
import numpy as np
import pytest

import advect_lab as al

SAME = [
    dict(profile=(lambda x: x, "x")),
    dict(profile=(lambda x: x * x - 0.25, "x*x-0.25")),
    dict(profile=(lambda x: x * x, "x*x"), inflow=(lambda t: 1 + t * t, "1+t*t"), boundary="inflow"),
    dict(inflow=(lambda t: 0.5 * t, "0.5*t"), boundary="inflow", profile="square"),
]


def split(row, which):
    return {k: (v[which] if isinstance(v, tuple) else v) for k, v in row.items()}


@pytest.mark.parametrize("row", SAME, ids=lambda row: ", ".join(f"{k}={v[1]}" for k, v in row.items()
                                                                 if isinstance(v, tuple)))
def test_a_callable_gives_the_bytes_of_the_expression_that_rounds_alike(row):
    keywords = dict(schemes=["upwind", "lax-wendroff", "weno5"], points=64, until=0.5, courant=0.5)
    called = al.compare(**keywords, **split(row, 0))
    written = al.compare(**keywords, **split(row, 1))
    assert called.to_csv() == written.to_csv()
    for name in written.u:
        assert called.u[name].tobytes() == written.u[name].tobytes()
    assert called.exact.tobytes() == written.exact.tobytes()


def test_a_callable_on_a_level_shared_among_the_cores_gives_the_bits_of_one_thread():
    # The exact solution's level is shared among the cores in pieces of 2^14
    # points: eight of them, each calling the callable from its own thread.
    keywords = dict(schemes=["lax-wendroff"], points=2**17, profile=lambda x: np.cos(2 * np.pi * x), until=0.002,
                    outputs=1, measured_levels=2)
    assert al.compare(**keywords).to_csv() == al.compare(**keywords, threads=1).to_csv()


def test_a_callable_sine_refines_at_each_schemes_order():
    c = al.convergence(schemes=["upwind", "lax-wendroff"], profile=lambda x: np.sin(2 * np.pi * x), refinements=4)
    assert c.orders["upwind"]["l2_order"][-1] == pytest.approx(1, abs=0.05)
    assert c.orders["lax-wendroff"]["l2_order"][-1] == pytest.approx(2, abs=0.05)


def test_a_march_takes_a_callable_inflow_as_its_expression():
    u0 = np.zeros(33)
    called = al.march("upwind", u0, courant=0.5, steps=30, boundary="inflow", inflow=lambda t: np.sqrt(t))
    written = al.march("upwind", u0, courant=0.5, steps=30, boundary="inflow", inflow="sqrt(t)")
    assert called.tobytes() == written.tobytes()


def test_a_callable_that_raises_or_returns_the_wrong_values_stops_the_call_with_its_words():
    with pytest.raises(ZeroDivisionError):
        al.compare(profile=lambda x: 1 / 0)
    with pytest.raises(al.OptionError) as raised:
        al.compare(profile=lambda x: x[:3])
    assert raised.value.option == "profile" and "returned 3 values for an array of" in raised.value.message
    with pytest.raises(al.OptionError) as raised:
        al.compare(inflow=lambda t: t)
    assert raised.value.option == "inflow" and "periodic boundary has no inflow edge" in raised.value.message
    with pytest.raises(al.OptionError) as raised:
        al.compare(profile=lambda x: 1 / (x - 0.505))
    assert raised.value.option == "profile"
