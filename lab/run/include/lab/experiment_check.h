#pragma once

// Whether an experiment can run, checked before any work starts: the command
// line and any other caller of the library meet the same checks and the same
// messages, each naming the option at fault as the command line spells it.

#include "lab/experiment.h"
#include "lab/fault.h"

#include <string>

namespace lab {

// The ends of the options' ranges (experiment_options.h). check_experiment
// holds every caller to them; the help quotes them.
inline constexpr double largest_courant_number = 10.0; // 0 < c <= this
inline constexpr int fewest_intervals = 4;
inline constexpr int most_intervals = 100'000'000;
inline constexpr int most_outputs = 1'000'000;
// WENO's epsilon: its square and the weights' divisors stay normal doubles.
inline constexpr double smallest_weno_epsilon = 1e-100;
inline constexpr double largest_weno_epsilon = 1e100;

// Nothing where the experiment can run, or the fault that says why not
// ({"--points", "weno5 needs at least 6 points"}).
or_fault<void> check_experiment(const experiment& settings);

} // namespace lab
