"""csv_numbers.py RESULTS C A J K T

The number cells of every CSV under RESULTS, as a reader meets them: each is
the shortest decimal text of its double, and those that the settings of
`compare --courant C --speed A --points J --outputs K --until T` (in
RESULTS/compare, convergence and stability beside it) fix read back to the
bits the arithmetic gives: the Courant number as typed, dx = 1/J, the times
n dt with dt = (C dx) / A, and the positions j dx.
"""
import csv
import math
import pathlib
import sys

results = pathlib.Path(sys.argv[1])
courant, speed, points, outputs, until = (float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]),
                                          int(sys.argv[5]), float(sys.argv[6]))
faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def number(cell):
    try:
        return float(cell)
    except ValueError:
        return None


def digits(text):
    """The significant digits of a decimal text, without sign, point or exponent."""
    mantissa = text.lower().lstrip("+-").split("e")[0].replace(".", "")
    return mantissa.strip("0") or "0"


def rows(path):
    with open(path, newline="") as file:
        return [row for row in csv.reader(line for line in file if not line.startswith("#")) if row]


def time_step(dx, a):
    return (courant * dx) / a


def is_whole_steps(value, dt):
    n = math.floor(value / dt + 0.5)
    return float(n) * dt == value


for path in sorted(results.rglob("*.csv")):
    table = rows(path)
    for r, row in enumerate(table):
        for cell in row:
            value = number(cell)
            if value is not None and math.isfinite(value) and digits(cell) != digits(repr(value)):
                fault(f"{path.relative_to(results)} row {r + 1}", f"'{cell}' is not the shortest text of {value!r}")

# compare: the Courant number, and the output times n dt at n = round(k N / K).
dx = 1.0 / points
dt = time_step(dx, speed)
steps = math.floor(until / dt + 0.5)
levels = [(2 * k * steps + outputs) // (2 * outputs) for k in range(outputs + 1)]
expected_times = [float(n) * dt for n in levels]
table = rows(results / "compare/comparison.csv")
header = table[0]
for scheme in sorted({row[0] for row in table[1:]}):
    these = [row for row in table[1:] if row[0] == scheme]
    times = [float(row[header.index("time")]) for row in these]
    if times != expected_times:
        fault(f"comparison.csv, {scheme}", f"times {times}, expected {expected_times}")
    for row in these:
        if float(row[header.index("courant_number")]) != courant:
            fault("comparison.csv", f"courant_number {row[header.index('courant_number')]}")
for path in sorted((results / "compare/data").glob("*_largest_error.csv")):
    for row in rows(path):
        if not is_whole_steps(float(row[0]), dt):
            fault(path.name, f"t = {row[0]} is no whole number of steps of {dt!r}")
for path in sorted((results / "compare/data").glob("*_profiles.csv")):
    for row in rows(path):
        x = float(row[0])
        j = math.floor(x / dx + 0.5)
        if float(j) * dx != x:
            fault(path.name, f"x = {row[0]} is not j dx")

# convergence: dx = 1/J on each grid, and T = N dt.
table = rows(results / "convergence/convergence.csv")
header = table[0]
for row in table[1:]:
    grid_points = int(row[header.index("points")])
    grid_dx = 1.0 / grid_points
    if float(row[header.index("grid_spacing")]) != grid_dx:
        fault("convergence.csv", f"grid_spacing {row[header.index('grid_spacing')]} on J = {grid_points}")
    end = float(int(row[header.index("steps")])) * time_step(grid_dx, speed)
    if float(row[header.index("end_time")]) != end:
        fault("convergence.csv", f"end_time {row[header.index('end_time')]}, expected {end!r}")

# stability: the Courant number of every row that has one.
for name in ("stability.csv", "dispersion.csv"):
    table = rows(results / "stability" / name)
    header = table[0]
    for row in table[1:]:
        if float(row[header.index("courant_number")]) != courant:
            fault(name, f"courant_number {row[header.index('courant_number')]}")

for text in faults[:20]:
    print(text, file=sys.stderr)
sys.exit(1 if faults else 0)
