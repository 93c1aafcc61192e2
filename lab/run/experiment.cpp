/*
 * Lays out the grid and time levels of an experiment, records what each scheme did at the visited
 * levels, and judges whether a scheme outgrew its profile. The time step follows from the Courant
 * number, the spacing and one speed, so set_largest_speed has to run before lay_out_grid when the
 * speed varies. The level lists are ascending and free of duplicates, which the binary searches,
 * the merging and the runner's visits rely on.
 */
#include "lab/experiment.h"

#include "lab/number_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lab {

namespace {

// dt = (c dx) / a, so that a dt / dx gives back c to rounding; the schemes
// take the c asked for itself.
double time_step_of(const experiment& settings, double grid_spacing)
{
    const double distance = settings.courant_number * grid_spacing;
    return distance / settings.speed;
}

} // namespace

// Level 0 must be recorded before any other output level, because it sets starting_mass, which the
// caller keeps for each scheme and from which later mass changes are taken.
level_measures record_level_measures(const level_bookkeeping& book, const visited_level& level, double& starting_mass,
                                     scheme_outcome& outcome)
{
    // Every measure at an output level (level 0 among them, whose mass is
    // the start's); a level only on the curves or the animation needs no
    // more than its largest error and whether its values are finite.
    const bool output = std::binary_search(book.output_levels.begin(), book.output_levels.end(), level.n);
    level_measures measures = output ? measure_level(level.u, level.exact, book.grid_spacing, book.variation_wraps)
                                    : measure_curve_level(level.u, level.exact, book.grid_spacing);
    measures.level = level.n;
    measures.time = level.time;
    if (level.n == 0)
        starting_mass = measures.mass;
    if (output) {
        measures.mass_change = measures.mass - starting_mass;
        measures.exact_integral = level.exact_integral;
    }
    // A level that is not finite is kept out of the measured list but still enters outputs, so a
    // table can show where the scheme diverged. The runner pads outputs by its size, so it needs
    // one entry per output level, in order.
    if (std::binary_search(book.measured_levels.begin(), book.measured_levels.end(), level.n) && measures.finite)
        outcome.measured.push_back(measures);
    if (output)
        outcome.outputs.push_back(measures);
    return measures;
}

// Replaces settings.speed by the largest speed on the grid, so that the one time step is set by
// the fastest point. A constant speed is left as given. The boundary must already be chosen, as it
// is dereferenced here.
or_fault<void> set_largest_speed(experiment& settings)
{
    if (!settings.varying_speed)
        return {};
    const double grid_spacing = 1.0 / static_cast<double>(settings.intervals);
    const int points = domain_points(*settings.boundary, settings.intervals);
    const std::optional<double> largest = largest_speed(*settings.varying_speed, points, grid_spacing);
    if (!largest)
        return fault{.option = std::string(speed_option), .message = "the speed is not a finite number everywhere on the grid"};
    // Written as a negation so that a NaN would be refused too; a speed of 0 would make the time
    // step a division by zero.
    if (!(*largest > 0.0))
        return fault{.option = std::string(speed_option), .message = "the speed is 0 at every point of the grid"};
    settings.speed = *largest;
    return {};
}

// The number of steps before rounding, which check_experiment tests against most_steps. With 40
// intervals, c = 0.5, speed 1 and T = 1, dt is 0.0125 and the ratio is 80.
double step_ratio(const experiment& settings)
{
    const double grid_spacing = 1.0 / static_cast<double>(settings.intervals);
    return settings.end_time / time_step_of(settings, grid_spacing);
}

// Both lists must be ascending: merge needs it, and it puts equal levels side by side, where
// unique can drop them. {0, 5, 10} and {0, 3, 5} give {0, 3, 5, 10}.
std::vector<int> merged_levels(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> levels;
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(levels));
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

// Levels from 0 to steps, both included. For 10 steps and a count of 4 they are 0, 3, 5, 8 and 10.
// With a count above the steps some levels round to the same number and are kept once: 2 steps and
// a count of 4 give 0, 1, 2.
std::vector<int> evenly_spaced_levels(int steps, int count)
{
    std::vector<int> levels;
    // In 64 bits, because 2 i n can pass the largest int even when steps and count do not.
    const long long n = steps;
    const long long k = std::max(1, count);
    for (long long i = 0; i <= k; ++i) {
        // round(i n / k), halves upwards, in integers.
        const int level = static_cast<int>((2 * i * n + k) / (2 * k));
        if (levels.empty() || levels.back() != level)
            levels.push_back(level);
    }
    return levels;
}

