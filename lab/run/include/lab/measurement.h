#pragma once

// What the lab measures of a level against the exact solution, over the
// domain's points, every sum taken in increasing j. While the values are
// finite every measure is measured: a sum that overflows is taken again from
// the values scaled by a power of two, and a measure whose true value lies
// beyond the largest double is infinite here, to be left out of every file
// with the reason given.

#include "lab/table.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lab {

struct level_measures {
    int level;
    double time;
    bool finite; // false once a value is NaN or infinite: the run has diverged, and nothing else does
    double largest_error;
    double l1_error; // dx sum |e|
    double l2_error; // sqrt(dx sum e^2)
    double smallest_value;
    double largest_value;
    double mass;           // dx sum u
    double mass_change;    // mass less the mass at t = 0
    double exact_integral; // of the exact solution over the domain
    double total_variation;
};

// One measure as every table shows it: its column in the CSV files, its
// title on the console, and where a level keeps it. The rows' order is the
// columns' order in the console, in comparison.csv and in the lab's digests.
using measure_column = table_column<double level_measures::*>;

inline constexpr std::array measure_columns{
    measure_column{.csv_name = "largest_error", .title = "largest error", .cell = &level_measures::largest_error},
    measure_column{.csv_name = "l1_error", .title = "L1 error", .cell = &level_measures::l1_error},
    measure_column{.csv_name = "l2_error", .title = "L2 error", .cell = &level_measures::l2_error},
    measure_column{.csv_name = "smallest_value", .title = "smallest u", .cell = &level_measures::smallest_value},
    measure_column{.csv_name = "largest_value", .title = "largest u", .cell = &level_measures::largest_value},
    measure_column{.csv_name = "mass", .title = "mass", .cell = &level_measures::mass},
    measure_column{.csv_name = "mass_change", .title = "mass change", .cell = &level_measures::mass_change},
    measure_column{.csv_name = "exact_integral", .title = "exact integral", .cell = &level_measures::exact_integral},
    measure_column{.csv_name = "total_variation", .title = "total variation", .cell = &level_measures::total_variation},
};

// A measure of the level as every table holds it: nothing, an empty cell,
// once the level has diverged or where its true value lies beyond the
// largest double.
std::optional<double> tabled(const level_measures& measures, double value);

// The measures of one level; `wraps` adds the term that joins the last point
// to the first on the periodic domain.
level_measures measure_level(std::span<const double> u, std::span<const double> exact, double grid_spacing,
                            bool wraps);

bool all_finite(std::span<const double> u);

// What a level that is only on the error curves needs: whether every value
// is finite and, where so, the largest error, the L1 error and the smallest
// and largest value, the other measures left 0. Computed on every core, in
// blocks of a fixed size whose sums are added in increasing j, so that the
// bits do not depend on the number of cores.
level_measures measure_curve_level(std::span<const double> u, std::span<const double> exact, double grid_spacing);

// The points a figure keeps of a curve of many: all of them up to
// `most_points`, else per bucket of neighbouring points the smallest and the
// largest value of each curve given, so that no overshoot is hidden.
std::vector<int> kept_points(std::span<const std::span<const double>> curves, int most_points);

} // namespace lab
