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
#include "schemes/level_window.h"
#include "lab/scheme_catalogue.h"

#include <array>
#include <string_view>

namespace lab {

// The scheme's title, time levels and sweep on the lab's levels are its
// catalogue entry's: the same point update the program runs.
struct program_case {
    std::string_view scheme;      // its name in the lab's catalogue
    const common::advection_program& run; // the program's own record: its frame, dialect and march
};

inline const std::array program_cases{
    program_case{.scheme = "ftcs", .run = advect_centred::program},
    program_case{.scheme = "leapfrog", .run = advect_midpoint::program},
    program_case{.scheme = "upwind", .run = advect_donor::program},
    program_case{.scheme = "rhombus", .run = advect_rhombus::program},
};

inline constexpr int program_printed_levels = common::printed_levels;

// The program's scheme in the lab's catalogue.
const lab_scheme& program_scheme(const program_case& program);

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
