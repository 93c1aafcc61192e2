/*
 * Turns one set of options into a ladder of grids, each with twice the points of the one before,
 * and compares the errors between neighbours. choose_study settles the coarsest experiment and
 * refuses a ladder whose finest grid cannot be run. lay_out_study expands that experiment into the
 * vector of grids which the caption, the storage and update totals and run_study all take. Results
 * come back in the order of the grids, so observed_order can be given the final measures of two
 * neighbours, the coarser first.
 */
#include "lab/convergence_study.h"

#include "lab/correctly_rounded.h"
#include "lab/experiment_check.h"
#include "lab/number_text.h"

#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>
#include <string>

namespace lab {

or_fault<experiment> choose_study(const experiment_options& options)
{
    experiment_options coarsest = options;
    // The options are checked with one output because lay_out_study gives every grid just one.
    coarsest.outputs = 1;
    or_fault<experiment> chosen = choose_experiment(coarsest);
    if (!chosen)
        return chosen;
    const int refinements = options.refinements;
    // Widened before the shift, so that a product beyond int reaches the comparison intact: 40
    // intervals and 7 refinements give 40 * 2^6 = 2560. The shift needs refinements to be at least
    // 1.
    const long long finest = static_cast<long long>(options.intervals) << (refinements - 1);
    if (finest > most_intervals)
        return fault{.option = "--refinements",
                     .message = "the finest grid, " + std::to_string(options.intervals) + " * 2^"
                                + std::to_string(refinements - 1) + " = " + std::to_string(finest)
                                + " points, is more than " + std::to_string(most_intervals)};
    // With P other than 1 the finest grid has the study's extreme c and the
    // most steps (for P > 0): what it cannot run, the study cannot.
    if (options.time_step_exponent != 1.0) {
        // Laid out only after the bound on the finest grid has passed, since lay_out_study shifts
        // the intervals without widening them.
        const std::vector<study_grid> grids = lay_out_study(*chosen, refinements, options.time_step_exponent);
        const experiment& finest_grid = grids.back().settings;
        // The fault is reported against the exponent, and the option that the check itself named
        // moves into the message.
        if (const or_fault<void> checked = check_experiment(finest_grid); !checked)
            return fault{.option = "--time-step-exponent",
                         .message = "on the finest grid, J = " + std::to_string(finest_grid.intervals) + ", where c = "
                                    + console_number(finest_grid.courant_number) + ", " + checked.why_not().option
                                    + ": " + checked.why_not().message};
    }
    return chosen;
}

namespace {

double study_courant_number(double coarsest, int k, double time_step_exponent)
{
    if (time_step_exponent == 1.0)
        return coarsest;
    // With c = 0.8, P = 1.25 and k = 2 the exponent is -0.5 and c falls to about 0.566; with P
    // below 1 it is positive and c grows with k.
    const double exponent = -(static_cast<double>(k) * (time_step_exponent - 1.0));
    return coarsest * correctly_rounded_pow(2.0, exponent);
}

} // namespace

std::vector<study_grid> lay_out_study(const experiment& coarsest, int refinements, double time_step_exponent)
{
    std::vector<study_grid> grids;
    for (int k = 0; k < refinements; ++k) {
        experiment settings = coarsest;
        settings.intervals = coarsest.intervals << k;
        settings.courant_number = study_courant_number(coarsest.courant_number, k, time_step_exponent);
        // Only the end time is measured: the error there is the study's.
        settings.outputs = 1;
        settings.measured_levels = 0;
        // The grid is computed from the finished settings, and before they are moved into the
        // vector.
        experiment_grid grid = lay_out_grid(settings);
        grids.push_back({std::move(settings), std::move(grid)});
    }
    return grids;
}

// Needs at least one grid, as it reads the first and the last.
std::string study_caption(const std::vector<study_grid>& grids, double time_step_exponent)
{
    const experiment& coarsest = grids.front().settings;
    const std::string inflow = coarsest.inflow ? " g(t) = " + caption_profile(coarsest.inflow->text()) : "";
    const std::string rule = time_step_exponent == 1.0 ? ""
                                                       : " at J = " + std::to_string(coarsest.intervals) + ", dt ~ dx^"
                                                             + console_number(time_step_exponent);
    return caption_profile(coarsest.profile.name()) + ", " + std::string(coarsest.boundary->caption) + inflow + ", c = "
           + console_number(coarsest.courant_number) + rule + ", T = " + console_number(coarsest.end_time) + ", J = "
           + std::to_string(coarsest.intervals) + " to " + std::to_string(grids.back().settings.intervals);
}

std::size_t study_storage_bytes(const std::vector<study_grid>& grids)
{
    // Saturated rather than wrapped, as each grid's storage is.
    std::size_t bytes = 0;
    for (const study_grid& study : grids) {
        const std::size_t grid_bytes = experiment_storage_bytes(study.settings, study.grid);
        // Comparing with the room left keeps the test itself from wrapping. Once bytes is at the
        // maximum the room is 0, so it stays there.
        bytes = grid_bytes > std::numeric_limits<std::size_t>::max() - bytes ? std::numeric_limits<std::size_t>::max()
                                                                             : bytes + grid_bytes;
    }
    return bytes;
}

long long study_updates(const std::vector<study_grid>& grids)
{
    long long updates = 0;
    for (const study_grid& study : grids)
        updates += experiment_updates(study.settings, study.grid);
    return updates;
}

std::vector<experiment_result> run_study(const std::vector<study_grid>& grids, run_control& control)
{
    // Sized beforehand, so that each task writes only its own element and needs no lock.
    std::vector<experiment_result> results(grids.size());
    tbb::parallel_for(std::size_t{0}, grids.size(), [&](std::size_t g) {
        results[g] = run_experiment(grids[g].settings, grids[g].grid, control);
    });
    return results;
}

// Errors of 0.04 and then 0.01 give log2(4) = 2; an error that grows on the finer grid gives a
// negative order.
std::optional<double> observed_order(const level_measures& coarse, const level_measures& fine, const error_norm& norm)
{
    if (!coarse.finite || !fine.finite)
        return std::nullopt;
    // The norm's column holds a pointer to a member of level_measures, so the same code reads
    // whichever error the norm names.
    const double coarse_error = coarse.*norm.error->cell;
    const double fine_error = fine.*norm.error->cell;
    // An error beyond the double range is infinite here and has no order either.
    if (!(coarse_error > 0.0) || !(fine_error > 0.0) || !std::isfinite(coarse_error) || !std::isfinite(fine_error))
        return std::nullopt;
    return correctly_rounded_log2(coarse_error / fine_error);
}

} // namespace lab
