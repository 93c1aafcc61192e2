// The lab's march on a few levels against the programs' whole-history grid,
// and the periodic and inflow domains against what the equation keeps.

#include "lab/experiment.h"
#include "lab/march.h"
#include "lab/program_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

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
    SCOPED_TRACE(std::string(program.program));
    const std::optional<solution_grid> grid = compute_program_solution(program.run, program_courant_number(program.run));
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
                             return std::string(info.param.program);
                         });

TEST(ProgramCaseFigures, finds_leapfrog_keeping_its_mass_against_the_exact_integral)
{
    run_control control;
    const std::optional<program_outcome> leapfrog = run_program_case(program_cases[1], control);
    ASSERT_TRUE(leapfrog);
    for (const level_measures& figures : leapfrog->outcome.outputs) {
        SCOPED_TRACE(figures.time);
        EXPECT_NEAR(figures.mass, 0.21, 1e-12);
        EXPECT_NEAR(figures.mass_change, 0.0, 1e-12);
        EXPECT_NEAR(figures.exact_integral, 0.2, 1e-12);
    }
}

TEST(EvenlySpacedLevels, rounds_each_share_of_the_steps_and_skips_repeats)
{
    EXPECT_EQ(evenly_spaced_levels(125, 4), (std::vector<int>{0, 31, 63, 94, 125}));
    EXPECT_EQ(evenly_spaced_levels(3, 6), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(evenly_spaced_levels(10, 1), (std::vector<int>{0, 10}));
}

} // namespace
