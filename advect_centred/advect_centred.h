#pragma once

// FTCS: forward in time, centred in space. Nothing damps the ripples it makes
// at the pulse edges, so its values overshoot 1, undershoot 0 and keep growing;
// that is what the program is there to show.

#include "common/advection_frame.h"
#include "common/result_table.h"

#include <complex>

namespace advect_centred {

inline constexpr frame_settings frame{
    .speed = 0.5,
    .time_step = 0.001,
    .grid_spacing = 0.005,
    .last_point = 101,  // x from 0 to 0.505
    .last_level = 1001, // t from 0 to 1.001
    .first_level = 0,
    .sweep_end = 100, // the centred difference needs a right neighbour: point 101 is a ghost row
    .right_copy = right_copy_form::current_level,
    .pulse_start = 0,
    .pulse_low = 0.2,
    .pulse_high = 0.4,
};

inline constexpr result_table_dialect dialect{
    .program_name = "advect_centred",
    .label_lead = "\t,",
    .row_cell = " %f, ",
    .row_end = " \n ",
    .label_rule = time_label_rule::stride_first,
    .output_stride = 200,
    .last_printed_point = 100,
    .console_courant = std::nullopt,
    .console_closing = std::nullopt,
};

static_assert(frame_fits_grid(frame), "the march must keep within the grid");
static_assert(table_fits_grid(dialect, frame), "the printed levels and points must lie in the written grid");

// Applied after the product with c, which stays the plain a dt / dx.
inline constexpr double update_divisor = 2.0;

// u[j][n+1] = u[j][n] - ((u[j+1][n] - u[j-1][n]) * c) / 2, rounded step by step.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double difference = u.at(j + 1, n) - u.at(j - 1, n);
    const double scaled = difference * c;
    const double halved = scaled / update_divisor;
    return u.at(j, n) - halved;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}:
// `shift` = e^{-i theta} is the mode at j - 1 over the mode at j. The same
// operations in the same order give G = 1 - i c sin theta.
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> difference = std::conj(shift) - shift;
    const std::complex<double> scaled = difference * c;
    const std::complex<double> halved = scaled / update_divisor;
    return 1.0 - halved;
}

} // namespace advect_centred
