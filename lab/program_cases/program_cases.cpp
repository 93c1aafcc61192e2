#include "lab/program_cases.h"

#include "lab/march.h"

#include <algorithm>
#include <cmath>

namespace lab {

namespace {

std::vector<int> printed_levels_of(const program_case& program)
{
    std::vector<int> levels;
    for (int k = 0; k < program_printed_levels; ++k)
        levels.push_back(k * program.run.dialect.output_stride);
    return levels;
}

} // namespace

const lab_scheme& program_scheme(const program_case& program)
{
    return *find_scheme(program.scheme);
}

double program_exact_solution(const program_case& program, double x, double time)
{
    const common::frame_settings& frame = program.run.frame;
    const double shifted = x - frame.speed * time;
    const double tolerance = jump_tolerance * frame.grid_spacing;
    return common::in_closed_pulse(shifted, frame.pulse_low - tolerance, frame.pulse_high + tolerance) ? 1.0 : 0.0;
}

double program_exact_integral(const program_case& program, double time)
{
    const common::frame_settings& frame = program.run.frame;
    const double shift = frame.speed * time;
    const double domain_end = common::grid_position(program.run.dialect.last_printed_point, frame.grid_spacing);
    const double low = std::max(0.0, frame.pulse_low + shift);
    const double high = std::min(domain_end, frame.pulse_high + shift);
    return high > low ? high - low : 0.0;
}

std::optional<program_outcome> run_program_case(const program_case& program, run_control& control)
{
    const common::frame_settings& frame = program.run.frame;
    const int printed_points = program.run.dialect.last_printed_point + 1;
    const std::vector<int> printed = printed_levels_of(program);
    const std::vector<int> measured =
        evenly_spaced_levels(frame.last_level, std::min(frame.last_level, measured_level_count));
    const std::vector<int> visited = merged_levels(printed, measured);

    const double c = common::program_courant_number(program.run);
    program_outcome result{.outcome = {.name = std::string(program.run.dialect.program_name), .title = std::string(program_scheme(program).title),
                                       .courant_number = c, .outputs = {}, .measured = {}, .curves = {},
                                       .frames = {}, .diverged_at = std::nullopt},
                           .printed_values = {}};
    scheme_outcome& outcome = result.outcome;
    const march_plan plan{
        .sweep = program_scheme(program).sweep,
        .time_levels = program_scheme(program).time_levels,
        .c = c,
        .edges = edge_policy::program_frame,
        .boundary = nullptr,
        .domain_points = frame.last_point + 1,
        .first_swept = 1,
        .last_swept = frame.sweep_end,
        .right_copy = frame.right_copy,
        .first_level = frame.first_level,
        .last_level = frame.last_level,
        .visited_levels = visited,
    };

    std::vector<double> exact(static_cast<std::size_t>(printed_points));
    double starting_mass = 0.0;
    // The printed points end at a wall, not a wrap.
    const level_bookkeeping book{
        .grid_spacing = frame.grid_spacing, .variation_wraps = false, .measured_levels = measured, .output_levels = printed};
    march_hooks hooks;
    // Every starting level is the pulse, with 0 at point 0, as the program's fills leave it.
    hooks.fill_start = [&](int, std::span<double> u) {
        for (int j = 0; j < static_cast<int>(u.size()); ++j)
            u[static_cast<std::size_t>(j)] =
                j < frame.pulse_start ? 0.0 : pulse_value(frame, common::grid_position(j, frame.grid_spacing));
        u[0] = 0.0;
    };
    hooks.visit = [&](int n, std::span<const double> level) {
        const std::span<const double> u = level.first(static_cast<std::size_t>(printed_points));
        const double time = static_cast<double>(n) * frame.time_step;
        for (int j = 0; j < printed_points; ++j)
            exact[static_cast<std::size_t>(j)] = program_exact_solution(program, common::grid_position(j, frame.grid_spacing), time);
        record_level_measures(book, {.n = n, .time = time, .u = u, .exact = exact,
                                     .exact_integral = program_exact_integral(program, time)},
                              starting_mass, outcome);
        if (std::binary_search(printed.begin(), printed.end(), n)) {
            result.printed_values.emplace_back(u.begin(), u.end());
            sampled_curve curve{.level = n, .time = time, .x = {}, .u = {u.begin(), u.end()}, .exact = exact};
            for (int j = 0; j < printed_points; ++j)
                curve.x.push_back(common::grid_position(j, frame.grid_spacing));
            outcome.curves.push_back(std::move(curve));
        }
        return true;
    };
    hooks.keep_going = [&](int) {
        control.updates.fetch_add(plan.last_swept, std::memory_order_relaxed);
        return !(control.stop_requested && control.stop_requested());
    };
    const march_end end = run_lab_march(plan, hooks);
    if (end == march_end::no_memory || end == march_end::interrupted)
        return std::nullopt;
    return result;
}

} // namespace lab
