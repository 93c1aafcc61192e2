// comparison.csv as the lab's library writes it for any caller, the command
// line or the page: a column per measure under its name, and every cell the
// measure's own double, so that a reader gets back the very bits measured.

#include "lab/comparison.h"

#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace lab;

std::vector<std::vector<std::string>> rows_of(std::string_view csv)
{
    std::vector<std::vector<std::string>> rows;
    while (!csv.empty()) {
        const std::string_view line = csv.substr(0, csv.find('\n'));
        csv.remove_prefix(std::min(csv.size(), line.size() + 1));
        std::vector<std::string>& row = rows.emplace_back();
        for (std::string_view rest = line;;) {
            const std::size_t comma = rest.find(',');
            row.emplace_back(rest.substr(0, comma));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return rows;
}

std::uint64_t bits_of_cell(const std::string& cell)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == cell.data() + cell.size()) << "'" << cell << "' is no number";
    return std::bit_cast<std::uint64_t>(value);
}

std::size_t column_named(const std::vector<std::string>& header, std::string_view name)
{
    const auto at = std::ranges::find(header, name);
    EXPECT_NE(at, header.end()) << "no column " << name;
    return static_cast<std::size_t>(at - header.begin());
}

TEST(ComparisonCsv, gives_each_measure_its_named_column_and_every_cell_the_measured_bits)
{
    // FTCS's ripples and upwind's smearing give every measure values that
    // are neither 0 nor round.
    const experiment settings{.schemes = {find_scheme("ftcs"), find_scheme("upwind")}, .intervals = 40,
                              .profile = *initial_profile::from_text("gaussian-square"), .end_time = 0.3};
    run_control control;
    const experiment_result result = run_experiment(settings, lay_out_grid(settings), control);
    ASSERT_EQ(result.end, run_end::finished);

    const std::vector<std::vector<std::string>> rows = rows_of(format_comparison_csv(run_kind::compare, result.schemes));
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string>& header = rows.front();
    std::size_t r = 1;
    for (const scheme_outcome& outcome : result.schemes) {
        for (const level_measures& measures : outcome.outputs) {
            ASSERT_LT(r, rows.size());
            const std::vector<std::string>& row = rows[r++];
            ASSERT_EQ(row.size(), header.size());
            SCOPED_TRACE(outcome.name + " at t = " + row[column_named(header, "time")]);
            EXPECT_EQ(row[column_named(header, "scheme")], outcome.name);
            EXPECT_EQ(row[column_named(header, "status")], comparison_status(outcome, measures));
            EXPECT_EQ(bits_of_cell(row[column_named(header, "time")]), std::bit_cast<std::uint64_t>(measures.time));
            for (const measure_column& column : measure_columns) {
                SCOPED_TRACE(std::string(column.csv_name));
                EXPECT_EQ(bits_of_cell(row[column_named(header, column.csv_name)]),
                          std::bit_cast<std::uint64_t>(measures.*column.cell));
            }
        }
    }
    EXPECT_EQ(r, rows.size()) << "rows beyond the levels measured";
}

struct awkward_value {
    const char* name;
    double value;
};

class ComparisonCsvNumber : public testing::TestWithParam<awkward_value> {};

// Values whose shortest text is long, or tiny, or subnormal: every number
// cell, the Courant number and the time as much as each measure, in either
// kind of table, reads back to the value's bits.
TEST_P(ComparisonCsvNumber, reads_back_to_the_bits_of_the_value_in_every_cell)
{
    const double value = GetParam().value;
    level_measures measures{};
    measures.level = 1;
    measures.time = value;
    measures.finite = true;
    for (const measure_column& column : measure_columns)
        measures.*column.cell = value;
    const std::vector<scheme_outcome> outcomes{{.name = "upwind", .title = "upwind", .courant_number = value,
                                                .outputs = {measures}, .measured = {}, .curves = {}, .frames = {},
                                                .diverged_at = std::nullopt}};
    for (const run_kind kind : {run_kind::compare, run_kind::programs}) {
        const std::vector<std::vector<std::string>> rows = rows_of(format_comparison_csv(kind, outcomes));
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<std::string>& header = rows.front();
        std::vector<std::string> numeric{"courant_number", "time"};
        for (const measure_column& column : measure_columns)
            numeric.emplace_back(column.csv_name);
        for (const std::string& name : numeric) {
            SCOPED_TRACE(name);
            EXPECT_EQ(bits_of_cell(rows[1][column_named(header, name)]), std::bit_cast<std::uint64_t>(value));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ComparisonCsvNumber,
                         testing::Values(awkward_value{"a third", 1.0 / 3.0}, awkward_value{"a tenth", 0.1},
                                         awkward_value{"nine digits", 0.123456789},
                                         awkward_value{"minus two thirds", -2.0 / 3.0},
                                         awkward_value{"1e-300", 1e-300},
                                         awkward_value{"the smallest subnormal", 0x1p-1074},
                                         awkward_value{"the largest double", std::numeric_limits<double>::max()}),
                         row_name{});

// The status says what the run's numbers show: upwind at c = 0.5 keeps
// within the profile's range (a convex combination of its neighbours), so is
// bounded at every output; FTCS, whose worst mode grows by sqrt(1 + c^2) a
// step, is bounded at t = 0, grows past four times the profile's range, and
// at t = 300 (15,000 steps) has left the doubles.
TEST(ComparisonStatus, says_bounded_growing_and_diverged_from_the_run_s_own_numbers)
{
    const experiment settings{.schemes = {find_scheme("ftcs"), find_scheme("upwind")}, .courant_number = 0.5,
                              .intervals = 50, .profile = *initial_profile::from_text("gaussian-square"),
                              .end_time = 300.0, .outputs = 300};
    run_control control;
    const experiment_result result = run_experiment(settings, lay_out_grid(settings), control);
    ASSERT_EQ(result.end, run_end::finished);
    const scheme_outcome& ftcs = result.schemes[0];
    const scheme_outcome& upwind = result.schemes[1];
    for (const level_measures& measures : upwind.outputs) {
        SCOPED_TRACE("upwind at t = " + std::to_string(measures.time));
        EXPECT_EQ(comparison_status(upwind, measures), "bounded");
    }
    std::vector<std::string_view> seen;
    for (const level_measures& measures : ftcs.outputs)
        if (seen.empty() || seen.back() != comparison_status(ftcs, measures))
            seen.push_back(comparison_status(ftcs, measures));
    EXPECT_EQ(seen, (std::vector<std::string_view>{"bounded", "growing", "diverged"}));
}

} // namespace
