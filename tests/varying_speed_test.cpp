// A speed that varies, a(x): its option reads a number as one speed and an
// expression as a(x); the experiment refuses what has no form for it; and
// upwind's two forms keep what their equations keep: the conservative form
// the mass on the periodic domain, the advective form the range of values
// at the largest local Courant number 1, whatever the sign of a.

#include "lab/experiment_options.h"
#include "lab/experiment_runner.h"
#include "lab/speed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace lab;

struct refused_case {
    const char* name;
    const char* schemes;
    const char* boundary;
    const char* speed;
    const char* option;
    const char* message_part;
};

void PrintTo(const refused_case& row, std::ostream* out) { *out << row.name; }

class VaryingSpeedRefusal : public testing::TestWithParam<refused_case> {};

TEST_P(VaryingSpeedRefusal, names_the_option_at_fault_and_says_why)
{
    const refused_case& row = GetParam();
    SCOPED_TRACE(row.name);
    experiment_options options;
    ASSERT_TRUE(set_option(options, *find_option("--schemes"), row.schemes));
    ASSERT_TRUE(set_option(options, *find_option("--boundary"), row.boundary));
    ASSERT_TRUE(set_option(options, *find_option("--speed"), row.speed));
    const or_fault<experiment> chosen = choose_experiment(options);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.why_not().option, row.option);
    EXPECT_NE(chosen.why_not().message.find(row.message_part), std::string::npos) << chosen.why_not().message;
}

INSTANTIATE_TEST_SUITE_P(
    , VaryingSpeedRefusal,
    testing::Values(
        refused_case{"a_scheme_without_a_form", "upwind,lax-wendroff", "periodic", "1+0.5*sin(2*pi*x)", "--schemes",
                     "lax-wendroff has no variable-coefficient form"},
        refused_case{"an_inflow_boundary_that_the_flow_leaves", "upwind", "inflow", "-1+0.5*sin(2*pi*x)", "--speed",
                     "a(0) > 0"},
        refused_case{"a_speed_that_is_zero_on_the_whole_grid", "upwind", "periodic", "0*x", "--speed",
                     "0 at every point"},
        refused_case{"the_run_whose_exact_solution_is_not_built", "upwind", "periodic", "1+0.5*sin(2*pi*x)", "--speed",
                     "not built yet"}),
    [](const testing::TestParamInfo<refused_case>& info) { return std::string(info.param.name); });

TEST(ConstantSpeed, is_the_same_run_in_either_form_and_a_number_given_again_replaces_an_expression)
{
    experiment_options options;
    const option_descriptor& speed = *find_option("--speed");
    ASSERT_TRUE(set_option(options, speed, "x+1"));
    ASSERT_TRUE(set_option(options, speed, "2"));
    EXPECT_EQ(option_text(options, speed), "2");
    ASSERT_TRUE(set_option(options, *find_option("--schemes"), "upwind,lax-wendroff"));
    std::vector<std::vector<double>> ends;
    for (const transport_form_row& form : transport_forms) {
        options.form = std::string(form.name);
        or_fault<experiment> chosen = choose_experiment(options);
        ASSERT_TRUE(chosen) << fault_text(chosen.why_not());
        EXPECT_FALSE(chosen->varying_speed);
        const experiment_grid grid = lay_out_grid(*chosen);
        experiment_runner run(*chosen, grid);
        ASSERT_EQ(run.start(), run_end::finished);
        ASSERT_EQ(run.advance_to(grid.steps), run_end::finished);
        for (std::size_t s = 0; s < run.scheme_count(); ++s)
            ends.emplace_back(run.values(s).begin(), run.values(s).end());
    }
    EXPECT_EQ(ends[0], ends[2]);
    EXPECT_EQ(ends[1], ends[3]);
}

// Upwind on the periodic domain at a(x), marched by hand to T: the check
// refuses the experiment until its exact solution is built, but the march
// and its measures of the values alone are the run's.
struct varying_run {
    std::vector<double> start;
    std::vector<double> end;
    double mass_change;
    double mass;
};

varying_run march_upwind(const char* speed, transport_form form, double c, int intervals, double end_time)
{
    experiment settings{.schemes = *choose_schemes("upwind"),
                        .courant_number = c,
                        .intervals = intervals,
                        .profile = *initial_profile::from_text("gaussian-square"),
                        .end_time = end_time,
                        .outputs = 1,
                        .measured_levels = 0,
                        .varying_speed = *varying_speed_from_text(speed),
                        .form = form};
    EXPECT_TRUE(set_largest_speed(settings));
    const experiment_grid grid = lay_out_grid(settings);
    experiment_runner run(settings, grid);
    EXPECT_EQ(run.start(), run_end::finished);
    varying_run result{.start = {run.values(0).begin(), run.values(0).end()}, .end = {}, .mass_change = 0,
                       .mass = 0};
    EXPECT_EQ(run.advance_to(grid.steps), run_end::finished);
    result.end.assign(run.values(0).begin(), run.values(0).end());
    const level_measures& last = run.outcome(0).outputs.back();
    result.mass_change = last.mass_change;
    result.mass = last.mass;
    return result;
}

