// WENO5 marched by the method of lines with either time integrator. With an
// epsilon that outweighs every smoothness indicator its weights are the
// linear ones, and the scheme is the fifth-order upwind-biased one, whose
// growth factor is the integrator's stability polynomial of the space
// operator's symbol: a sine mode must come out of the march as that closed
// form says. At a fixed c the integrator's time error sets the order the grid
// shows: 3 for SSP-RK3, 4 for RK4.

#include "lab/experiment_check.h"
#include "lab/experiment_options.h"
#include "lab/experiment_runner.h"
#include "lab/march.h"
#include "lab/number_text.h"
#include "lab/stability.h"
#include "lab/stability_analysis.h"
#include "lab/time_integration.h"

#include "scheme_named.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lab;
using schemes::time_integrator;
using complex = std::complex<double>;

// An epsilon beside which every smoothness indicator of values of size 1
// vanishes: (epsilon + beta)^2 is epsilon^2 for each of the three, and the
// weights are the linear ones to the bit.
constexpr double linear_epsilon = 1e100;

// The closed forms: the interface value of the linear weights,
// (2 u_{j-2} - 13 u_{j-1} + 47 u_j + 27 u_{j+1} - 3 u_{j+2}) / 60, gives on the
// mode e^{ij theta} the space operator dt L = -c (1 - e^{-i theta}) q(theta);
// a Runge-Kutta scheme of p stages and order p multiplies the mode by the
// Taylor polynomial of e^z of degree p.
complex space_operator(double c, double theta)
{
    const auto e = [theta](int k) { return std::polar(1.0, k * theta); };
    const complex q = (2.0 * e(-2) - 13.0 * e(-1) + 47.0 + 27.0 * e(1) - 3.0 * e(2)) / 60.0;
    return -c * (1.0 - e(-1)) * q;
}

complex taylor_growth(complex z, int degree)
{
    complex sum = 1.0;
    complex term = 1.0;
    for (int k = 1; k <= degree; ++k) {
        term *= z / static_cast<double>(k);
        sum += term;
    }
    return sum;
}

int order_of(time_integrator integrator)
{
    return integrator == time_integrator::rk4 ? 4 : 3;
}

complex closed_form_growth(time_integrator integrator, double c, double theta)
{
    return taylor_growth(space_operator(c, theta), order_of(integrator));
}

std::string integrator_name(time_integrator integrator)
{
    return std::string(time_integrator_of(integrator).name);
}

// ---- a sine mode through the march ---------------------------------------

struct mode_case {
    time_integrator integrator;
    double c;
    int wavelength_points; // m: theta = 2 pi / m
    int steps;
};

void PrintTo(const mode_case& row, std::ostream* out)
{
    *out << integrator_name(row.integrator) << ", c = " << row.c << ", m = " << row.wavelength_points;
}

class linear_weno5_mode : public testing::TestWithParam<mode_case> {};

TEST_P(linear_weno5_mode, comes_out_of_the_march_as_the_integrators_growth_factor_says)
{
    const mode_case& row = GetParam();
    SCOPED_TRACE(integrator_name(row.integrator) + " at c = " + std::to_string(row.c) + ", m = "
                 + std::to_string(row.wavelength_points));
    const int points = 4 * row.wavelength_points;
    const double theta = 2.0 * M_PI / row.wavelength_points;
    const lab_scheme& weno5 = scheme_named("weno5");
    march_plan plan = scheme_plan(weno5, *find_boundary("periodic"), points, row.c, row.steps, {});
    plan.stages = schemes::integrator_stages(row.integrator);
    plan.stage_parameters = {.integrator = row.integrator, .weno_epsilon = linear_epsilon};
    lab_march march(plan);
    ASSERT_TRUE(march.has_storage());
    march.start_level([&](int, std::span<double> u) {
        for (int j = 0; j < points; ++j)
            u[static_cast<std::size_t>(j)] = std::sin(j * theta);
    });
    ASSERT_TRUE(march.advance_to(row.steps, nullptr));
    // u_j^N = Im(G^N e^{ij theta}) = |G|^N sin(j theta + N arg G).
    const complex growth = closed_form_growth(row.integrator, row.c, theta);
    const double amplitude = std::pow(std::abs(growth), row.steps);
    const double phase = row.steps * std::arg(growth);
    for (int j = 0; j < points; ++j)
        EXPECT_NEAR(march.current()[static_cast<std::size_t>(j)], amplitude * std::sin(j * theta + phase), 1e-12)
            << "point " << j;
}

