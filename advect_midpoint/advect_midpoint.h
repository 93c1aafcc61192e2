#pragma once

// Leapfrog: centred in time and in space. It neither damps nor grows a wave,
// but waves of different lengths travel at different speeds, so the pulse
// edges shed a train of ripples. At c = 0.001 the pulse itself hardly moves.

#include "common/advection_frame.h"
#include "common/result_table.h"

#include <array>
#include <complex>

namespace advect_midpoint {

inline constexpr frame_settings frame{
    .speed = 0.01,
    .time_step = 0.001,
    .grid_spacing = 0.01,
    .last_point = 101,  // x from 0 to 1.01
    .last_level = 1001, // t from 0 to 1.001
    .first_level = 1,   // two starting levels, both the pulse, and no start-up step
    .sweep_end = 100,   // the centred difference needs a right neighbour: point 101 is a ghost row
    .right_copy = right_copy_form::lagged,
    .pulse_start = 0,
    .pulse_low = 0.2,
    .pulse_high = 0.4,
};

inline constexpr result_table_dialect dialect{
    .program_name = "advect_midpoint",
    .label_lead = ",",
    .row_cell = "%f,",
    .row_end = "\n",
    .label_rule = time_label_rule::level_first,
    .output_stride = 200,
    .last_printed_point = 100,
    .console_courant = " C = %f\n",
    .console_closing = "END\n",
};

static_assert(frame_fits_grid(frame), "the march must keep within the grid");
static_assert(table_fits_grid(dialect, frame), "the printed levels and points must lie in the written grid");

// u[j][n+1] = u[j][n-1] - (u[j+1][n] - u[j-1][n]) * c, rounded step by step.
// The two-level step spans 2 dt and the centred difference 2 dx, so the factor
// is c itself. The product must not fuse with the subtraction.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double difference = u.at(j + 1, n) - u.at(j - 1, n);
    const double scaled = difference * c;
    return u.at(j, n - 1) - scaled;
}

// For the Fourier mode u_j^n = G^n e^{ij theta}, with `shift` = e^{-i theta}
// the mode at j - 1 over the mode at j, the update is G^2 = 1 - c (2i sin theta) G:
// the quadratic G^2 + p G + q = 0 returned as {p, q}, p = 2i c sin theta and q = -1.
inline std::array<std::complex<double>, 2> amplification_quadratic(double c, std::complex<double> shift)
{
    const std::complex<double> difference = std::conj(shift) - shift;
    const std::complex<double> scaled = difference * c;
    return {scaled, -1.0};
}

} // namespace advect_midpoint
