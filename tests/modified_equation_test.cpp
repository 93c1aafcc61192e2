// The modified equation against the textbooks' closed forms, worked out
// from each scheme's own growth factor; and what it and G predict for a sine
// and a wave packet against runs of the schemes.

#include "lab/dispersion.h"
#include "lab/modified_equation.h"
#include "lab/scheme_catalogue.h"
#include "lab/stability.h"

#include "scheme_named.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace lab;

struct closed_form {
    std::string_view scheme;
    // mu2 / (a dx) and mu3 / (a dx^2) as functions of c.
    double (*mu2)(double c);
    double (*mu3)(double c);
};

// LeVeque's and Trefethen's coefficients; upwind's and Lax-Friedrichs's
// third ones from the expansion of their G as well, the rhombus scheme's
// worked out from G^2 = beta (1 - s) G + s with beta = 1 - 2c,
// s = e^{-i theta}: ln G = -c z + c (c - 1)(2c - 1) z^3 / 12 + O(z^5).
// MacCormack's G is Lax-Wendroff's. Fromm's G is the mean of Lax-Wendroff's
// and Beam-Warming's, e^{-cz}(1 + alpha_3 z^3 + O(z^4)) each with alpha_2 = 0,
// so its alpha_3 is the mean of theirs: (1 - c)(1 - 2c) / 12 over c.
const closed_form closed_forms[] = {
    {"upwind", [](double c) { return (1.0 - c) / 2.0; }, [](double c) { return -(1.0 - c) * (1.0 - 2.0 * c) / 6.0; }},
    {"lax-friedrichs", [](double c) { return (1.0 / c - c) / 2.0; }, [](double c) { return (1.0 - c * c) / 3.0; }},
    {"ftcs", [](double c) { return -c / 2.0; }, [](double c) { return -(1.0 + 2.0 * c * c) / 6.0; }},
    {"lax-wendroff", [](double) { return 0.0; }, [](double c) { return -(1.0 - c * c) / 6.0; }},
    {"maccormack", [](double) { return 0.0; }, [](double c) { return -(1.0 - c * c) / 6.0; }},
    {"beam-warming", [](double) { return 0.0; }, [](double c) { return (1.0 - c) * (2.0 - c) / 6.0; }},
    {"fromm", [](double) { return 0.0; }, [](double c) { return (1.0 - c) * (1.0 - 2.0 * c) / 12.0; }},
    {"leapfrog", [](double) { return 0.0; }, [](double c) { return -(1.0 - c * c) / 6.0; }},
    {"rhombus", [](double) { return 0.0; }, [](double c) { return (1.0 - c) * (1.0 - 2.0 * c) / 12.0; }},
};

// Every linear scheme of the catalogue, or those of two levels.
std::vector<const lab_scheme*> linear_schemes(int time_levels = 0)
{
    std::vector<const lab_scheme*> chosen;
    for (const lab_scheme& scheme : lab_schemes())
        if (scheme.linear && (time_levels == 0 || scheme.time_levels == time_levels))
            chosen.push_back(&scheme);
    return chosen;
}

// Those the stability analysis calls stable at c: no mode grows.
std::vector<const lab_scheme*> stable_linear_schemes(int time_levels, double c)
{
    std::vector<const lab_scheme*> chosen;
    for (const lab_scheme* scheme : linear_schemes(time_levels))
        if (!unstable_growth(*scheme, c))
            chosen.push_back(scheme);
    return chosen;
}

TEST(ModifiedEquation, has_the_textbook_coefficients_of_every_linear_scheme_over_c_dx_and_a)
{
    for (const lab_scheme* scheme : linear_schemes()) {
        const auto form = std::ranges::find(closed_forms, scheme->name, &closed_form::scheme);
        ASSERT_NE(form, std::end(closed_forms)) << "no closed form for " << scheme->name;
        for (const double c : {0.25, 0.5, 0.8, 0.95}) {
            for (const auto& [dx, a] : {std::pair{0.01, 1.0}, std::pair{1.0 / 64.0, 2.5}}) {
                SCOPED_TRACE(std::string(scheme->name) + " at c = " + std::to_string(c) + ", dx = " + std::to_string(dx)
                             + ", a = " + std::to_string(a));
                const modified_equation equation = modified_equation_of(*scheme, c, dx, a);
                const double mu2 = a * dx * form->mu2(c);
                const double mu3 = a * dx * dx * form->mu3(c);
                EXPECT_NEAR(equation.mu2, mu2, 1e-13 * a * dx);
                EXPECT_NEAR(equation.mu3, mu3, 1e-13 * a * dx * dx);
            }
        }
    }
}