experiment_grid lay_out_grid(const experiment& settings)
{
    experiment_grid grid{};
    grid.grid_spacing = 1.0 / static_cast<double>(settings.intervals);
    grid.time_step = time_step_of(settings, grid.grid_spacing);
    // Guarded only: a ratio past most_steps is refused before any grid is laid out.
    const double ratio = settings.end_time / grid.time_step;
    grid.steps = std::isfinite(ratio) && ratio + 0.5 <= most_steps ? static_cast<int>(std::llround(ratio))
                                                                    : static_cast<int>(most_steps);
    // The run ends on a whole step, so this may differ from the time asked for. If T is 80.24
    // steps, the run takes 80 and ends at 80 dt; end_time_note tells the user.
    grid.end_time = static_cast<double>(grid.steps) * grid.time_step;
    grid.domain_points = domain_points(*settings.boundary, settings.intervals);
    grid.output_levels = evenly_spaced_levels(grid.steps, settings.outputs);
    const int measured = settings.measured_levels == automatic_measured_levels
                             ? affordable_measured_levels(settings, grid.steps)
                             : settings.measured_levels;
    // The test matters because evenly_spaced_levels raises a count of 0 to 1, which would still
    // give the first and last levels. The same holds for the frames below.
    if (measured > 0)
        grid.measured_levels = evenly_spaced_levels(grid.steps, std::min(grid.steps, measured));
    if (settings.frames > 0)
        grid.frame_levels = evenly_spaced_levels(grid.steps, std::min(grid.steps, settings.frames));
    return grid;
}

// The result points into settings, so settings must outlive it and keep its inflow in place.
entering_inflow entering_of(const experiment& settings)
{
    return {.condition = settings.inflow ? &*settings.inflow : nullptr, .speed = settings.speed};
}

// Chooses the count at which measuring costs about as much as marching. Schemes of update cost 3
// and 5 over 100 steps cost 800; with a profile cost of 6 a level costs 6 + 2 = 8, so 100 levels
// are affordable before the clamp.
int affordable_measured_levels(const experiment& settings, int steps)
{
    // A measured level costs the exact solution once and, per scheme, about
    // one update for its largest error; a step costs each scheme's update.
    double march = 0.0;
    for (const lab_scheme* scheme : settings.schemes)
        march += scheme->update_cost;
    march *= static_cast<double>(steps);
    const double per_level = settings.profile.evaluation_cost() + static_cast<double>(settings.schemes.size());
    const double affordable = std::floor(march / per_level);
    return static_cast<int>(std::clamp(affordable, static_cast<double>(fewest_measured_levels),
                                       static_cast<double>(measured_level_count)));
}

std::string caption_profile(const std::string& name)
{
    constexpr std::size_t longest = 40;
    if (name.size() <= longest)
        return name;
    // The dots count towards the limit: a name of 41 characters keeps 37 and ends up 40 long.
    return name.substr(0, longest - 3) + "...";
}

std::string experiment_caption(const experiment& settings, const experiment_grid& grid)
{
    const std::string inflow = settings.inflow ? " g(t) = " + caption_profile(settings.inflow->text()) : "";
    return caption_profile(settings.profile.name()) + ", " + std::string(settings.boundary->caption) + inflow + ", J = "
           + std::to_string(settings.intervals) + ", c = " + console_number(settings.courant_number)
           + ", T = " + console_number(grid.end_time);
}

std::optional<std::string> end_time_note(const experiment& settings, const experiment_grid& grid)
{
    // The tolerance is relative, so that rounding in steps times dt does not raise a note when T
    // is a whole number of steps.
    if (std::fabs(grid.end_time - settings.end_time) <= 1e-12 * settings.end_time)
        return std::nullopt;
    return "T = " + number_apart(settings.end_time, grid.end_time) + " is not a whole number of steps of dt = "
           + console_number(grid.time_step) + "; the run ends at T = " + number_apart(grid.end_time, settings.end_time)
           + " (" + std::to_string(grid.steps) + " steps)";
}

bool grown_past_profile(const level_measures& start, const level_measures& level)
{
    if (!start.finite || !level.finite)
        return false;
    // The larger of the profile's spread and its magnitude, so a constant profile of 5 has range 5
    // rather than 0. A profile that is 0 everywhere falls back to 1 below. For a profile between 0
    // and 1, a level has grown once a value exceeds growth_past_profile or falls below 1 minus it.
    const double range = std::max(start.largest_value - start.smallest_value,
                                  std::max(std::fabs(start.largest_value), std::fabs(start.smallest_value)));
    const double allowed = growth_past_profile * (range > 0.0 ? range : 1.0);
    return level.largest_value - start.smallest_value > allowed || start.largest_value - level.smallest_value > allowed;
}

// Looks at the measured levels as well as the outputs, so growth that shows only between two
// outputs still counts. Divergence is tested first because grown_past_profile answers false for a
// level that is not finite.
bool grows_past_profile(const scheme_outcome& outcome)
{
    if (outcome.diverged_at)
        return true;
    if (outcome.outputs.empty())
        return false;
    const auto grown = [&](const level_measures& f) { return grown_past_profile(outcome.outputs.front(), f); };
    return std::any_of(outcome.measured.begin(), outcome.measured.end(), grown)
           || std::any_of(outcome.outputs.begin(), outcome.outputs.end(), grown);
}

} // namespace lab
