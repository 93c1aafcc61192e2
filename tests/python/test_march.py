"""advect_lab.march on a user's own array, against what the mathematics says
the scheme does to it: whole shifts at c = 1, the growth factor G of a Fourier
mode, the mass and the bounds the nonlinear schemes keep."""
import numpy as np
import pytest

import advect_lab as al

P = 64


def mode(theta, points=P):
    j = np.arange(points)
    return np.exp(1j * j * theta)


def march_complex(scheme, u0, u1=None, **options):
    """A linear scheme marches the real and imaginary parts apart."""
    real = al.march(scheme, u0.real.copy(), u1=None if u1 is None else u1.real.copy(), **options)
    imaginary = al.march(scheme, u0.imag.copy(), u1=None if u1 is None else u1.imag.copy(), **options)
    return real + 1j * imaginary


def lax_wendroff(c, z):
    return 1 - 0.5 * c * (1 / z - z) + 0.5 * c * c * (1 / z - 2 + z)


def beam_warming(c, z):
    return 1 - 0.5 * c * (3 - 4 * z + z * z) + 0.5 * c * c * (1 - 2 * z + z * z)


# G of each two-level linear scheme in closed form, z = e^{-i theta} the mode
# at j - 1 over the mode at j.
TWO_LEVEL_G = {
    "ftcs": lambda c, z: 1 - 0.5 * c * (1 / z - z),
    "upwind": lambda c, z: 1 - c * (1 - z),
    "lax-friedrichs": lambda c, z: 0.5 * (1 / z + z) - 0.5 * c * (1 / z - z),
    "lax-wendroff": lax_wendroff,
    "maccormack": lax_wendroff,
    "beam-warming": beam_warming,
    "fromm": lambda c, z: 0.5 * (lax_wendroff(c, z) + beam_warming(c, z)),
}


@pytest.mark.parametrize("scheme", sorted(TWO_LEVEL_G))
@pytest.mark.parametrize("c", [0.3, 0.8])
@pytest.mark.parametrize("m", [1, 5, 16])
def test_a_fourier_mode_grows_by_the_schemes_closed_form_G_each_step(scheme, c, m):
    theta = 2 * np.pi * m / P
    steps = 20
    u = march_complex(scheme, mode(theta), courant=c, steps=steps, levels=[1, steps])
    G = TWO_LEVEL_G[scheme](c, np.exp(-1j * theta))
    np.testing.assert_allclose(u[0], G * mode(theta), rtol=0, atol=1e-14)
    np.testing.assert_allclose(u[1], G**steps * mode(theta), rtol=0, atol=1e-12 * max(1, abs(G) ** steps))


# The physical root of each three-level scheme's quadratic, the one that
# tends to 1 as theta -> 0.
def leapfrog_root(c, theta):
    return -1j * c * np.sin(theta) + np.sqrt(1 - (c * np.sin(theta)) ** 2)


def rhombus_root(c, theta):
    # G^2 = beta (1 - z) G + z, beta = 1 - 2c
    z = np.exp(-1j * theta)
    beta = 1 - 2 * c
    roots = np.roots([1, -beta * (1 - z), -z])
    return roots[np.argmin(np.abs(roots - np.exp(-1j * c * theta)))]


@pytest.mark.parametrize("scheme, root", [("leapfrog", leapfrog_root), ("rhombus", rhombus_root)])
@pytest.mark.parametrize("c", [0.25, 0.7])
def test_a_three_level_scheme_started_on_its_physical_mode_stays_on_it(scheme, root, c):
    theta = 2 * np.pi * 3 / P
    G = root(c, theta)
    steps = 30
    u = march_complex(scheme, mode(theta), u1=G * mode(theta), courant=c, steps=steps, levels=[0, 1, steps])
    np.testing.assert_array_equal(u[0], mode(theta))
    np.testing.assert_allclose(u[1], G * mode(theta), rtol=0, atol=1e-15)
    np.testing.assert_allclose(u[2], G**steps * mode(theta), rtol=0, atol=1e-12)


