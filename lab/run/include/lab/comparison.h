#pragma once

// A comparison of schemes with the exact solution as a table: one row per
// scheme and output time, the measures in their columns' order, every number
// in full precision. No NaN or infinity is ever written: a diverged level
// has its status and empty cells.

#include "lab/experiment.h"

#include <span>
#include <string>
#include <string_view>

namespace lab {

enum class run_kind {
    programs, // the four programs' cases: a program column, and each its own c
    compare,  // one experiment: c and the grid in the caption
};

inline constexpr std::string_view comparison_table_name = "comparison.csv";

// "ok", or "diverged" once a value is not finite.
std::string_view status_text(const level_measures& measures);

// A comparison's status of a scheme at a level, from the run's own numbers:
// "bounded" while its values keep within growth_past_profile times the
// profile's range of it (level 0's, the outcome's first output), "growing"
// once they run further, "diverged" once a value is not finite.
std::string_view comparison_status(const scheme_outcome& outcome, const level_measures& measures);

// A measure's cell as a person reads it, on the console and on the page: six
// digits; "> 1.8e308" where its true value lies beyond the largest double,
// although every value is finite; nothing once the level has diverged.
std::string measure_text(const level_measures& measures, double value);

// comparison.csv's bytes.
std::string format_comparison_csv(run_kind kind, std::span<const scheme_outcome> outcomes);

} // namespace lab