INSTANTIATE_TEST_SUITE_P(
    table, linear_weno5_mode,
    testing::Values(mode_case{time_integrator::ssp_rk3, 0.8, 8, 12}, mode_case{time_integrator::rk4, 0.8, 8, 12},
                    mode_case{time_integrator::ssp_rk3, 1.3, 6, 9}, mode_case{time_integrator::rk4, 1.6, 16, 20},
                    // Four points a wavelength: the shortest waves, where the
                    // fourth-order term weighs most.
                    mode_case{time_integrator::rk4, 1.2, 4, 10}));

// ---- the library's growth factor and its stable range ------------------------

TEST(WenoLinearGrowth, is_the_closed_form_and_its_stable_range_ends_where_the_closed_form_first_exceeds_one)
{
    for (const time_integrator_record& record : time_integrators()) {
        SCOPED_TRACE(std::string(record.name));
        const amplification_function growth = weno5_linear_amplification_for(record.integrator);
        for (const double c : {0.5, 1.0, 1.5}) {
            for (int i = 1; i <= theta_samples; i += 97) {
                const double theta = sampled_theta(i);
                const complex shift = sampled_shifts()[static_cast<std::size_t>(i - 1)];
                const complex expected = closed_form_growth(record.integrator, c, theta);
                const complex value = growth(c, shift).root[0];
                EXPECT_NEAR(value.real(), expected.real(), 1e-14) << "c = " << c << ", theta = " << theta;
                EXPECT_NEAR(value.imag(), expected.imag(), 1e-14) << "c = " << c << ", theta = " << theta;
            }
        }
        // The range ends at the last sampled c at which no mode of the
        // closed form grows: the next one lets one grow.
        const stable_range range = stable_courant_range(stability_diagram(growth));
        ASSERT_TRUE(range.includes_end);
        const auto largest = [&](double c) {
            double most = 0.0;
            for (int i = 1; i <= theta_samples; ++i)
                most = std::max(most, std::abs(closed_form_growth(record.integrator, c, sampled_theta(i))));
            return most;
        };
        EXPECT_LE(largest(range.courant_max), 1.0 + growth_tolerance);
        EXPECT_GT(largest(range.courant_max + 1.0 / courant_divisions), 1.0 + growth_tolerance);
        // RK4's stability region reaches further along the imaginary axis
        // (2 sqrt 2 against sqrt 3), so its range is the longer.
        if (record.integrator == time_integrator::rk4) {
            const amplification_function shu_osher = weno5_linear_amplification_for(time_integrator::ssp_rk3);
            EXPECT_GT(range.courant_max, stable_courant_range(stability_diagram(shu_osher)).courant_max);
        }
    }
}

// The range the stability analysis states for WENO5 follows the integrator:
// within what its linear weights' G allows, and longer for RK4's longer reach
// along the imaginary axis. Its title names the integrator as a run's does,
// "WENO5, RK4", so that the range is not read as SSP-RK3's.
TEST(WenoStatedRange, follows_the_integrator_within_the_linear_weights_range_under_a_runs_title)
{
    std::vector<double> stated;
    for (const time_integrator_record& record : time_integrators()) {
        SCOPED_TRACE(std::string(record.name));
        experiment_options options;
        options.time_integrator = std::string(record.name);
        const or_fault<dispersion_setting> setting = choose_dispersion_setting(options);
        ASSERT_TRUE(setting) << fault_text(setting.why_not());
        const scheme_stability analysis = analyse_scheme(scheme_named("weno5"), *setting);
        const stable_range linear = stable_courant_range(stability_diagram(weno5_linear_amplification_for(record.integrator)));
        EXPECT_GT(analysis.range.courant_max, 0.0);
        EXPECT_LE(analysis.range.courant_max, linear.courant_max);
        EXPECT_NE(std::string(verdict_of(analysis)).find(console_number(analysis.range.courant_max)), std::string::npos)
            << verdict_of(analysis);
        options.schemes = "weno5";
        const or_fault<experiment_runner> run = start_experiment(options);
        ASSERT_TRUE(run) << fault_text(run.why_not());
        EXPECT_EQ(analysis.title, run->outcome(0).title);
        EXPECT_EQ(analysis.title.find(record.title) != std::string::npos, &record != &time_integrators().front())
            << analysis.title;
        stated.push_back(analysis.range.courant_max);
    }
    EXPECT_LT(stated.front(), stated.back());
}

