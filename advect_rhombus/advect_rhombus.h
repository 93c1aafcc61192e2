#pragma once

// Rhombus: u[j][n+1] joins u[j][n], u[j-1][n] and u[j-1][n-1], a rhombus in
// the x-t plane. It keeps the pulse bounded but rings: overshoots above 1 and
// a wake behind the left edge that alternates in sign.

#include "common/advection_frame.h"
#include "common/result_table.h"

#include <array>
#include <complex>

namespace advect_rhombus {

inline constexpr frame_settings frame{
    .speed = 1.0,
    .time_step = 0.004,
    .grid_spacing = 0.006666666666666667, // 1/150 rounded; 150 dx is exactly 1
    .last_point = 150,           // x from 0 to 1
    .last_level = 251,
    .first_level = 1,  // two starting levels, both the pulse
    .sweep_end = 150,  // the update reads no right neighbour, so the last point is swept
    .right_copy = right_copy_form::new_level,
    .pulse_start = 0,
    .pulse_low = 0.2,
    .pulse_high = 0.4,
};

inline constexpr result_table_dialect dialect{
    .program_name = "advect_rhombus",
    .label_lead = ",",
    .row_cell = "%f,",
    .row_end = "\n",
    .label_rule = time_label_rule::level_first,
    .output_stride = 50,
    .last_printed_point = 150,
    .console_courant = "Courant Number = %f\n",
    .console_closing = std::nullopt,
};

static_assert(frame_fits_grid(frame), "the march must keep within the grid");
static_assert(table_fits_grid(dialect, frame), "the printed levels and points must lie in the written grid");

// beta = 1 - 2c, formed from c itself: at c = 0.6 it is -0.19999999999999996,
// not the double nearest -0.2, and the grid's bits follow it.
inline double rhombus_coefficient(double c)
{
    const double twice = 2.0 * c;
    return 1.0 - twice;
}

// u[j][n+1] = beta (u[j][n] - u[j-1][n]) + u[j-1][n-1], the difference taken
// before the product and beta not distributed over it.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double beta = rhombus_coefficient(c);
    const double difference = u.at(j, n) - u.at(j - 1, n);
    const double scaled = beta * difference;
    return scaled + u.at(j - 1, n - 1);
}

// For the Fourier mode u_j^n = G^n e^{ij theta}, with `shift` = e^{-i theta}
// the mode at j - 1 over the mode at j, the update is
// G^2 = beta (1 - e^{-i theta}) G + e^{-i theta}: the quadratic G^2 + p G + q = 0
// returned as {p, q}, p = -beta (1 - e^{-i theta}) and q = -e^{-i theta}.
inline std::array<std::complex<double>, 2> amplification_quadratic(double c, std::complex<double> shift)
{
    const double beta = rhombus_coefficient(c);
    const std::complex<double> difference = 1.0 - shift;
    const std::complex<double> scaled = beta * difference;
    return {-scaled, -shift};
}

} // namespace advect_rhombus