TEST(ModifiedEquation, gives_lax_wendroff_its_fourth_order_damping)
{
    // mu4 = -a dx^3 c (1 - c^2) / 8.
    const double c = 0.6, dx = 0.02, a = 1.5;
    EXPECT_NEAR(modified_equation_of(scheme_named("lax-wendroff"), c, dx, a).mu4, -a * dx * dx * dx * c * (1.0 - c * c) / 8.0,
                1e-13 * a * dx * dx * dx);
}

TEST(GrowthPolynomial, reproduces_every_linear_scheme_s_growth_factors_between_its_samples)
{
    for (const lab_scheme& scheme : lab_schemes()) {
        if (!scheme.linear)
            continue;
        SCOPED_TRACE(std::string(scheme.name));
        const growth_polynomial polynomial = growth_polynomial_of(scheme, 0.7);
        for (const double theta : {0.1, 1.3, 2.9}) {
            const amplification_roots roots = scheme.amplification(0.7, {std::cos(theta), -std::sin(theta)});
            for (int r = 0; r < roots.count; ++r) {
                // Each root makes the recovered polynomial vanish.
                const std::complex<double> g = roots.root[static_cast<std::size_t>(r)];
                std::complex<double> value = roots.count == 1 ? g : g * g;
                for (int l = 0; l < polynomial.degree; ++l)
                    value += polynomial_coefficient(polynomial, l, theta) * (l == 0 ? 1.0 : g);
                EXPECT_LT(std::abs(value), 1e-14);
            }
        }
        const std::array<double, series_terms> alpha = log_growth_series(polynomial);
        EXPECT_NEAR(alpha[1], -0.7, 1e-15); // consistency: ln G = -i c theta + ...
    }
}

TEST(SineMode, measured_in_a_two_level_run_is_what_g_to_the_n_predicts)
{
    // The sine is an eigenmode of a two-level scheme: its amplitude after N
    // steps is |G|^N and its phase N arg G, to rounding, where the scheme is
    // stable at c, so that no other mode's rounding grows past it; a mode
    // damped below the fit's floor has no phase left to measure.
    for (const lab_scheme* scheme : stable_linear_schemes(2, 0.8)) {
        for (const int m : {4, 10, 25}) {
            SCOPED_TRACE(std::string(scheme->name) + ", m = " + std::to_string(m));
            const dispersion_row row = measure_dispersion(*scheme, 0.8, 100, m, 125);
            EXPECT_NEAR(row.measured.amplitude / row.predicted.amplitude_exact, 1.0, 1e-9);
            ASSERT_EQ(row.measured.phase.has_value(), row.measured.amplitude >= smallest_fitted_amplitude);
            if (row.measured.phase) {
                EXPECT_NEAR(*row.measured.phase, row.predicted.phase_exact, 1e-9);
            }
        }
    }
}

TEST(SineMode, grows_in_a_two_level_run_of_a_scheme_the_analysis_calls_unstable_where_g_to_the_n_says_it_grows)
{
    // Rounding excites every mode, and where some mode grows faster than the
    // sine's, it may outgrow it: only the growth is the sine's own to ask.
    const std::vector<const lab_scheme*> stable = stable_linear_schemes(2, 0.8);
    for (const lab_scheme* scheme : linear_schemes(2)) {
        if (std::ranges::find(stable, scheme) != stable.end())
            continue;
        for (const int m : {4, 10, 25}) {
            SCOPED_TRACE(std::string(scheme->name) + ", m = " + std::to_string(m));
            const dispersion_row row = measure_dispersion(*scheme, 0.8, 100, m, 125);
            if (row.predicted.amplitude_exact > 1.0) {
                EXPECT_GT(row.measured.amplitude, 1.0);
            }
        }
    }
}

TEST(SineMode, is_predicted_by_the_modified_equation_with_an_error_of_at_least_second_order_in_theta)
{
    // The leading terms leave out alpha_5 theta^5 in the phase and alpha_6 theta^6
    // in ln A: halving theta cuts their relative error by 4 or more.
    const auto phase_error = [](const lab_scheme& scheme, double m) {
        const mode_prediction p = predict_mode(scheme, 0.8, m, 625);
        return std::fabs(p.phase_modified / p.phase_exact - 1.0);
    };
    const auto amplitude_error = [](const lab_scheme& scheme, double m) {
        const mode_prediction p = predict_mode(scheme, 0.8, m, 625);
        return std::fabs(std::log(p.amplitude_modified) / std::log(p.amplitude_exact) - 1.0);
    };
    // A scheme that keeps |G| = 1 (leapfrog, rhombus) has no amplitude error to shrink.
    for (const lab_scheme* scheme : linear_schemes()) {
        SCOPED_TRACE(std::string(scheme->name));
        EXPECT_LT(phase_error(*scheme, 50.0), 0.01);
        EXPECT_GT(phase_error(*scheme, 50.0) / phase_error(*scheme, 100.0), 3.5);
        const modified_equation equation = modified_equation_of(*scheme, 0.8, 0.01, 1.0);
        if (equation.mu2 != 0.0 || equation.mu4 != 0.0) {
            EXPECT_LT(amplitude_error(*scheme, 50.0), 0.01);
            EXPECT_GT(amplitude_error(*scheme, 50.0) / amplitude_error(*scheme, 100.0), 3.5);
        }
    }
}

