// The lab's march on a few levels against the programs' whole-history grid,
// and the periodic and inflow domains against what the equation keeps.

#include "lab/experiment.h"
#include "lab/march.h"
#include "lab/program_cases.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using namespace lab;

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

class ProgramCase : public testing::TestWithParam<program_case> {};

TEST_P(ProgramCase, gives_the_same_bits_as_the_programs_grid_at_every_printed_level)
{
    const program_case& program = GetParam();
    SCOPED_TRACE(std::string(program.run.dialect.program_name));
    const std::optional<common::solution_grid> grid = compute_program_solution(program.run, program_courant_number(program.run));
    ASSERT_TRUE(grid);
    run_control control;
    const std::optional<program_outcome> lab_run = run_program_case(program, control);
    ASSERT_TRUE(lab_run);
    ASSERT_EQ(lab_run->printed_values.size(), static_cast<std::size_t>(program_printed_levels));
    for (int k = 0; k < program_printed_levels; ++k) {
        const std::vector<double>& values = lab_run->printed_values[static_cast<std::size_t>(k)];
        ASSERT_EQ(values.size(), static_cast<std::size_t>(program.run.dialect.last_printed_point + 1));
        for (int j = 0; j <= program.run.dialect.last_printed_point; ++j)
            ASSERT_EQ(bits(values[static_cast<std::size_t>(j)]), bits(grid->at(j, k * program.run.dialect.output_stride)))
                << "point " << j << ", printed level " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramCase, testing::ValuesIn(program_cases),
                         [](const testing::TestParamInfo<program_case>& info) {
                             return std::string(info.param.run.dialect.program_name);
                         });

TEST(ProgramCaseFigures, finds_leapfrog_keeping_its_mass_against_the_exact_integral)
{
    run_control control;
    const std::optional<program_outcome> leapfrog = run_program_case(program_cases[1], control);
    ASSERT_TRUE(leapfrog);
    for (const level_measures& measures : leapfrog->outcome.outputs) {
        SCOPED_TRACE(measures.time);
        EXPECT_NEAR(measures.mass, 0.21, 1e-12);
        EXPECT_NEAR(measures.mass_change, 0.0, 1e-12);
        EXPECT_NEAR(measures.exact_integral, 0.2, 1e-12);
    }
}

// A wave with a jump: smooth parts, a discontinuity inside a block, and
// values of both signs, so that every branch of a limiter is taken.
std::vector<double> rough_wave(int points)
{
    std::vector<double> u(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j) {
        const double x = static_cast<double>(j) / points;
        u[static_cast<std::size_t>(j)] = (x < 0.37 ? 1.0 : -0.5) + 0.25 * std::sin(40.0 * x);
    }
    return u;
}

// The level the plan visits last, from `start` at every starting level.
std::vector<double> last_level_of(const march_plan& plan, const std::vector<double>& start)
{
    std::vector<double> result;
    const march_hooks hooks{
        .fill_start = [&](int, std::span<double> u) { std::ranges::copy(start, u.begin()); },
        .visit =
            [&](int, std::span<const double> u) {
                result.assign(u.begin(), u.end());
                return true;
            },
        .keep_going = nullptr,
    };
    EXPECT_EQ(run_lab_march(plan, hooks), march_end::finished);
    return result;
}

// The last level of a few steps of the scheme on the domain, with the march
// limited to `threads` threads.
std::vector<double> marched_level(const lab_scheme& scheme, const boundary_rule& rule, int threads)
{
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    const int points = domain_points(rule, 200'003);
    const int steps = 3;
    const std::vector<int> last{steps};
    return last_level_of(scheme_plan(scheme, rule, points, 0.8, steps, last), rough_wave(points));
}

// A local Courant number per point and per interface, where the speed
// varies, reaches every scheme's sweep and stages through the plan: a field
// that holds c everywhere gives each scheme the bits of one c, and a field
// that varies gives upwind its frozen-coefficient update u_j - c_j (u_j - u_{j-1}).
std::vector<double> marched_with_fields(const lab_scheme& scheme, const std::vector<double>* courant, int steps)
{
    const boundary_rule& rule = *find_boundary("periodic");
    const int points = 203;
    const std::vector<int> last{steps};
    march_plan plan = chosen_scheme_plan(scheme, {}, rule, points, 0.8, steps, last);
    if (courant) {
        plan.point_courant = courant->data() + schemes::ghost_points;
        plan.interface_courant = courant->data() + schemes::ghost_points;
    }
    return last_level_of(plan, rough_wave(points));
}

TEST(CoefficientField, of_c_at_every_point_and_interface_gives_every_scheme_the_bits_of_one_c)
{
    const std::vector<double> constant(203 + 2 * schemes::ghost_points, 0.8);
    for (const lab_scheme& scheme : lab_schemes()) {
        SCOPED_TRACE(std::string(scheme.name));
        const std::vector<double> one_c = marched_with_fields(scheme, nullptr, 3);
        const std::vector<double> field = marched_with_fields(scheme, &constant, 3);
        ASSERT_EQ(one_c.size(), field.size());
        for (std::size_t j = 0; j < one_c.size(); ++j)
            ASSERT_EQ(bits(one_c[j]), bits(field[j])) << "point " << j;
    }
}

TEST(CoefficientField, that_varies_gives_upwind_each_points_own_courant_number)
{
    std::vector<double> courant(203 + 2 * schemes::ghost_points);
    for (std::size_t i = 0; i < courant.size(); ++i)
        courant[i] = 0.25 + 0.5 * static_cast<double>(i % 5) / 4.0;
    const std::vector<double> start = rough_wave(203);
    const std::vector<double> u = marched_with_fields(*find_scheme("upwind"), &courant, 1);
    for (int j = 0; j < 203; ++j) {
        const double left = start[static_cast<std::size_t>(j == 0 ? 202 : j - 1)];
        const double here = start[static_cast<std::size_t>(j)];
        const double c = courant[static_cast<std::size_t>(j + schemes::ghost_points)];
        EXPECT_EQ(bits(u[static_cast<std::size_t>(j)]), bits(here - (here - left) * c)) << "point " << j;
    }
}

// Large enough that each step is swept in blocks on several threads.
TEST(LabMarch, sweeps_a_large_level_in_parallel_blocks_with_the_bits_of_one_thread_for_every_scheme_and_domain)
{
    for (const lab_scheme& scheme : lab_schemes()) {
        for (const boundary_rule& rule : boundary_rules()) {
            SCOPED_TRACE(std::string(scheme.name) + " on " + std::string(rule.name));
            const std::vector<double> one = marched_level(scheme, rule, 1);
            const std::vector<double> all = marched_level(scheme, rule, 8);
            ASSERT_EQ(one.size(), all.size());
            for (std::size_t j = 0; j < one.size(); ++j)
                ASSERT_EQ(bits(one[j]), bits(all[j])) << "point " << j;
        }
    }
}

struct measured_levels_row {
    const char* scheme;
    const char* profile;
    double end_time; // at J = 100 and c = 0.8: 125 steps per unit time
    int expected;    // levels after level 0
};

// The march of one scheme over N steps against the exact solution and one
// largest error at each measured level, in upwind updates per point:
// N * cost / (profile's cost + 1), between 50 and 500.
class AffordableMeasuredLevels : public testing::TestWithParam<measured_levels_row> {};

TEST_P(AffordableMeasuredLevels, weigh_the_measuring_against_the_march_between_50_and_500_levels)
{
    const measured_levels_row& row = GetParam();
    lab::or_fault<initial_profile> profile = initial_profile::from_text(row.profile);
    ASSERT_TRUE(profile) << lab::fault_text(profile.why_not());
    experiment settings{.schemes = {find_scheme(row.scheme)}, .profile = std::move(*profile), .end_time = row.end_time,
                        .measured_levels = automatic_measured_levels};
    const experiment_grid grid = lay_out_grid(settings);
    EXPECT_EQ(static_cast<int>(grid.measured_levels.size()) - 1, std::min(grid.steps, row.expected));
}

INSTANTIATE_TEST_SUITE_P(, AffordableMeasuredLevels,
                         testing::Values(
                             // 1,250 steps for sin, 31 updates a value: 39 levels would do, 50 is the least.
                             measured_levels_row{"upwind", "sine", 10.0, 50},
                             // 25,000 steps of a square, 8 + 1 updates a level: 2,777, 500 is the most.
                             measured_levels_row{"upwind", "square", 200.0, 500},
                             // 600 steps of a square: 66 levels cost what the march costs.
                             measured_levels_row{"upwind", "square", 4.8, 66},
                             // 30 steps: every level.
                             measured_levels_row{"upwind", "sine", 0.24, 30}));

// N = round(T / dt) steps end at N dt, which the note gives where it is not
// T: at J = 100 and c = 0.8, dt = 0.008, so T = 1 is 125 steps and 1.0005
// rounds to them too; 0.0052 is 0.65 of a step and rounds to one.
TEST(EndTimeNote, says_where_no_whole_number_of_steps_reaches_T_and_nothing_where_N_dt_is_T)
{
    struct row {
        double courant_number;
        double end_time;
        std::string_view note; // empty: none
    };
    for (const row& r : {row{0.8, 1.0, ""},
                         row{0.8, 1.0005, "T = 1.0005 is not a whole number of steps of dt = 0.008; the run ends at T = 1 (125 steps)"},
                         row{0.8, 0.0052, "T = 0.0052 is not a whole number of steps of dt = 0.008; the run ends at T = 0.008 (1 steps)"},
                         // 30 steps of 0.01 are 0.30000000000000004, T to rounding.
                         row{1.0, 0.3, ""}}) {
        SCOPED_TRACE("c = " + std::to_string(r.courant_number) + ", T = " + std::to_string(r.end_time));
        const experiment settings{.schemes = {find_scheme("upwind")}, .courant_number = r.courant_number,
                                  .profile = *initial_profile::from_text("sine"), .end_time = r.end_time};
        EXPECT_EQ(end_time_note(settings, lay_out_grid(settings)).value_or(""), r.note);
    }
}

// The march of marched_level on one thread, each step (or each stage) one
// sweep over the whole range of swept points, by the catalogue's sweep or
// stage and nothing of the march: the levels rotate here, and each new level
// (and stage) is completed by the rule.
std::vector<double> swept_whole(const lab_scheme& scheme, const boundary_rule& rule)
{
    constexpr int ghosts = schemes::ghost_points;
    const int points = domain_points(rule, 200'003);
    const int first = first_swept_point(rule);
    const int last = last_swept_point(rule, points);
    const std::size_t stride = static_cast<std::size_t>(points + 2 * ghosts);
    std::vector<std::vector<double>> arrays(6, std::vector<double>(stride, 0.0));
    // A three-level scheme starts from the same values at levels 0 and 1.
    double* previous = arrays[0].data() + ghosts;
    double* level = arrays[1].data() + ghosts;
    double* next = arrays[2].data() + ghosts;
    double* const interfaces = arrays[5].data() + ghosts;
    for (double* start : {previous, level}) {
        std::ranges::copy(rough_wave(points), start);
        rule.fill_ghosts(start, points, ghosts, {});
    }
    const int steps = scheme.time_levels == 3 ? 2 : 3;
    for (int n = 0; n < steps; ++n) {
        if (scheme.stages == 1) {
            const schemes::level_window window{.current = level, .previous = previous, .n = n};
            scheme.sweep(window, next, first, last, {.c = 0.8});
            complete_level(rule, next, points, ghosts);
        } else {
            const double* latest = level;
            for (int stage = 0; stage < scheme.stages; ++stage) {
                double* const out =
                    stage == scheme.stages - 1 ? next : arrays[3 + static_cast<std::size_t>(stage % 2)].data() + ghosts;
                const schemes::stage_window window{.start = level, .latest = latest, .interfaces = interfaces, .stage = stage};
                scheme.stage(window, out, first, last, {.c = 0.8, .operator_constant = scheme.operator_constant});
                complete_level(rule, out, points, ghosts);
                latest = out;
            }
        }
        std::swap(previous, level);
        std::swap(level, next);
    }
    return {level, level + points};
}

// A large level is swept in blocks on every core, and a scheme of several
// stages keeps each block's own interface values; the level must have the
// bits of one sweep of each step or stage over all its points at once, with
// one interface array. A block's range cut short, a block left out or an
// interface of the block's edge taken from the wrong part shows here, where
// eight threads against one cannot see it, since both sweep the same blocks.
TEST(LabMarch, gives_every_scheme_in_blocks_the_bits_of_one_sweep_over_the_whole_range)
{
    for (const lab_scheme& scheme : lab_schemes()) {
        for (const boundary_rule& rule : boundary_rules()) {
            SCOPED_TRACE(std::string(scheme.name) + " on " + std::string(rule.name));
            const std::vector<double> marched = marched_level(scheme, rule, 8);
            const std::vector<double> whole = swept_whole(scheme, rule);
            ASSERT_EQ(marched.size(), whole.size());
            for (std::size_t j = 0; j < whole.size(); ++j)
                ASSERT_EQ(bits(marched[j]), bits(whole[j])) << "point " << j;
        }
    }
}

// Upwind at c = 1 hands u_{j-1} on exactly where the difference of the two
// values is exact, as it is for small whole numbers: at J = 200,003, where
// each step is swept in blocks, every swept point at every level is the start
// moved by n points (0 coming in on the inflow domain), the outflow point its
// neighbour's copy, and on the periodic domain the sum of the values, the
// mass over dx, is the start's to the bit.
TEST(LabMarch, moves_whole_numbers_one_point_a_step_at_c_1_on_a_level_swept_in_blocks)
{
    const lab_scheme& upwind = *find_scheme("upwind");
    for (const boundary_rule& rule : boundary_rules()) {
        SCOPED_TRACE(std::string(rule.name));
        const int points = domain_points(rule, 200'003);
        std::vector<double> start(static_cast<std::size_t>(points));
        for (int j = 0; j < points; ++j)
            start[static_cast<std::size_t>(j)] = static_cast<double>((13 * j + 5) % 7);
        if (!rule.wraps)
            start.front() = 0.0;
        const double starting_sum = std::accumulate(start.begin(), start.end(), 0.0);
        const std::vector<int> every{0, 1, 2, 3};
        int visits = 0;
        const march_plan plan = scheme_plan(upwind, rule, points, 1.0, 3, every);
        const march_hooks hooks{
            .fill_start = [&](int, std::span<double> u) { std::ranges::copy(start, u.begin()); },
            .visit =
                [&](int n, std::span<const double> u) {
                    ++visits;
                    const int last = last_swept_point(rule, points);
                    for (int j = 0; j <= last; ++j) {
                        const int from = rule.wraps ? (j - n + points) % points : j - n;
                        const double moved = from < 0 ? 0.0 : start[static_cast<std::size_t>(from)];
                        EXPECT_EQ(u[static_cast<std::size_t>(j)], moved) << "point " << j << " at level " << n;
                    }
                    // The start is the exact solution at every point, edges included.
                    for (int j = last + 1; n > 0 && j < points; ++j) {
                        EXPECT_EQ(u[static_cast<std::size_t>(j)], u[static_cast<std::size_t>(last)]) << "point " << j;
                    }
                    if (rule.wraps) {
                        EXPECT_EQ(bits(std::accumulate(u.begin(), u.end(), 0.0)), bits(starting_sum)) << "level " << n;
                    }
                    return !testing::Test::HasFailure();
                },
            .keep_going = nullptr,
        };
        EXPECT_EQ(run_lab_march(plan, hooks), march_end::finished);
        EXPECT_EQ(visits, 4);
    }
}

TEST(EvenlySpacedLevels, rounds_each_share_of_the_steps_and_skips_repeats)
{
    EXPECT_EQ(evenly_spaced_levels(125, 4), (std::vector<int>{0, 31, 63, 94, 125}));
    EXPECT_EQ(evenly_spaced_levels(3, 6), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(evenly_spaced_levels(10, 1), (std::vector<int>{0, 10}));
}

} // namespace
