#pragma once

// A refinement study: one experiment on J0, 2 J0, .., 2^(K-1) J0 points, each
// scheme's errors at the end time on every grid and the observed order
// log2(E(J) / E(2J)) between neighbouring grids, as every front reports it.

#include "lab/experiment.h"
#include "lab/experiment_options.h"
#include "lab/fault.h"
#include "lab/measurement.h"

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// One grid of a refinement study.
struct study_grid {
    experiment settings;
    experiment_grid grid;
};
// outcomes[g][s]: scheme s on grid g, its final level at outputs.back().
using study_outcomes = std::vector<std::vector<scheme_outcome>>;

// The study's experiment on its coarsest grid, --points being J0, whose
// finest grid, J0 2^(K-1), is within the points a grid may have, and, where
// the time step falls as dx^P with P other than 1, can run as its c and its
// steps are; or why not.
or_fault<experiment> choose_study(const experiment_options& options);

// The K grids of the study, each measured at its end time alone. Grid k, dx
// = dx0 / 2^k, steps at dt = (c dx0 / a) (dx / dx0)^P: its c is
// c 2^(-k (P - 1)), rounded as c * 2^(-(k * (P - 1))) with the power
// correctly rounded, and c itself on every grid where P = 1.
std::vector<study_grid> lay_out_study(const experiment& coarsest, int refinements, double time_step_exponent = 1.0);

// "sine, periodic, c = 0.8, T = 1, J = 40 to 2560": the study as its
// figure's title and the console name it; where the time step falls as
// dx^P with P other than 1, "c = 0.8 at J = 40, dt ~ dx^1.25".
std::string study_caption(const std::vector<study_grid>& grids, double time_step_exponent = 1.0);

// What the study holds at its peak, every grid marching at once, and its
// point updates.
std::size_t study_storage_bytes(const std::vector<study_grid>& grids);
long long study_updates(const std::vector<study_grid>& grids);

// The grids in parallel, and each grid's schemes in parallel inside it; no
// march depends on another, so the bits are one thread's. One result per
// grid.
std::vector<experiment_result> run_study(const std::vector<study_grid>& grids, run_control& control);

// The measure column that holds the member.
constexpr const measure_column* measure_column_of(double level_measures::*member)
{
    for (const measure_column& column : measure_columns)
        if (column.cell == member)
            return &column;
    throw std::logic_error("no measure column holds this member");
}

// One norm of the error: its measure, named as every table names it, and
// the column of its observed order.
struct error_norm {
    const measure_column* error;
    std::string_view order_csv_name;
    std::string_view order_title;
};

// The norms in the order the study's files give them.
inline constexpr std::array error_norms{
    error_norm{.error = measure_column_of(&level_measures::l1_error), .order_csv_name = "l1_order",
               .order_title = "L1 order"},
    error_norm{.error = measure_column_of(&level_measures::l2_error), .order_csv_name = "l2_order",
               .order_title = "L2 order"},
    error_norm{.error = measure_column_of(&level_measures::largest_error), .order_csv_name = "largest_order",
               .order_title = "largest-error order"},
};

// The place in error_norms of the norm of that measure.
constexpr std::size_t error_norm_index(double level_measures::*member)
{
    for (std::size_t k = 0; k < error_norms.size(); ++k)
        if (error_norms[k].error->cell == member)
            return k;
    throw std::logic_error("no error norm holds this member");
}

constexpr const error_norm& error_norm_of(double level_measures::*member)
{
    return error_norms[error_norm_index(member)];
}

// log2(E(J) / E(2J)) of the norm, or nothing where either run diverged or
// the finer error is 0 (an exact scheme has no order) or either error lies
// beyond the double range.
std::optional<double> observed_order(const level_measures& coarse, const level_measures& fine, const error_norm& norm);

} // namespace lab
