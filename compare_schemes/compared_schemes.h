#pragma once

// The four programs' schemes as the comparison runs them: each program's own
// constant records and point update, taken from its directory.

#include "advect_centred/advect_centred.h"
#include "advect_donor/advect_donor.h"
#include "advect_midpoint/advect_midpoint.h"
#include "advect_rhombus/advect_rhombus.h"

#include <array>
#include <string_view>

struct compared_scheme {
    std::string_view program;
    std::string_view scheme;
    const frame_settings& frame;
    const result_table_dialect& dialect;
    march_function march;
};

inline const std::array compared_schemes{
    compared_scheme{.program = "advect_centred", .scheme = "FTCS",
                    .frame = advect_centred::frame, .dialect = advect_centred::dialect,
                    .march = run_time_march<advect_centred::point_update<solution_grid>>},
    compared_scheme{.program = "advect_midpoint", .scheme = "leapfrog",
                    .frame = advect_midpoint::frame, .dialect = advect_midpoint::dialect,
                    .march = run_time_march<advect_midpoint::point_update<solution_grid>>},
    compared_scheme{.program = "advect_donor", .scheme = "upwind",
                    .frame = advect_donor::frame, .dialect = advect_donor::dialect,
                    .march = run_time_march<advect_donor::point_update<solution_grid>>},
    compared_scheme{.program = "advect_rhombus", .scheme = "rhombus",
                    .frame = advect_rhombus::frame, .dialect = advect_rhombus::dialect,
                    .march = run_time_march<advect_rhombus::point_update<solution_grid>>},
};
