// The limited schemes march with schemes::flux_limited::sweep, which shares each
// interface's phi(theta) times its slope between the two points beside it.
// Their definition is the point update; the sweep must give its bits, every
// value, signed zero, infinity and NaN, on any data, at any c and on any
// range of points, whatever the range's length is against the sweep's block.
// One freedom is left: where the data hold NaNs of different signs or
// payloads, a sum or product of two of them keeps the one the compiler puts
// first, so there a NaN need only meet a NaN. Data without NaNs make NaNs
// only as the one default NaN, and those must match bit for bit.

#include "schemes/level_window.h"
#include "schemes/flux_limited.h"
#include "table_rows.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using schemes::level_window;
using schemes::sweep_function;

struct limiter_sweeps {
    const char* name;
    schemes::sweep_function fast;
    schemes::sweep_function by_points;
};

template <double (*limiter)(double)>
limiter_sweeps sweeps_of(const char* name)
{
    return {name, schemes::flux_limited::sweep<limiter>,
            schemes::sweep<schemes::flux_limited::point_update<limiter, schemes::level_window>>};
}

const std::vector<limiter_sweeps> limiters{
    sweeps_of<schemes::limiters::minmod>("minmod"),
    sweeps_of<schemes::limiters::superbee>("superbee"),
    sweeps_of<schemes::limiters::mc>("mc"),
    sweeps_of<schemes::limiters::van_leer>("van-leer"),
};

using value_source = std::function<double(std::mt19937_64&)>;

struct data_kind {
    const char* name;
    value_source value;
};

double pick(std::mt19937_64& random, const std::vector<double>& values)
{
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// Data that reach every path of the limiters and of the zero-slope rule:
// smooth and rough values, plateaus with zero slopes, both zeros and
// subnormals (slopes that vanish or underflow), values whose differences
// overflow, infinities and NaNs, and any pattern of 64 bits.
const std::vector<data_kind> data_kinds{
    {"random values", [](std::mt19937_64& random) { return std::uniform_real_distribution(-1.0, 1.0)(random); }},
    {"plateaus of equal values",
     [](std::mt19937_64& random) { return pick(random, {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.5, -1.0}); }},
    {"signed zeros and subnormals",
     [](std::mt19937_64& random) {
         return pick(random, {0.0, -0.0, tiny, -tiny, 2 * tiny, DBL_MIN, -DBL_MIN, DBL_MIN - tiny, 1.0});
     }},
    {"subnormal slopes",
     [](std::mt19937_64& random) {
         return static_cast<double>(std::uniform_int_distribution(-8, 8)(random)) * tiny;
     }},
    {"values near the largest double",
     [](std::mt19937_64& random) {
         return pick(random, {DBL_MAX, -DBL_MAX, DBL_MAX / 2, -DBL_MAX / 3, 1e300, -1e300, 0.0, 1.0});
     }},
    {"infinities and NaNs",
     [](std::mt19937_64& random) {
         return pick(random, {infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0, 1.0, -1.0, DBL_MAX, tiny});
     }},
    {"any 64 bits", [](std::mt19937_64& random) { return std::bit_cast<double>(random()); }},
};

struct range {
    int first;
    int last;
};

// Single points, odd and even lengths shorter than the block, one block, one
// either side of it and several blocks, starting at point 0 and further in.
std::vector<range> ranges()
{
    const int block = schemes::flux_limited::stack_block_points;
    std::vector<range> all;
    for (const int first : {0, 1, 5})
        for (const int length : {1, 2, 7, 100, block - 1, block, block + 1, 3 * block, 3 * block + 5})
            all.push_back({first, first + length - 1});
    return all;
}

std::string hex(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

struct sweep_row {
    std::string name;
    limiter_sweeps sweeps;
    data_kind data;
};

std::vector<sweep_row> sweep_rows()
{
    std::vector<sweep_row> rows;
    for (const limiter_sweeps& each : limiters)
        for (const data_kind& data : data_kinds)
            rows.push_back({std::string(each.name) + " on " + data.name, each, data});
    return rows;
}

class FluxLimitedSweep : public testing::TestWithParam<sweep_row> {};

TEST_P(FluxLimitedSweep, gives_the_bits_of_the_point_update_on_every_range_and_courant_number)
{
    const sweep_row& row = GetParam();
    std::mt19937_64 random(20261220);
    for (const double c : {0.0, 0.3, 1.0, 2.5})
        for (const range& swept : ranges()) {
            SCOPED_TRACE("c = " + std::to_string(c) + ", points " + std::to_string(swept.first) + ".." +
                         std::to_string(swept.last));
            // The stencil reaches two points left of the first and one right
            // of the last; the new level outside the range stays as it was.
            const int points = swept.last + 1 + schemes::ghost_points;
            std::vector<double> level(static_cast<std::size_t>(points + 2 * schemes::ghost_points));
            for (double& value : level)
                value = row.data.value(random);
            const schemes::level_window window{.current = level.data() + schemes::ghost_points, .previous = nullptr, .n = 1};
            std::vector<double> fast(static_cast<std::size_t>(points), -7.0);
            std::vector<double> by_points = fast;
            row.sweeps.fast(window, fast.data(), swept.first, swept.last, {.c = c});
            row.sweeps.by_points(window, by_points.data(), swept.first, swept.last, {.c = c});
            const bool nans_given = std::ranges::any_of(level, [](double value) { return std::isnan(value); });
            int differing = 0;
            for (int j = 0; j < points; ++j)
                if (std::bit_cast<std::uint64_t>(fast[j]) != std::bit_cast<std::uint64_t>(by_points[j]) &&
                    !(nans_given && std::isnan(fast[j]) && std::isnan(by_points[j]))) {
                    if (++differing <= 3)
                        ADD_FAILURE() << "point " << j << ": sweep " << hex(fast[j]) << ", point update "
                                      << hex(by_points[j]) << ", from u[j-2..j+1] = " << hex(window.current[j - 2])
                                      << " " << hex(window.current[j - 1]) << " " << hex(window.current[j]) << " "
                                      << hex(window.current[j + 1]);
                }
            EXPECT_EQ(differing, 0);
        }
}

INSTANTIATE_TEST_SUITE_P(, FluxLimitedSweep, testing::ValuesIn(sweep_rows()), row_name{});

} // namespace
