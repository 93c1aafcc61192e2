#include "lab/dispersion.h"

#include "lab/correctly_rounded.h"
#include "lab/boundary.h"
#include "lab/march.h"

#include <tbb/parallel_for.h>

#include <cmath>
#include <numeric>
#include <numbers>
#include <stdexcept>

namespace lab {

namespace {

// 2 (j - offset) / m with j taken modulo m first, so that the sine's
// argument stays small and exact for any j: sin(pi x) of it is
// sin(2 pi (j - offset) / m).
double wave_turns(int j, double offset, int wavelength_points)
{
    const double within = static_cast<double>(j % wavelength_points) - offset;
    return (2.0 * within) / static_cast<double>(wavelength_points);
}

march_plan periodic_plan(const lab_scheme& scheme, double c, int points, int steps, std::span<const int> visited)
{
    return scheme_plan(scheme, *find_boundary("periodic"), points, c, steps, visited);
}

// The points of a level filled or fitted between two looks at the stop:
// a few milliseconds of correctly rounded sines.
constexpr std::size_t points_between_stop_checks = 4096;

void throw_if_stopped(const stop_check& stop)
{
    if (stop && stop())
        throw measurement_stopped();
}

void throw_if_stopped_at(std::size_t j, const stop_check& stop)
{
    if (j % points_between_stop_checks == 0)
        throw_if_stopped(stop);
}

// Level n of the exact solution: the start moved n c points.
template <class profile>
void fill_moved(std::span<double> u, int n, double c, const profile& at, const stop_check& stop)
{
    const double moved = static_cast<double>(n) * c;
    for (std::size_t j = 0; j < u.size(); ++j) {
        throw_if_stopped_at(j, stop);
        u[j] = at(static_cast<int>(j), moved);
    }
}

// The march, stoppable after every step.
void march_or_throw(const march_plan& plan, march_hooks hooks, const stop_check& stop)
{
    hooks.keep_going = [&stop](int) { return !stop || !stop(); };

    const march_end end = run_lab_march(plan, hooks);
    if (end == march_end::no_memory)
        throw std::bad_alloc();
    if (end == march_end::interrupted)
        throw measurement_stopped();
}

double nearest_turn_to(double phase, double expected)
{
    const double turn = 2.0 * std::numbers::pi;
    return phase + turn * std::nearbyint((expected - phase) / turn);
}

} // namespace

sine_fit fit_sine(std::span<const double> u, int wavelength_points, const stop_check& stop)
{
    // u_j ~ P sin(phi_j) + Q cos(phi_j), phi_j = 2 pi j / m, with P = A cos(psi)
    // and Q = -A sin(psi), psi = 2 pi s / m: the normal equations of P and Q.
    double ss = 0.0, sc = 0.0, cc = 0.0, us = 0.0, uc = 0.0;
    for (std::size_t j = 0; j < u.size(); ++j) {
        throw_if_stopped_at(j, stop);
        const double turns = wave_turns(static_cast<int>(j), 0.0, wavelength_points);
        const double s = correctly_rounded_sin_pi(turns);
        const double co = correctly_rounded_cos_pi(turns);
        ss += s * s;
        sc += s * co;
        cc += co * co;
        us += u[j] * s;
        uc += u[j] * co;
    }
    const double determinant = ss * cc - sc * sc;
    const double p = (us * cc - uc * sc) / determinant;
    const double q = (uc * ss - us * sc) / determinant;
    const double psi = correctly_rounded_atan2(-q, p);
    return {.amplitude = std::sqrt(p * p + q * q),
            .shift = (psi * static_cast<double>(wavelength_points)) / (2.0 * std::numbers::pi)};
}

mode_measurement measure_sine_mode(const lab_scheme& scheme, double c, int points, int wavelength_points, int steps,
                                   double expected_phase, const stop_check& stop)
{
    const auto sine = [&](int j, double moved) {
        return correctly_rounded_sin_pi(wave_turns(j, moved, wavelength_points));
    };
    const std::vector<int> visited{steps};
    sine_fit fit{};
    march_or_throw(periodic_plan(scheme, c, points, steps, visited),
                   {.fill_start = [&](int n, std::span<double> u) { fill_moved(u, n, c, sine, stop); },
                    .visit = [&](int, std::span<const double> u) {
                        fit = fit_sine(u, wavelength_points, stop);
                        return true;
                    },
                    .keep_going = {}},
                   stop);
    mode_measurement measured{.amplitude = fit.amplitude, .phase = std::nullopt};
    if (fit.amplitude >= smallest_fitted_amplitude) {
        // The exact solution has moved N c points; the lead is the fitted
        // shift's excess over that, in radians, each reduced modulo m first.
        const double m = static_cast<double>(wavelength_points);
        const double travelled = std::fmod(static_cast<double>(steps) * c, m);
        const double lead = (2.0 * std::numbers::pi * (fit.shift - travelled)) / m;
        measured.phase = nearest_turn_to(lead, expected_phase);
    }
    return measured;
}

std::vector<mode_measurement> measure_sine_modes(const lab_scheme& scheme, double c, int points,
                                                 std::span<const int> wavelengths, int steps, const stop_check& stop)
{
    std::vector<mode_measurement> measured(wavelengths.size());
    tbb::parallel_for(std::size_t{0}, wavelengths.size(), [&](std::size_t i) {
        const int m = wavelengths[i];
        const double expected = predict_mode(scheme, c, static_cast<double>(m), steps).phase_exact;
        measured[i] = measure_sine_mode(scheme, c, points, m, steps, expected, stop);
    });
    return measured;
}

double measure_packet_speed(const lab_scheme& scheme, double c, int wavelength_points, int steps, const stop_check& stop)
{
    const int points = packet_grid_wavelengths * wavelength_points;
    const double width = static_cast<double>(packet_width_wavelengths * wavelength_points);
    // In the middle, so that the envelope is below 1e-27 at the edges, where
    // the periodic grid joins them: any step there would seed every mode.
    const double start = static_cast<double>(points) / 2.0;
    const auto packet = [&](int j, double moved) {
        const double from_centre = (static_cast<double>(j) - moved - start) / width;
        return correctly_rounded_exp(-(from_centre * from_centre))
               * correctly_rounded_sin_pi(wave_turns(j, moved, wavelength_points));
    };
    std::vector<int> visited(static_cast<std::size_t>(steps) + 1);
    std::iota(visited.begin(), visited.end(), 0);
    const double span = static_cast<double>(points);
    double centre = start;
    double first_centre = start;
    march_or_throw(periodic_plan(scheme, c, points, steps, visited),
                   {.fill_start = [&](int n, std::span<double> u) { fill_moved(u, n, c, packet, stop); },
                    .visit = [&](int n, std::span<const double> u) {
                        // Distances from the last centre, wrapped into [-P/2, P/2).
                        double weight = 0.0, moment = 0.0;
                        for (std::size_t j = 0; j < u.size(); ++j) {
                            double distance = static_cast<double>(j) - centre;
                            distance -= span * std::floor((distance + span / 2.0) / span);
                            const double square = u[j] * u[j];
                            weight += square;
                            moment += distance * square;
                        }
                        centre += moment / weight;
                        if (n == 0)
                            first_centre = centre;
                        return std::isfinite(centre);
                    },
                    .keep_going = {}},
                   stop);
    return (centre - first_centre) / (static_cast<double>(steps) * c);
}

dispersion_row measure_dispersion(const lab_scheme& scheme, double c, int points, int wavelength_points, int steps,
                                  const stop_check& stop)
{
    const mode_prediction predicted = predict_mode(scheme, c, static_cast<double>(wavelength_points), steps);
    return {.scheme = &scheme,
            .wavelength_points = wavelength_points,
            .predicted = predicted,
            .measured = measure_sine_mode(scheme, c, points, wavelength_points, steps, predicted.phase_exact, stop),
            .packet_speed = measure_packet_speed(scheme, c, wavelength_points, steps, stop)};
}

std::vector<int> fitting_wavelengths(int points)
{
    std::vector<int> wavelengths;
    for (int m = fewest_wavelength_points; m <= points; ++m)
        if (points % m == 0)
            wavelengths.push_back(m);
    return wavelengths;
}

} // namespace lab
