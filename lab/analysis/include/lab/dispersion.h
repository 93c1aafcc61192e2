#pragma once

// A linear scheme's damping, phase error and group velocity, predicted from
// its growth factor and from its modified equation, against what a run of
// the scheme measures: a sine of m points per wavelength on the periodic
// grid, and a wave packet of the same wavenumber.

#include "lab/modified_equation.h"
#include "lab/scheme_catalogue.h"

#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lab {

// Asked after every step of a measuring run, and every few thousand points
// of a level filled or fitted: true stops the measurement, which then
// throws measurement_stopped, so that an interrupt is obeyed at once however
// large the grid. Empty: never stopped.
using stop_check = std::function<bool()>;
struct measurement_stopped : std::exception {
    const char* what() const noexcept override { return "the measurement was stopped"; }
};

// The least-squares fit of A sin(2 pi (j - s) / m) to u_j, j = 0..P-1, with A >= 0
// and s in points; the fit is linear in A cos and A sin of the phase.
struct sine_fit {
    double amplitude;
    double shift;
};
sine_fit fit_sine(std::span<const double> u, int wavelength_points, const stop_check& stop = {});

// A mode smaller than this, relative to its start, has no phase left that
// rounding has not swamped.
inline constexpr double smallest_fitted_amplitude = 1e-10;

struct mode_measurement {
    double amplitude;             // the fitted A after N steps, the start's A being 1
    std::optional<double> phase;  // the lead over the exact solution in radians; none for a vanished mode
};

// Marches sin(2 pi j / m) on the periodic grid of `points` points for
// `steps` steps at c (a three-level scheme starts from the exact level 1 as
// well) and fits the last level. The fit knows the phase to a whole turn
// only; the turn taken is the one nearest `expected_phase`.
mode_measurement measure_sine_mode(const lab_scheme& scheme, double c, int points, int wavelength_points, int steps,
                                   double expected_phase, const stop_check& stop = {});

// The same at each of `wavelengths`, each expecting the phase G predicts;
// the runs go in parallel, each on its own, so the values are the same on any
// number of threads.
std::vector<mode_measurement> measure_sine_modes(const lab_scheme& scheme, double c, int points,
                                                 std::span<const int> wavelengths, int steps,
                                                 const stop_check& stop = {});

// The speed of a wave packet's envelope relative to a: the packet
// exp(-((j - j0) / w)^2) sin(2 pi j / m) with w = 8 m points, on a periodic
// grid of 128 m points with j0 in the middle, marched for `steps` steps; its centre is the
// centroid of u^2, followed level by level within half the grid of where it
// was, and its speed is the distance it went over N c.
inline constexpr int packet_width_wavelengths = 8;
inline constexpr int packet_grid_wavelengths = 128;
double measure_packet_speed(const lab_scheme& scheme, double c, int wavelength_points, int steps,
                            const stop_check& stop = {});

// Prediction and measurement of one scheme for one wavelength.
struct dispersion_row {
    const lab_scheme* scheme;
    int wavelength_points;
    mode_prediction predicted;
    mode_measurement measured;
    double packet_speed; // relative to a
};
dispersion_row measure_dispersion(const lab_scheme& scheme, double c, int points, int wavelength_points, int steps,
                                  const stop_check& stop = {});

// The wavelengths a periodic grid of `points` points holds a whole number of
// times, 3 <= m <= points: a sine of 2 points per wavelength is 0 at every
// point.
std::vector<int> fitting_wavelengths(int points);
inline constexpr int fewest_wavelength_points = 3;

} // namespace lab