def whole_values(points=P):
    return np.random.default_rng(7).integers(0, 9, size=points).astype(float)


@pytest.mark.parametrize("scheme", ["upwind", "lax-wendroff", "beam-warming", "fromm", "minmod", "van-leer"])
def test_at_c_1_the_periodic_march_hands_each_value_on_one_point_a_step(scheme):
    u0 = whole_values()
    u = al.march(scheme, u0, courant=1.0, steps=P + 5, levels=[3, P + 5])
    np.testing.assert_array_equal(u[0], np.roll(u0, 3))
    np.testing.assert_array_equal(u[1], np.roll(u0, 5))


def test_the_inflow_domain_brings_in_zeros_and_copies_its_last_point():
    u0 = whole_values()
    u = al.march("upwind", u0, courant=1.0, steps=4, boundary="inflow")[0]
    # point 0 takes the inflow value 0, the last point copies its neighbour
    expected = np.concatenate([np.zeros(4), u0[:-4]])
    expected[-1] = expected[-2]
    np.testing.assert_array_equal(u, expected)


def square_pulse(points=200):
    x = np.arange(points) / points
    return ((x >= 0.2) & (x <= 0.4)).astype(float) + 0.5 * ((x > 0.6) & (x < 0.7))


def total_variation(u):
    return np.abs(np.diff(np.append(u, u[0]))).sum()


@pytest.mark.parametrize("scheme", ["minmod", "superbee", "mc", "van-leer", "mpdata", "weno5", "upwind"])
def test_a_conservative_scheme_keeps_the_mass_on_the_periodic_domain(scheme):
    u0 = square_pulse()
    u = al.march(scheme, u0, courant=0.8, steps=300)[0]
    assert abs(u.sum() - u0.sum()) <= 1e-11 * u0.sum()


@pytest.mark.parametrize("scheme", ["minmod", "superbee", "mc", "van-leer"])
def test_a_limited_scheme_never_raises_the_total_variation(scheme):
    u = al.march(scheme, square_pulse(), courant=0.9, steps=100, levels=range(101))
    variation = [total_variation(level) for level in u]
    assert all(later <= earlier + 1e-12 for earlier, later in zip(variation, variation[1:]))


@pytest.mark.parametrize("passes", [2, 3, 4])
def test_mpdata_keeps_a_non_negative_profile_non_negative_with_any_passes(passes):
    u = al.march("mpdata", square_pulse(), courant=0.9, steps=200, mpdata_passes=passes)[0]
    assert u.min() >= 0.0


def test_more_mpdata_passes_take_back_more_of_upwinds_smearing():
    x = np.arange(200) / 200
    u0 = np.exp(-200 * (x - 0.5) ** 2)
    # one period: the exact solution is the start again
    errors = [np.abs(al.march("mpdata", u0, courant=0.5, steps=400, mpdata_passes=p)[0] - u0).sum() for p in (2, 3, 4)]
    upwind = np.abs(al.march("upwind", u0, courant=0.5, steps=400)[0] - u0).sum()
    assert upwind > errors[0] > errors[1] > errors[2]


def test_the_rows_are_the_levels_in_the_order_asked_and_the_users_array_is_left_as_it_was():
    u0 = square_pulse()
    kept = u0.copy()
    u = al.march("lax-wendroff", u0, courant=0.5, steps=40, levels=[40, 0, 17, 40])
    alone = al.march("lax-wendroff", u0, courant=0.5, steps=17)[0]
    assert u.shape == (4, u0.size) and u.dtype == np.float64
    np.testing.assert_array_equal(u[1], u0)
    np.testing.assert_array_equal(u[2], alone)
    np.testing.assert_array_equal(u[0], u[3])
    np.testing.assert_array_equal(u0, kept)