TEST(SineMode, of_the_rhombus_scheme_measured_in_a_run_lags_as_its_modified_equation_says)
{
    // mu3 = a dx^2 (1 - c)(1 - 2c) / 12 < 0 at c = 0.8: the sine lags by
    // N mu3 k^3 dt; a run from the exact first two levels carries a small
    // computational mode beside it, hence the looser bound.
    const double c = 0.8;
    const int m = 50, steps = 625, points = 500;
    const double theta = 2.0 * std::numbers::pi / m;
    const double lead = steps * c * (c - 1.0) * (2.0 * c - 1.0) / 12.0 * theta * theta * theta;
    const dispersion_row row = measure_dispersion(scheme_named("rhombus"), c, points, m, steps);
    ASSERT_TRUE(row.measured.phase);
    EXPECT_LT(*row.measured.phase, 0.0);
    EXPECT_NEAR(*row.measured.phase / lead, 1.0, 0.02);
    EXPECT_NEAR(row.measured.amplitude, 1.0, 1e-3);
}

TEST(SineMode, of_a_scheme_of_several_stages_is_marched_through_every_stage)
{
    // WENO5 takes three Runge-Kutta stages a step, which on an exact
    // derivative give the mode G = 1 - iz - z^2/2 + iz^3/6, z = c theta: on a
    // sine of 25 points a wavelength, |G|^N = 0.9915 after N = 125 steps, and
    // the fifth-order fluxes damp it a little more. One stage alone, forward
    // in time, would grow it by sqrt(1 + z^2) a step, twelvefold.
    const double c = 0.8;
    const int m = 25, steps = 125;
    const double z = c * 2.0 * std::numbers::pi / m;
    const double stages_growth = std::abs(std::complex<double>(1.0 - z * z / 2.0, -z + z * z * z / 6.0));
    const mode_measurement sine = measure_sine_mode(scheme_named("weno5"), c, 100, m, steps, 0.0);
    EXPECT_NEAR(sine.amplitude, std::pow(stages_growth, steps), 0.005);
    EXPECT_LT(sine.amplitude, std::pow(stages_growth, steps));
    ASSERT_TRUE(sine.phase);
    EXPECT_NEAR(*sine.phase, 0.0, 0.01);
}

TEST(WavePacket, travels_at_the_group_velocity_of_its_wavenumber)
{
    // Leapfrog: omega dt = asin(c sin theta), so v_g / a = cos theta / sqrt(1 - c^2 sin^2 theta).
    const double c = 0.5;
    for (const int m : {8, 20}) {
        SCOPED_TRACE("m = " + std::to_string(m));
        const double theta = 2.0 * std::numbers::pi / m;
        const double closed = std::cos(theta) / std::sqrt(1.0 - c * c * std::sin(theta) * std::sin(theta));
        const dispersion_row row = measure_dispersion(scheme_named("leapfrog"), c, 100, m, 400);
        EXPECT_NEAR(row.predicted.group_velocity_exact, closed, 1e-13);
        EXPECT_NEAR(row.packet_speed, closed, 2e-3);
    }
}

TEST(SineFit, recovers_the_amplitude_and_shift_of_a_sampled_sine)
{
    const int m = 16;
    std::vector<double> u(64);
    for (std::size_t j = 0; j < u.size(); ++j)
        u[j] = 0.37 * std::sin(2.0 * std::numbers::pi * (static_cast<double>(j) - 3.25) / m);
    const sine_fit fit = fit_sine(u, m);
    EXPECT_NEAR(fit.amplitude, 0.37, 1e-15);
    EXPECT_NEAR(fit.shift, 3.25, 1e-13);
}

TEST(FittingWavelengths, are_the_divisors_of_the_grid_from_3)
{
    EXPECT_EQ(fitting_wavelengths(100), (std::vector<int>{4, 5, 10, 20, 25, 50, 100}));
    EXPECT_EQ(fitting_wavelengths(7), (std::vector<int>{7}));
}

} // namespace