TEST(VaryingSpeed, gives_its_largest_local_courant_number_the_c_asked_for)
{
    const user_expression speed = *varying_speed_from_text("1+0.5*sin(2*pi*x)");
    const int points = 100;
    const double dx = 1.0 / points;
    const double largest = *largest_speed(speed, points, dx);
    const double dt = (0.9 * dx) / largest;
    for (const transport_form_row& form : transport_forms) {
        SCOPED_TRACE(form.name);
        const std::vector<double> courant = local_courant_numbers(speed, form.form, points, 3, dx, dt, true);
        const double most = *std::max_element(courant.begin(), courant.end());
        EXPECT_LE(most, 0.9 * (1.0 + 4e-16));
        EXPECT_GT(most, 0.9 * (1.0 - 0.01)); // the largest a is near a point or an interface
        // A ghost takes its image's value inside the period.
        EXPECT_EQ(courant[0], courant[points]);
        EXPECT_EQ(courant[points + 5], courant[5]);
    }
}

TEST(VaryingSpeed, keeps_the_mass_to_rounding_in_the_conservative_form_on_the_periodic_domain)
{
    for (const char* speed : {"1+0.5*sin(2*pi*x)", "sin(2*pi*x)"}) {
        SCOPED_TRACE(speed);
        const varying_run run = march_upwind(speed, transport_form::conservative, 0.9, 200, 1.0);
        EXPECT_LT(std::fabs(run.mass_change), 1e-14 * run.mass);
        EXPECT_NE(run.end, run.start);
    }
}

TEST(VaryingSpeed, keeps_the_range_of_values_in_the_advective_form_at_largest_local_courant_number_one)
{
    for (const char* speed : {"1+0.5*sin(2*pi*x)", "sin(2*pi*x)", "-1-0.5*cos(2*pi*x)"}) {
        SCOPED_TRACE(speed);
        const varying_run run = march_upwind(speed, transport_form::advective, 1.0, 200, 1.0);
        const auto [low, high] = std::minmax_element(run.start.begin(), run.start.end());
        for (const double u : run.end) {
            EXPECT_GE(u, *low);
            EXPECT_LE(u, *high);
        }
        EXPECT_NE(run.end, run.start);
    }
}

TEST(VaryingSpeed, changes_the_mass_in_the_advective_form_where_the_flow_compresses)
{
    const varying_run run = march_upwind("1+0.5*sin(2*pi*x)", transport_form::advective, 0.9, 200, 0.3);
    EXPECT_GT(std::fabs(run.mass_change), 1e-3 * run.mass);
}

// a(x) = 1 + e sin 2 pi x, e = 1/2, has the closed-form travel time
// tau(x) = (atan((tan(pi x) + e) / r) - atan(e / r)) / (pi r), r = sqrt(1 - e^2),
// with 1/r added past x = 1/2 where tan(pi x) passes its pole; once round
// the period it is 1/r.
double closed_travel_time(double x)
{
    const double e = 0.5;
    const double r = std::sqrt(1.0 - e * e);
    const double pi = std::acos(-1.0);
    const double branch = x > 0.5 ? 1.0 / r : 0.0;
    return (std::atan((std::tan(pi * x) + e) / r) - std::atan(e / r)) / (pi * r) + branch;
}

TEST(TravelTimes, of_a_smooth_periodic_speed_are_its_closed_form_and_give_the_feet_of_its_characteristics)
{
    const std::optional<travel_times> times = travel_times::of(*varying_speed_from_text("1+0.5*sin(2*pi*x)"));
    ASSERT_TRUE(times);
    EXPECT_LT(times->error_bound(), 1e-12);
    EXPECT_LT(times->foot_error_bound(), 1e-12);
    EXPECT_NEAR(times->period(), 1.0 / std::sqrt(0.75), 1e-13);
    for (const double x : {0.1, 0.3, 0.45, 0.55, 0.7, 0.95}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(times->at(x), closed_travel_time(x), 1e-13);
        // Once round the period the characteristic is back where it was.
        EXPECT_NEAR(times->periodic_foot(x, times->period()), x, 1e-12);
        for (const double y : {0.05, 0.4, 0.62, 0.9}) {
            // The characteristic that left y reaches x after tau(x) - tau(y),
            // plus a period where that is negative, plus two more periods.
            double t = closed_travel_time(x) - closed_travel_time(y);
            if (t < 0.0)
                t += 1.0 / std::sqrt(0.75);
            t += 2.0 / std::sqrt(0.75);
            EXPECT_NEAR(times->periodic_foot(x, t), y, 1e-12) << "y = " << y;
        }
    }
}

TEST(TravelTimes, are_refused_for_a_speed_that_is_not_positive_everywhere)
{
    EXPECT_FALSE(travel_times::of(*varying_speed_from_text("sin(2*pi*x)")));
    EXPECT_FALSE(travel_times::of(*varying_speed_from_text("0.5-x")));
}

} // namespace
