#pragma once

// The four programs' own cases as the lab runs them: each program's constant
// records and point update, taken from its directory, marched on the lab's
// few levels with the program's frame, and compared over its printed points
// with the square pulse moved by a t.

#include "advect_centred/advect_centred.h"
#include "advect_donor/advect_donor.h"
#include "advect_midpoint/advect_midpoint.h"
#include "advect_rhombus/advect_rhombus.h"
#include "lab/experiment.h"
#include "lab/level_window.h"

#include <array>
#include <string_view>

namespace lab {

struct program_case {
    std::string_view program;
    std::string_view scheme;      // the lab's name of its scheme
    std::string_view title;
    const frame_settings& frame;
    const result_table_dialect& dialect;
    int time_levels;
    sweep_function sweep;         // on the lab's levels
    march_function grid_march;    // on the program's whole-history grid
};

inline const std::array program_cases{
    program_case{.program = "advect_centred", .scheme = "ftcs", .title = "FTCS",
                 .frame = advect_centred::frame, .dialect = advect_centred::dialect, .time_levels = 2,
                 .sweep = sweep<advect_centred::point_update<level_window>>,
                 .grid_march = run_time_march<advect_centred::point_update<solution_grid>>},
    program_case{.program = "advect_midpoint", .scheme = "leapfrog", .title = "leapfrog",
                 .frame = advect_midpoint::frame, .dialect = advect_midpoint::dialect, .time_levels = 3,
                 .sweep = sweep<advect_midpoint::point_update<level_window>>,
                 .grid_march = run_time_march<advect_midpoint::point_update<solution_grid>>},
    program_case{.program = "advect_donor", .scheme = "upwind", .title = "upwind",
                 .frame = advect_donor::frame, .dialect = advect_donor::dialect, .time_levels = 2,
                 .sweep = sweep<advect_donor::point_update<level_window>>,
                 .grid_march = run_time_march<advect_donor::point_update<solution_grid>>},
    program_case{.program = "advect_rhombus", .scheme = "rhombus", .title = "rhombus",
                 .frame = advect_rhombus::frame, .dialect = advect_rhombus::dialect, .time_levels = 3,
                 .sweep = sweep<advect_rhombus::point_update<level_window>>,
                 .grid_march = run_time_march<advect_rhombus::point_update<solution_grid>>},
};

inline constexpr int program_printed_levels = printed_levels;

// c = (a dt) / dx of the program's frame, as the program works it out.
double program_courant_number(const program_case& program);

// The exact solution of a program's case: 1 where pulse_low <= x - a t <=
// pulse_high, a point within jump_tolerance dx of a moved edge counting as on it.
double program_exact_solution(const program_case& program, double x, double time);

// The moved pulse's length inside the printed points' span [0, x_R].
double program_exact_integral(const program_case& program, double time);

// The program's values at every level its table prints, with the figures of
// each, and the largest error at about measured_level_count levels.
struct program_outcome {
    scheme_outcome outcome;
    std::vector<std::vector<double>> printed_values; // u at the printed levels, points 0..R
};

std::optional<program_outcome> run_program_case(const program_case& program, run_control& control);

} // namespace lab
