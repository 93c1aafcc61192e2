#include "advect_centred/advect_centred.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace advect_centred;

// The grid after the march, from a grid whose every element starts as `start`.
solution_grid marched_grid(double start)
{
    std::optional<solution_grid> u = create_solution_grid(frame.last_point, frame.last_level);
    if (!u)
        throw std::runtime_error("no grid");
    for (int j = 0; j <= frame.last_point; ++j)
        for (int n = 0; n <= frame.last_level; ++n)
            u->at(j, n) = start;
    const double c = compute_courant_number(frame.speed, frame.time_step, frame.grid_spacing);
    fill_left_boundary(*u);
    fill_pulse(*u, frame);
    run_time_march(*u, c, frame, point_update);
    return std::move(*u);
}

TEST(AdvectCentred, has_the_courant_number_nearest_one_tenth)
{
    EXPECT_EQ(compute_courant_number(frame.speed, frame.time_step, frame.grid_spacing), 0.1);
}

// u[j][1] = u[j][0] - ((u[j+1][0] - u[j-1][0]) * 0.1) / 2 by hand: only the
// points beside the two pulse edges move.
TEST(AdvectCentred, moves_only_the_points_beside_the_pulse_edges_in_its_first_step)
{
    const solution_grid u = marched_grid(0.0);

    for (int j = 1; j <= frame.sweep_end; ++j) {
        double expected = j >= 41 && j <= 79 ? 1.0 : 0.0;
        if (j == 39) expected = -0.05;
        if (j == 40) expected = 0.95;
        if (j == 80) expected = 1.05;
        if (j == 81) expected = 0.05;
        EXPECT_EQ(u.at(j, 1), expected) << "point " << j;
        if (expected == 0.0) {
            EXPECT_FALSE(std::signbit(u.at(j, 1))) << "point " << j;
        }
    }
}

// A NaN read from an element that no phase had written would spread through
// the march; only the ghost row's last level, which nothing reads, keeps it.
TEST(AdvectCentred, reads_no_element_before_a_phase_has_written_it)
{
    const solution_grid from_zero = marched_grid(0.0);
    const solution_grid from_nan = marched_grid(std::numeric_limits<double>::quiet_NaN());
    for (int j = 0; j <= frame.last_point; ++j) {
        for (int n = 0; n <= frame.last_level; ++n) {
            if (j == frame.last_point && n == frame.last_level) {
                EXPECT_TRUE(std::isnan(from_nan.at(j, n)));
                continue;
            }
            ASSERT_EQ(std::bit_cast<std::uint64_t>(from_nan.at(j, n)), std::bit_cast<std::uint64_t>(from_zero.at(j, n)))
                << "j " << j << ", n " << n;
        }
    }
}

} // namespace
