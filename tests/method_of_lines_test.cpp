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

#include "centred_operators.h"
#include "scheme_named.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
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
    switch (integrator) {
    case time_integrator::rk4:
        return 4;
    case time_integrator::forward_euler:
        return 1;
    default:
        return 3;
    }
}

complex closed_form_growth(time_integrator integrator, double c, double theta)
{
    return taylor_growth(space_operator(c, theta), order_of(integrator));
}

std::string integrator_name(time_integrator integrator)
{
    return integrator == time_integrator::forward_euler ? "forward Euler" : std::string(time_integrator_of(integrator).name);
}

// Every integrator of the layer, forward Euler too, which the experiment does
// not offer.
constexpr std::array every_integrator{time_integrator::forward_euler, time_integrator::ssp_rk3, time_integrator::rk4};

// The fourth-order centred operator on the mode: z = -i c (8 sin theta - sin 2 theta) / 6.
complex centred4_operator(double c, double theta)
{
    return {0.0, -c * (8.0 * std::sin(theta) - std::sin(2.0 * theta)) / 6.0};
}

// The test operators as the catalogue would hold them: one row each.
const lab_scheme centred4_row{.name = "centred4", .title = "centred, fourth order", .time_levels = 2, .reach_left = 2,
                              .reach_right = 2, .stage = schemes::widest_stage<test_operators::stage<test_operators::centred4>>,
                              .stages = 3, .method_of_lines = true};
const lab_scheme centred2_row{.name = "centred2", .title = "centred, second order", .time_levels = 2, .reach_left = 1,
                              .reach_right = 1, .stage = schemes::widest_stage<test_operators::stage<test_operators::centred2>>,
                              .stages = 3, .method_of_lines = true};

// A march of the row under the integrator from u0 to level `steps` on the
// periodic domain, with WENO's epsilon at `epsilon`.
std::vector<double> march_from(const lab_scheme& row, time_integrator integrator, double c, double epsilon,
                               const std::vector<double>& u0, int steps)
{
    const int points = static_cast<int>(u0.size());
    const stage_choice chosen{.parameters = {.integrator = integrator, .weno_epsilon = epsilon}};
    const march_plan plan = chosen_scheme_plan(row, chosen, *find_boundary("periodic"), points, c, steps, {});
    lab_march march(plan);
    EXPECT_TRUE(march.has_storage());
    march.start_level([&](int, std::span<double> u) { std::ranges::copy(u0, u.begin()); });
    EXPECT_TRUE(march.advance_to(steps, nullptr));
    return {march.current().begin(), march.current().end()};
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
    plan.integrator = row.integrator;
    plan.operator_constant = linear_epsilon;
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

// ---- any space operator under any integrator -------------------------------

struct operator_case {
    const char* name;
    const lab_scheme* row; // none: WENO5's, from the catalogue
    complex (*symbol)(double c, double theta);
    time_integrator integrator;
    double c;
    int wavelength_points;
    int steps;
};

void PrintTo(const operator_case& row, std::ostream* out)
{
    *out << row.name << " with " << integrator_name(row.integrator) << ", c = " << row.c;
}

class operator_under_integrator : public testing::TestWithParam<operator_case> {};

// A sine mode marched by the operator under the integrator is the mode times
// R(z)^N, R the integrator's polynomial and z the operator's symbol: for
// forward Euler 1 + z, which grows every mode of both operators.
TEST_P(operator_under_integrator, marches_a_sine_mode_as_the_integrators_polynomial_of_the_operators_symbol_says)
{
    const operator_case& row = GetParam();
    SCOPED_TRACE(std::string(row.name) + " with " + integrator_name(row.integrator));
    const int points = 4 * row.wavelength_points;
    const double theta = 2.0 * M_PI / row.wavelength_points;
    std::vector<double> u0(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        u0[static_cast<std::size_t>(j)] = std::sin(j * theta);
    const lab_scheme& scheme = row.row ? *row.row : scheme_named("weno5");
    const std::vector<double> u = march_from(scheme, row.integrator, row.c, linear_epsilon, u0, row.steps);
    const complex growth = taylor_growth(row.symbol(row.c, theta), order_of(row.integrator));
    const double amplitude = std::pow(std::abs(growth), row.steps);
    const double phase = row.steps * std::arg(growth);
    if (row.integrator == time_integrator::forward_euler) {
        EXPECT_GT(amplitude, 1.0);
    }
    for (int j = 0; j < points; ++j)
        EXPECT_NEAR(u[static_cast<std::size_t>(j)], amplitude * std::sin(j * theta + phase),
                    1e-12 * std::max(1.0, amplitude))
            << "point " << j;
}

std::vector<operator_case> operator_cases()
{
    std::vector<operator_case> rows;
    for (const time_integrator integrator : every_integrator) {
        rows.push_back({"centred4", &centred4_row, centred4_operator, integrator, 0.8, 8, 12});
        rows.push_back({"weno5", nullptr, space_operator, integrator, 0.8, 8, 12});
    }
    // RK4 keeps the centred operator's modes up to |z| = 2 sqrt 2, c about 2.06.
    rows.push_back({"centred4", &centred4_row, centred4_operator, time_integrator::rk4, 2.0, 6, 30});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(table, operator_under_integrator, testing::ValuesIn(operator_cases()));

// Forward Euler over FTCS's centred difference, rounded as FTCS rounds it, is
// FTCS: a march of the layer gives the catalogue's FTCS sweep its bits.
TEST(ForwardEuler, over_the_centred_difference_in_ftcs_rounding_is_ftcs_to_the_bit)
{
    const int points = 101;
    std::vector<double> u0(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        u0[static_cast<std::size_t>(j)] = std::sin(0.37 * j * j) + (j % 7 == 0 ? 1e-3 : 0.0);
    const std::vector<double> layered = march_from(centred2_row, time_integrator::forward_euler, 0.8, 0.0, u0, 25);
    const std::vector<double> ftcs = march_from(scheme_named("ftcs"), time_integrator::ssp_rk3, 0.8, 0.0, u0, 25);
    for (int j = 0; j < points; ++j)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(layered[static_cast<std::size_t>(j)]),
                  std::bit_cast<std::uint64_t>(ftcs[static_cast<std::size_t>(j)]))
            << "point " << j;
}

// ---- the library's growth factor and its stable range ------------------------

// Under forward Euler the linear weights' operator grows a mode at every c:
// its symbol's real part, of order theta^6, is smaller near theta = 0 than
// Euler's growth, of order c^2 theta^2, so the analysis finds no stable range.
TEST(WenoLinearGrowth, under_forward_euler_has_no_stable_range)
{
    const stable_range range =
        stable_courant_range(stability_diagram(weno5_linear_amplification_for(time_integrator::forward_euler)));
    EXPECT_EQ(range.courant_max, 0.0);
}

// The stage rules read on the mode: a Runge-Kutta scheme of p stages and
// order p on u' = L u is the Taylor polynomial of e^z of degree p.
TEST(IntegratorGrowth, is_the_taylor_polynomial_of_the_integrators_order_for_every_integrator)
{
    for (const time_integrator integrator : every_integrator) {
        SCOPED_TRACE(integrator_name(integrator));
        for (const complex z : {complex{-0.3, 0.9}, complex{0.0, -1.7}, complex{-1.1, 0.2}}) {
            const complex expected = taylor_growth(z, order_of(integrator));
            const complex value = integrator_growth(integrator, z);
            EXPECT_NEAR(value.real(), expected.real(), 1e-15) << z;
            EXPECT_NEAR(value.imag(), expected.imag(), 1e-15) << z;
        }
    }
}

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
