#pragma once

// What the lab measures of a level against the exact solution, over the
// domain's points, every sum taken in increasing j. While the values are
// finite every measure is measured: a sum that overflows is taken again from
// the values scaled by a power of two, and a measure whose true value lies
// beyond the largest double is infinite here, to be left out of every file
// with the reason given.

#include <span>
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

// The figures of one level; `wraps` adds the term that joins the last point
// to the first on the periodic domain.
level_measures measure_level(std::span<const double> u, std::span<const double> exact, double grid_spacing,
                            bool wraps);

bool all_finite(std::span<const double> u);

// The points a figure keeps of a curve of many: all of them up to
// `most_points`, else per bucket of neighbouring points the smallest and the
// largest value of each curve given, so that no overshoot is hidden.
std::vector<int> kept_points(std::span<const std::span<const double>> curves, int most_points);

} // namespace lab
