#include "compare_schemes/scheme_comparison.h"
#include "tests/table_rows.h"

#include <cmath>
#include <optional>

namespace {

// Six points, dx = 0.1: the pulse [0.2, 0.4] covers points 2 to 4 at level 0
// and, moved by a t = 0.1, points 3 to 5 at level 1.
constexpr frame_settings hand_made_frame{
    .speed = 0.1,
    .time_step = 1.0,
    .grid_spacing = 0.1,
    .last_point = 5,
    .last_level = 1,
    .first_level = 0,
    .sweep_end = 5,
    .right_copy = right_copy_form::new_level,
    .pulse_start = 0,
    .pulse_low = 0.2,
    .pulse_high = 0.4,
};

struct level_row {
    const char* name;
    int level;
    level_figures expected;
};

class LevelFigures : public testing::TestWithParam<level_row> {};

TEST_P(LevelFigures, weighs_errors_and_mass_by_the_spacing)
{
    const level_row& row = GetParam();
    SCOPED_TRACE(row.name);
    std::optional<solution_grid> u = create_solution_grid(hand_made_frame.last_point, hand_made_frame.last_level);
    ASSERT_TRUE(u);
    const double values[] = {0.0, 0.5, 1.0, 2.0, 1.0, -0.5};
    for (int j = 0; j <= 5; ++j)
        u->at(j, row.level) = values[j];

    const level_figures figures = compare_level(*u, hand_made_frame, 5, row.level);
    const level_figures& expected = row.expected;
    EXPECT_EQ(figures.level, row.level);
    EXPECT_DOUBLE_EQ(figures.time, expected.time);
    EXPECT_DOUBLE_EQ(figures.largest_error, expected.largest_error);
    EXPECT_DOUBLE_EQ(figures.l1_error, expected.l1_error);
    EXPECT_DOUBLE_EQ(figures.l2_error, expected.l2_error);
    EXPECT_EQ(figures.smallest_value, -0.5);
    EXPECT_EQ(figures.largest_value, 2.0);
    EXPECT_DOUBLE_EQ(figures.mass, 0.4);
    EXPECT_DOUBLE_EQ(figures.exact_mass, expected.exact_mass);
    EXPECT_DOUBLE_EQ(figures.total_variation, 4.5);
}

INSTANTIATE_TEST_SUITE_P(
    , LevelFigures,
    testing::Values(
        // errors 0, 0.5, 0, 1, 0, 0.5
        level_row{"the pulse in place", 0,
                  {.level = 0, .time = 0.0, .largest_error = 1.0, .l1_error = 0.2, .l2_error = std::sqrt(0.15),
                   .smallest_value = -0.5, .largest_value = 2.0, .mass = 0.4, .exact_mass = 0.3, .total_variation = 4.5}},
        // errors 0, 0.5, 1, 1, 0, 1.5
        level_row{"the pulse moved one point", 1,
                  {.level = 1, .time = 1.0, .largest_error = 1.5, .l1_error = 0.4, .l2_error = std::sqrt(0.45),
                   .smallest_value = -0.5, .largest_value = 2.0, .mass = 0.4, .exact_mass = 0.3, .total_variation = 4.5}}),
    row_name{});

struct edge_row {
    const char* name;
    const frame_settings& frame;
    int j;
    int n;
    double expected;
};

class ExactSolution : public testing::TestWithParam<edge_row> {};

// x - a t lands within rounding of an edge on the points that a c = 1 scheme
// hands the edge to; they count as inside.
TEST_P(ExactSolution, counts_points_on_a_moved_edge_as_inside)
{
    const edge_row& row = GetParam();
    SCOPED_TRACE(row.name);
    EXPECT_EQ(exact_solution(row.frame, row.j, row.n), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , ExactSolution,
    testing::Values(edge_row{"upwind, left edge at level 37", advect_donor::frame, 237, 37, 1.0},
                    edge_row{"upwind, right edge at level 37", advect_donor::frame, 437, 37, 1.0},
                    edge_row{"upwind, before the left edge", advect_donor::frame, 236, 37, 0.0},
                    edge_row{"upwind, after the right edge", advect_donor::frame, 438, 37, 0.0},
                    edge_row{"leapfrog, left edge moved off point 20", advect_midpoint::frame, 20, 1, 0.0},
                    edge_row{"leapfrog, right edge still on point 40", advect_midpoint::frame, 40, 1, 1.0}),
    row_name{});

scheme_comparison comparison_of(const compared_scheme& scheme)
{
    const std::optional<solution_grid> u = march_square_pulse(scheme.frame, scheme.march);
    if (!u)
        throw std::runtime_error("no grid");
    return compare_scheme(scheme, *u);
}

TEST(SchemeComparison, finds_the_upwind_scheme_at_c_1_exact_at_every_level)
{
    const scheme_comparison upwind = comparison_of(compared_schemes[2]);
    ASSERT_EQ(upwind.scheme->program, "advect_donor");
    for (const level_figures& figures : upwind.printed) {
        EXPECT_EQ(figures.largest_error, 0.0) << "level " << figures.level;
        EXPECT_EQ(figures.l1_error, 0.0) << "level " << figures.level;
        EXPECT_EQ(figures.mass, figures.exact_mass) << "level " << figures.level;
    }
    ASSERT_EQ(upwind.largest_error.size(), 102u);
    for (std::size_t n = 0; n < upwind.largest_error.size(); ++n)
        EXPECT_EQ(upwind.largest_error[n], 0.0) << "level " << n;
}

TEST(SchemeComparison, finds_the_ftcs_error_growing_from_each_printed_time_to_the_next)
{
    const scheme_comparison ftcs = comparison_of(compared_schemes[0]);
    ASSERT_EQ(ftcs.scheme->program, "advect_centred");
    for (int k = 1; k < printed_levels; ++k)
        EXPECT_GT(ftcs.printed[k].largest_error, ftcs.printed[k - 1].largest_error) << "printed time " << k;
}

// Each scheme is compared on the levels its table prints, at the same times.
TEST(SchemeComparison, compares_every_scheme_at_its_printed_levels)
{
    for (const compared_scheme& scheme : compared_schemes) {
        SCOPED_TRACE(scheme.program);
        const scheme_comparison comparison = comparison_of(scheme);
        ASSERT_EQ(comparison.printed.size(), static_cast<std::size_t>(printed_levels));
        for (int k = 0; k < printed_levels; ++k) {
            EXPECT_EQ(comparison.printed[k].level, k * scheme.dialect.output_stride);
            EXPECT_NEAR(comparison.printed[k].time, 0.2 * k, 1e-12);
        }
        EXPECT_EQ(comparison.largest_error.size(), static_cast<std::size_t>(scheme.frame.last_level) + 1);
    }
}

} // namespace