// ---- the order the grid shows at a fixed c --------------------------------

struct order_case {
    time_integrator integrator;
    double c;
};

void PrintTo(const order_case& row, std::ostream* out)
{
    *out << integrator_name(row.integrator) << ", c = " << row.c;
}

class fixed_courant_order : public testing::TestWithParam<order_case> {};

double l2_error_at_end(const order_case& row, int intervals)
{
    experiment settings{.schemes = {&scheme_named("weno5")},
                        .courant_number = row.c,
                        .intervals = intervals,
                        .profile = *initial_profile::from_text("sine"),
                        .outputs = 1,
                        .integrator = row.integrator,
                        .measured_levels = 0};
    EXPECT_TRUE(check_experiment(settings));
    run_control control;
    const experiment_result result = run_experiment(settings, lay_out_grid(settings), control);
    EXPECT_EQ(result.end, run_end::finished);
    return result.schemes.front().outputs.back().l2_error;
}

TEST_P(fixed_courant_order, is_the_integrators_order_once_its_time_error_outweighs_the_fifth_order_space_error)
{
    const order_case& row = GetParam();
    SCOPED_TRACE(integrator_name(row.integrator) + " at c = " + std::to_string(row.c));
    const double order = std::log2(l2_error_at_end(row, 160) / l2_error_at_end(row, 320));
    EXPECT_NEAR(order, order_of(row.integrator), 0.05);
}

// A wave that enters through x = 0 as g(t) = sin^6(pi t), into u0 = 0: g
// and its first five derivatives vanish at t = 0 and at t = 1, so the front is
// smooth to the fifth-order space error, and at T = 1 it reaches x = 1 as the
// entering values level out at 0. Each stage reads g at x = 0 and at the ghosts
// past it at the time its values stand for; the stages' own values meet those
// only to second order in dt, a layer of that error at x = 0 that lasts while
// g bends and is gone at T, where g is flat. Read at any other time, the
// boundary's error is first order in dt and is carried into the domain.
double l2_error_with_inflow(const order_case& row, int intervals)
{
    experiment_options options;
    options.schemes = "weno5";
    options.profile = "0";
    options.boundary = "inflow";
    options.inflow = "sin(pi*t)^6";
    options.courant_number = row.c;
    options.intervals = intervals;
    options.end_time = 1.0;
    options.outputs = 1;
    options.time_integrator = integrator_name(row.integrator);
    options.weno_epsilon = linear_epsilon;
    const or_fault<experiment> settings = choose_experiment(options);
    EXPECT_TRUE(settings) << fault_text(settings.why_not());
    run_control control;
    const experiment_result result = run_experiment(*settings, lay_out_grid(*settings), control);
    EXPECT_EQ(result.end, run_end::finished);
    return result.schemes.front().outputs.back().l2_error;
}

TEST_P(fixed_courant_order, is_the_integrators_order_with_a_wave_entering_as_g_of_t_through_the_inflow_boundary)
{
    const order_case& row = GetParam();
    SCOPED_TRACE(integrator_name(row.integrator) + " at c = " + std::to_string(row.c) + ", g(t) = sin^6(pi t)");
    const double order = std::log2(l2_error_with_inflow(row, 160) / l2_error_with_inflow(row, 320));
    EXPECT_NEAR(order, order_of(row.integrator), 0.1);
}

INSTANTIATE_TEST_SUITE_P(table, fixed_courant_order,
                         testing::Values(order_case{time_integrator::ssp_rk3, 1.2}, order_case{time_integrator::rk4, 1.6}));

} // namespace