def test_a_strided_or_integer_array_marches_as_its_float64_values_do():
    u0 = whole_values(2 * P)
    strided = al.march("fromm", u0[::2], courant=0.6, steps=9)
    from_ints = al.march("fromm", u0[::2].astype(np.int64), courant=0.6, steps=9)
    contiguous = al.march("fromm", np.ascontiguousarray(u0[::2]), courant=0.6, steps=9)
    np.testing.assert_array_equal(strided, contiguous)
    np.testing.assert_array_equal(from_ints, contiguous)
    # A float64 view one byte into a buffer: C-ordered, but off the 8-byte
    # boundary a double is read on.
    buffer = np.zeros(8 * P + 1, dtype=np.uint8)
    misaligned = np.frombuffer(buffer.data, dtype=np.float64, count=P, offset=1)
    misaligned[...] = u0[::2]
    assert not misaligned.flags.aligned
    np.testing.assert_array_equal(al.march("fromm", misaligned, courant=0.6, steps=9), contiguous)


def test_a_large_level_swept_in_blocks_on_every_core_hands_on_every_value_at_c_1():
    # Upwind at c = 1 moves each value exactly, so a large level's march, swept
    # in blocks on every core, must hand on every value, blocks' edges included.
    u0 = np.random.default_rng(3).integers(-4, 5, size=300_007).astype(float)
    u = al.march("upwind", u0, courant=1.0, steps=11)[0]
    np.testing.assert_array_equal(u, np.roll(u0, 11))


def test_other_python_threads_run_while_a_march_runs():
    # A march of 2.5 10^9 point updates, about a second: with the GIL
    # released, this thread goes on meanwhile, never held up for more than
    # a share of the march; holding it, the march would stop it throughout.
    import threading
    import time

    started, done = threading.Event(), threading.Event()
    span = {}

    def march():
        started.set()
        begin = time.perf_counter()
        al.march("lax-wendroff", np.zeros(10**6), courant=0.5, steps=2500)
        span["march"] = time.perf_counter() - begin
        done.set()

    thread = threading.Thread(target=march)
    thread.start()
    started.wait()
    longest_wait, last = 0.0, time.perf_counter()
    while not done.is_set():
        now = time.perf_counter()
        longest_wait, last = max(longest_wait, now - last), now
    thread.join()
    assert longest_wait < 0.5 * span["march"]


@pytest.mark.parametrize("scheme", ["lax-wendroff", "leapfrog", "weno5"])
def test_a_stack_of_levels_marches_each_row_with_the_bits_of_its_own_march(scheme):
    x = np.arange(64) / 64
    stack = np.array([np.sin(2 * np.pi * k * x) for k in (1, 2, 3)])
    second = {"u1": np.array([np.sin(2 * np.pi * k * (x - 0.5 / 64)) for k in (1, 2, 3)])} if scheme == "leapfrog" else {}
    marched = al.march(scheme, stack, courant=0.5, steps=40, levels=[40, 0, 20], **second)
    assert marched.shape == (3, 3, 64)
    for k in range(3):
        alone = al.march(scheme, stack[k], courant=0.5, steps=40, levels=[40, 0, 20],
                         **{name: level[k] for name, level in second.items()})
        assert marched[k].tobytes() == alone.tobytes()


def test_an_inflow_enters_the_inflow_domain_and_upwind_at_c_1_carries_g_point_by_point():
    # At c = 1 upwind moves each value one point a step, so level n holds
    # g((n - j) dt) at x_j < t_n, dt = dx = 1 / (P - 1), and u0 beyond.
    points, steps = 33, 20
    u0 = np.full(points, 0.25)
    marched = al.march("upwind", u0, courant=1.0, steps=steps, boundary="inflow", inflow="t*t", levels=[steps])[0]
    dt = 1.0 / (points - 1)
    j = np.arange(points)
    expected = np.where(j < steps, ((steps - j) * dt) ** 2, 0.25)
    assert marched.tobytes() == expected.tobytes()


def test_an_inflow_on_the_periodic_domain_is_refused_naming_it():
    with pytest.raises(al.OptionError) as raised:
        al.march("upwind", np.zeros(10), steps=1, inflow="1")
    assert raised.value.option == "inflow" and "periodic boundary has no inflow edge" in raised.value.message
