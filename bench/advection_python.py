"""The lab's speed comparison run written in numpy or numba: one scheme on the
periodic domain, J points, sin(2 pi x) at c = 0.8 to T, the largest, L1 and L2
errors at t = 0 and at T against the exact solution, written as a small CSV.

    python3 advection_python.py numpy|numba upwind|lax-wendroff J T OUT.csv

It is a yardstick for the whole process, not a second implementation of the
lab: its libm sin and numpy's sums need not give the lab's bits.
"""
import sys

import numpy as np


def upwind_numpy(u, c, steps):
    for _ in range(steps):
        u = u - c * (u - np.roll(u, 1))
    return u


def lax_wendroff_numpy(u, c, steps):
    half_c = 0.5 * c
    half_c2 = half_c * c
    for _ in range(steps):
        right = np.roll(u, -1)
        left = np.roll(u, 1)
        u = (u - half_c * (right - left)) + half_c2 * ((right - 2.0 * u) + left)
    return u


def numba_marches():
    import numba

    @numba.njit(cache=False, fastmath=False)
    def upwind(u, c, steps):
        n = u.size
        nxt = np.empty_like(u)
        for _ in range(steps):
            nxt[0] = u[0] - c * (u[0] - u[n - 1])
            for j in range(1, n):
                nxt[j] = u[j] - c * (u[j] - u[j - 1])
            u, nxt = nxt, u
        return u

    @numba.njit(cache=False, fastmath=False)
    def lax_wendroff(u, c, steps):
        n = u.size
        nxt = np.empty_like(u)
        half_c = 0.5 * c
        half_c2 = half_c * c
        for _ in range(steps):
            for j in range(n):
                left = u[j - 1] if j > 0 else u[n - 1]
                right = u[j + 1] if j < n - 1 else u[0]
                nxt[j] = (u[j] - half_c * (right - left)) + half_c2 * ((right - 2.0 * u[j]) + left)
            u, nxt = nxt, u
        return u

    return {"upwind": upwind, "lax-wendroff": lax_wendroff}


def errors(u, x, t, dx):
    e = u - np.sin(2.0 * np.pi * ((x - t) % 1.0))
    return np.max(np.abs(e)), dx * np.sum(np.abs(e)), np.sqrt(dx * np.sum(e * e))


def main():
    kind, scheme, points, end_time, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
    c = 0.8
    dx = 1.0 / points
    dt = c * dx
    steps = round(end_time / dt)
    x = np.arange(points) * dx
    u = np.sin(2.0 * np.pi * x)
    if kind == "numpy":
        march = {"upwind": upwind_numpy, "lax-wendroff": lax_wendroff_numpy}[scheme]
    else:
        march = numba_marches()[scheme]
    rows = [(0.0, *errors(u, x, 0.0, dx))]
    u = march(u, c, steps)
    rows.append((steps * dt, *errors(u, x, steps * dt, dx)))
    with open(out, "w") as table:
        table.write("t,largest_error,l1_error,l2_error\n")
        for row in rows:
            table.write(",".join(repr(float(v)) for v in row) + "\n")


if __name__ == "__main__":
    main()
