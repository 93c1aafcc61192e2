#include "lab/correctly_rounded.h"
#include "lab/profile.h"
#include "schemes/instruction_set.h"

#include "table_rows.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using lab::exact_integral;
using lab::exact_solution;
using lab::initial_profile;

constexpr double pi = 0x1.921fb54442d18p+1;

const lab::boundary_rule& rule(std::string_view name)
{
    return *lab::find_boundary(name);
}

initial_profile profile(std::string_view text)
{
    auto parsed = initial_profile::from_text(text);
    if (!parsed) {
        ADD_FAILURE() << "'" << text << "' refused: " << parsed.why_not().message;
        return *initial_profile::from_text("square");
    }
    return *parsed;
}

// An allowed error of 0 asks for the bits.
void expect_close(double value, double expected, double allowed_error)
{
    if (allowed_error == 0.0) {
        EXPECT_EQ(value, expected);
    } else {
        EXPECT_NEAR(value, expected, allowed_error);
    }
}

// ---- correctly rounded functions ----------------------------------------

struct rounded_case {
    const char* what;
    double value;
    double expected;
};

class correctly_rounded : public testing::TestWithParam<rounded_case> {};

TEST_P(correctly_rounded, gives_the_double_nearest_the_true_value)
{
    const rounded_case& row = GetParam();
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.value, row.expected) << std::hexfloat << row.value << " against " << row.expected;
    EXPECT_EQ(std::signbit(row.value), std::signbit(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    known_values, correctly_rounded,
    testing::Values(
        rounded_case{"e", lab::correctly_rounded_exp(1.0), 0x1.5bf0a8b145769p+1},
        // The C library rounds this one the wrong way.
        rounded_case{"exp at a value libm misrounds", lab::correctly_rounded_exp(-0x1.2e4990325c933p-4), 0x1.db932094ef6dcp-1},
        rounded_case{"sin 1", lab::correctly_rounded_sin(1.0), 0x1.aed548f090ceep-1},
        rounded_case{"cos 0", lab::correctly_rounded_cos(0.0), 1.0},
        // sin(pi/4) and cos(pi/4) are sqrt(1/2), which IEEE's square root rounds exactly.
        rounded_case{"sin(pi/4)", lab::correctly_rounded_sin_pi(0.25), std::sqrt(0.5)},
        rounded_case{"cos(pi/4)", lab::correctly_rounded_cos_pi(0.25), std::sqrt(0.5)},
        rounded_case{"sin(pi/6) at the double below 1/6", lab::correctly_rounded_sin_pi(1.0 / 6.0), 0.5},
        rounded_case{"cos(pi/3) at the double below 1/3", lab::correctly_rounded_cos_pi(1.0 / 3.0), 0.5},
        rounded_case{"sin(pi) is 0", lab::correctly_rounded_sin_pi(1.0), 0.0},
        rounded_case{"cos(pi/2) is 0", lab::correctly_rounded_cos_pi(0.5), 0.0},
        rounded_case{"cos(2 pi) is 1", lab::correctly_rounded_cos_pi(2.0), 1.0},
        rounded_case{"log2 8", lab::correctly_rounded_log2(8.0), 3.0},
        rounded_case{"log2 10", lab::correctly_rounded_log2(10.0), 0x1.a934f0979a371p+1},
        rounded_case{"atan2(1, 1) is pi/4", lab::correctly_rounded_atan2(1.0, 1.0), pi / 4},
        rounded_case{"atan2(0, -1) is pi", lab::correctly_rounded_atan2(0.0, -1.0), pi},
        rounded_case{"erf 1/2", lab::correctly_rounded_erf(0.5), 0x1.0a7ef5c18edd2p-1},
        rounded_case{"3^2", lab::correctly_rounded_pow(3.0, 2.0), 9.0},
        rounded_case{"ln e", lab::correctly_rounded_log(0x1.5bf0a8b145769p+1), 1.0},
        rounded_case{"log10 1000", lab::correctly_rounded_log10(1000.0), 3.0},
        // Subnormal results lie on IEEE's grid of multiples of 2^-1074.
        rounded_case{"exp(-710), subnormal", lab::correctly_rounded_exp(-710.0), std::ldexp(906010418525123.0, -1074)},
        rounded_case{"exp(-740), a few bits left", lab::correctly_rounded_exp(-740.0), std::ldexp(85.0, -1074)},
        rounded_case{"exp(-745) rounds up to the smallest subnormal", lab::correctly_rounded_exp(-745.0), 0x1p-1074},
        rounded_case{"exp(-745.2) rounds down to 0", lab::correctly_rounded_exp(-745.2), 0.0},
        rounded_case{"sin of the smallest subnormal", lab::correctly_rounded_sin(0x1p-1074), 0x1p-1074},
        rounded_case{"2^-1074", lab::correctly_rounded_pow(2.0, -1074.0), 0x1p-1074},
        rounded_case{"exp overflows to inf", lab::correctly_rounded_exp(710.0), std::numeric_limits<double>::infinity()},
        // x^2 is the exact square rounded once: 1 + 2^-29 + 2^-60 loses its
        // 2^-60, 2^-1040 is a subnormal, 9 * 2^-1080 rounds to 0, and the
        // signs and infinities are pow's.
        rounded_case{"(1 + 2^-30)^2", lab::correctly_rounded_pow(1.0 + 0x1p-30, 2.0), 1.0 + 0x1p-29},
        rounded_case{"(2^-520)^2, subnormal", lab::correctly_rounded_pow(0x1p-520, 2.0), 0x1p-1040},
        rounded_case{"(3 * 2^-540)^2 rounds to 0", lab::correctly_rounded_pow(-3 * 0x1p-540, 2.0), 0.0},
        rounded_case{"(-0)^2 is +0", lab::correctly_rounded_pow(-0.0, 2.0), 0.0},
        rounded_case{"(-inf)^2 is inf", lab::correctly_rounded_pow(-std::numeric_limits<double>::infinity(), 2.0),
                     std::numeric_limits<double>::infinity()},
        rounded_case{"(2^600)^2 overflows to inf", lab::correctly_rounded_pow(0x1p600, 2.0),
                     std::numeric_limits<double>::infinity()}));

TEST(correctly_rounded_functions, leave_other_mpfr_users_their_exponent_range)
{
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    (void)lab::correctly_rounded_exp(-710.0);
    EXPECT_EQ(mpfr_get_emin(), emin);
    EXPECT_EQ(mpfr_get_emax(), emax);
}

TEST(correctly_rounded_functions, give_nan_for_nan)
{
    EXPECT_TRUE(std::isnan(lab::correctly_rounded_exp(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(lab::correctly_rounded_log2(-1.0)));
}

// ---- the profiles ----------------------------------------------------------

TEST(built_in_profiles, are_listed_in_the_order_users_read_them)
{
    const auto names = lab::built_in_profile_names();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "square");
    EXPECT_EQ(names[1], "sine");
    EXPECT_EQ(names[2], "gaussian-square");
    EXPECT_EQ(names[3], "wave-packet");
    for (const std::string_view name : names) {
        const initial_profile p = profile(name);
        EXPECT_TRUE(p.is_built_in()) << name;
        EXPECT_EQ(p.name(), name);
    }
    EXPECT_FALSE(profile("x").is_built_in());
}

struct value_case {
    const char* profile;
    double x;
    double expected;
    double allowed_error; // 0: the bits
};

class profile_values : public testing::TestWithParam<value_case> {};

TEST_P(profile_values, match_the_closed_form)
{
    const value_case& row = GetParam();
    SCOPED_TRACE(std::string(row.profile) + " at " + std::to_string(row.x));
    const double value = profile(row.profile).value(row.x);
    expect_close(value, row.expected, row.allowed_error);
}

INSTANTIATE_TEST_SUITE_P(
    built_in_and_user, profile_values,
    testing::Values(
        value_case{"square", 0.0, 0.0, 0.0}, value_case{"square", 0.2, 1.0, 0.0}, value_case{"square", 0.3, 1.0, 0.0},
        value_case{"square", 0.4, 1.0, 0.0}, value_case{"square", std::nextafter(0.2, 0.0), 0.0, 0.0},
        value_case{"square", std::nextafter(0.4, 1.0), 0.0, 0.0}, value_case{"square", 1.0, 0.0, 0.0},
        value_case{"sine", 0.0, 0.0, 0.0}, value_case{"sine", 0.5, 0.0, 0.0}, value_case{"sine", 0.25, 1.0, 0.0},
        value_case{"sine", 0.75, -1.0, 0.0}, value_case{"sine", 0.125, std::sqrt(0.5), 0.0},
        value_case{"sine", 0.1, 0.58778525229247313, 1e-16},
        value_case{"gaussian-square", 0.3, 1.0, 0.0}, value_case{"gaussian-square", 0.5, std::exp(-8.0), 1e-17},
        value_case{"gaussian-square", 0.7, 1.0 + std::exp(-32.0), 2e-16},
        value_case{"gaussian-square", 0.6, 1.0 + std::exp(-18.0), 2e-16},
        value_case{"gaussian-square", std::nextafter(0.6, 0.0), std::exp(-18.0), 1e-20},
        value_case{"gaussian-square", 0.9, std::exp(-72.0), 1e-40},
        value_case{"wave-packet", 0.5, 0.74511316047934883, 1e-16},
        value_case{"wave-packet", 0.0, 0.0, 0.0},
        value_case{"wave-packet", 0.6, std::exp(-1.0) * std::sin(48.0), 1e-14},
        value_case{"exp(-100*(x-0.75)^2)", 0.75, 1.0, 0.0},
        // Every step exact up to the exponential, which is correctly rounded.
        value_case{"exp(-100*(x-0.75)^2)", 0.5, lab::correctly_rounded_exp(-6.25), 0.0},
        value_case{"exp(x)", -0x1.2e4990325c933p-4, 0x1.db932094ef6dcp-1, 0.0},
        value_case{"x^2", 0.1, 0.1 * 0.1, 0.0}, value_case{"-x^2", 0.5, -0.25, 0.0},
        value_case{"2^3^2", 0.0, 512.0, 0.0}, value_case{"1-x-0.25", 0.5, 0.25, 0.0},
        value_case{"(x>=0.2)*(x<=0.4)", 0.3, 1.0, 0.0}, value_case{"(x>=0.2)&&(x<=0.4)", 0.5, 0.0, 0.0},
        value_case{"x<0.5 ? 1 : 2", 0.75, 2.0, 0.0}, value_case{"sin(pi*x)", 0.5, 1.0, 0.0},
        value_case{"pi", 0.0, pi, 0.0}, value_case{"_pi", 0.0, pi, 0.0},
        value_case{"(_pi-pi)*1e12", 0.0, 0.0, 0.0}, value_case{"_e", 0.0, lab::correctly_rounded_exp(1.0), 0.0},
        value_case{"ln(_e)", 0.0, 1.0, 0.0}, value_case{"log(x+1)+ln(x+1)+log2(x+1)+log10(x+1)", 0.0, 0.0, 0.0},
        value_case{"sqrt(x)", 2.0, std::sqrt(2.0), 0.0}, value_case{"atan2(x, 1)", 1.0, pi / 4, 0.0}));

TEST(profile_jumps, are_the_pulse_edges_of_the_built_in_profiles)
{
    const auto square = profile("square");
    ASSERT_EQ(square.jumps().size(), 2u);
    EXPECT_EQ(square.jumps()[0], 0.2);
    EXPECT_EQ(square.jumps()[1], 0.4);
    const auto gaussian_square = profile("gaussian-square");
    ASSERT_EQ(gaussian_square.jumps().size(), 2u);
    EXPECT_EQ(gaussian_square.jumps()[0], 0.6);
    EXPECT_EQ(gaussian_square.jumps()[1], 0.8);
    EXPECT_TRUE(profile("sine").jumps().empty());
    EXPECT_TRUE(profile("wave-packet").jumps().empty());
    EXPECT_TRUE(profile("x > 0.5").jumps().empty());
}

struct bad_expression {
    std::string text;
    std::vector<const char*> message_parts;
};

class bad_expressions : public testing::TestWithParam<bad_expression> {};

TEST_P(bad_expressions, are_refused_with_a_message_saying_where)
{
    const bad_expression& row = GetParam();
    SCOPED_TRACE(std::string("'") + row.text + "'");
    const lab::or_fault<initial_profile> parsed = initial_profile::from_text(row.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.why_not().option, "--profile");
    const std::string& why_not = parsed.why_not().message;
    for (const char* part : row.message_parts) {
        EXPECT_NE(why_not.find(part), std::string::npos) << "'" << part << "' not in: " << why_not;
    }
}

INSTANTIATE_TEST_SUITE_P(
    table, bad_expressions,
    testing::Values(bad_expression{"exp(-*x)", {"\"*x)\"", "position 5", "in 'exp(-*x)'"}},
                    bad_expression{"y+1", {"unknown name \"y\"", "position 0", "expression in x"}},
                    bad_expression{"x-y-1", {"unknown name \"y\" at position 2"}},
                    bad_expression{"sqaure", {"unknown name \"sqaure\"", "square, sine, gaussian-square, wave-packet"}},
                    bad_expression{"gaussian-squar", {"unknown name \"gaussian-squar\""}},
                    // A name with blanks is shown as typed, the blanks inside the quotes.
                    bad_expression{"sine ", {"unknown profile 'sine '", "without spaces"}},
                    bad_expression{"\tsquare", {"unknown profile '\tsquare'", "without spaces"}},
                    bad_expression{"", {"empty", "square"}}, bad_expression{"   ", {"empty"}},
                    bad_expression{"sin(x", {"arenthes", "position 5", "in 'sin(x'"}},
                    bad_expression{"2+", {"end of expression at position 2", "in '2+'"}},
                    bad_expression{"x x", {"position 2"}}, bad_expression{"x=2", {"in 'x=2'"}},
                    bad_expression{"log(x)", {"'log(x)' is not a finite number at x = 0"}},
                    bad_expression{"1/(x-0.5)", {"at x = 0.5"}}, bad_expression{"x,1", {"2 values"}},
                    bad_expression{"1?(x-0.5)", {"else", "at position 9", "in '1?(x-0.5)'"}},
                    bad_expression{std::string("x\0+1", 4), {"NUL", "at position 1"}},
                    // A number that no double is near, refused as it is as a value.
                    bad_expression{"1e-400*x", {"'1e-400' is out of range", "at position 0", "in '1e-400*x'"}},
                    bad_expression{"x*1e400", {"'1e400' is out of range", "at position 2"}}));

// ---- the exact solution ------------------------------------------------------

TEST(exact_solution_on_the_periodic_domain, gives_the_profile_back_to_the_bit_after_whole_periods)
{
    for (const std::string_view name : {"square", "sine", "gaussian-square", "wave-packet", "exp(-100*(x-0.75)^2)"}) {
        const initial_profile p = profile(name);
        for (int j = 0; j < 100; ++j) {
            const double x = j * 0.01;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(x));
            EXPECT_EQ(exact_solution(p, rule("periodic"), x, 1.0, 1e-11), p.value(x));
            EXPECT_EQ(exact_solution(p, rule("periodic"), x, 3.0, 1e-11), p.value(x));
        }
    }
}

TEST(exact_solution_on_the_periodic_domain, brings_a_pulse_that_crosses_x_1_back_at_x_0)
{
    // The pulse [0.2, 0.4] moved by 0.7 lies on [0.9, 1] and [0, 0.1].
    const initial_profile square = profile("square");
    const auto at = [&](double x) { return exact_solution(square, rule("periodic"), x, 0.7, 0.0); };
    EXPECT_EQ(at(0.0), 1.0);
    EXPECT_EQ(at(0.05), 1.0);
    EXPECT_EQ(at(0.95), 1.0);
    EXPECT_EQ(at(0.15), 0.0);
    EXPECT_EQ(at(0.5), 0.0);
    EXPECT_EQ(at(0.85), 0.0);
    // A smooth profile moves as the formula says.
    const initial_profile sine = profile("sine");
    for (const double x : {0.0, 0.13, 0.5, 0.9}) {
        EXPECT_NEAR(exact_solution(sine, rule("periodic"), x, 2.3, 0.0), std::sin(2 * pi * (x - 0.3)), 1e-14);
    }
}

TEST(exact_solution_on_the_periodic_domain, takes_a_point_rounded_to_just_below_1_as_the_point_at_0)
{
    // 0.7 - 0.7000000000000001 is just below 0, and wraps to just below 1.
    const initial_profile ramp = profile("1+x");
    const double shift = std::nextafter(0.7, 1.0);
    EXPECT_EQ(exact_solution(ramp, rule("periodic"), 0.7, shift, 1e-11), 1.0);
    EXPECT_EQ(exact_solution(ramp, rule("periodic"), 0.0, 0.0, 0.0), 1.0);
    EXPECT_NEAR(exact_solution(ramp, rule("periodic"), 0.5, 0.5 + 1e-9, 1e-11), 2.0, 1e-8);
}

TEST(exact_solution_on_the_inflow_domain, is_zero_where_nothing_has_come_in)
{
    const initial_profile square = profile("square");
    EXPECT_EQ(exact_solution(square, rule("inflow"), 0.3, 0.5, 0.0), 0.0);
    EXPECT_EQ(exact_solution(square, rule("inflow"), 0.8, 0.5, 0.0), 1.0);
    EXPECT_EQ(exact_solution(square, rule("inflow"), 1.0, 0.5, 0.0), 0.0);
    const initial_profile ramp = profile("1+x");
    EXPECT_EQ(exact_solution(ramp, rule("inflow"), 0.1, 0.25, 0.0), 0.0);
    EXPECT_EQ(exact_solution(ramp, rule("inflow"), 0.5, 0.25, 0.0), 1.25);
    EXPECT_EQ(exact_solution(ramp, rule("inflow"), 1.0, 0.0, 0.0), 2.0);
    for (const double x : {0.0, 0.5, 1.0}) {
        EXPECT_EQ(exact_solution(ramp, rule("inflow"), x, 1.5, 0.0), 0.0) << x;
    }
    // Within tolerance of the edge where the zero enters, the profile's first value.
    EXPECT_EQ(exact_solution(ramp, rule("inflow"), 0.5, 0.5 + 0.5e-11, 1e-11), 1.0);
    EXPECT_EQ(exact_solution(ramp, rule("inflow"), 0.5, 0.5 + 2e-11, 1e-11), 0.0);
}

struct jump_case {
    const char* profile;
    double x;
    double shift;
    double expected;
    double dx = 0.01;
};

class exact_solution_at_a_jump : public testing::TestWithParam<jump_case> {};

TEST_P(exact_solution_at_a_jump, counts_points_within_the_tolerance_as_inside)
{
    const jump_case& row = GetParam();
    SCOPED_TRACE(std::string(row.profile) + " at " + std::to_string(row.x) + " shifted by " + std::to_string(row.shift));
    const double tolerance = lab::jump_tolerance_for(row.dx, row.shift);
    const initial_profile p = profile(row.profile);
    for (const lab::boundary_rule& boundary : lab::boundary_rules()) {
        EXPECT_NEAR(exact_solution(p, boundary, row.x, row.shift, tolerance), row.expected, 1e-15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    table, exact_solution_at_a_jump,
    testing::Values(jump_case{"square", 0.2 - 0.5e-11, 0.0, 1.0}, jump_case{"square", 0.2 - 2e-11, 0.0, 0.0},
                    jump_case{"square", 0.4 + 0.5e-11, 0.0, 1.0}, jump_case{"square", 0.4 + 2e-11, 0.0, 0.0},
                    // 0.7 - 0.5 is exactly the double below 0.2.
                    jump_case{"square", 0.7, 0.5, 1.0}, jump_case{"square", 0.7 - 0.5e-11, 0.5, 1.0},
                    jump_case{"square", 0.7 - 2e-11, 0.5, 0.0},
                    jump_case{"gaussian-square", 0.8 + 0.5e-11, 0.0, 1.0 + std::exp(-50.0)},
                    jump_case{"gaussian-square", 0.8 + 2e-11, 0.0, std::exp(-50.0)},
                    jump_case{"gaussian-square", 0.6 - 0.5e-11, 0.0, 1.0 + std::exp(-18.0)},
                    jump_case{"gaussian-square", 0.6 - 2e-11, 0.0, std::exp(-18.0)},
                    // On J = 1e8, 1e-9 dx is below half an ulp of 0.2: the tolerance
                    // is still a few ulps, 8.9e-16, so the double below 0.2 is inside.
                    jump_case{"square", std::nextafter(0.2, 0.0), 0.0, 1.0, 1e-8},
                    jump_case{"square", 0.2 - 2e-15, 0.0, 0.0, 1e-8}));

struct grid_point_case {
    const char* name;
    const char* profile;
    const char* boundary;
    int j;
    int points;
    double dx;
    int steps; // of dt = dx: the shift is steps * dt
    double expected;
};

class exact_at_a_grid_point : public testing::TestWithParam<grid_point_case> {};

// After m whole grid spacings the exact solution at point j is the profile's
// value at point j - m, also at jumps the lab does not know of.
TEST_P(exact_at_a_grid_point, is_the_profile_at_the_point_whole_spacings_back)
{
    const grid_point_case& row = GetParam();
    SCOPED_TRACE(row.name);
    const double shift = row.steps * row.dx;
    EXPECT_EQ(lab::exact_at_grid_point(profile(row.profile), rule(row.boundary), row.j, row.points, row.dx, shift),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    table, exact_at_a_grid_point,
    testing::Values(
        // x_30 - 0.1 rounds to just below 0.2, outside the box; point 20 is 0.2.
        grid_point_case{"a user's box, 10 spacings on", "(x>=0.2)*(x<=0.4)", "periodic", 30, 100, 0.01, 10, 1.0},
        grid_point_case{"a user's box, its far edge", "(x>=0.2)*(x<=0.4)", "inflow", 50, 101, 0.01, 10, 1.0},
        grid_point_case{"the square on 1e8 points", "square", "periodic", 20000004, 100000000, 1e-8, 4, 1.0},
        grid_point_case{"wrapped around x = 1", "x", "periodic", 5, 100, 0.01, 10, 95 * 0.01},
        grid_point_case{"0 come in at x = 0", "1+x", "inflow", 5, 101, 0.01, 10, 0.0}),
    row_name{});

// ---- a whole level at once ------------------------------------------------

struct level_case {
    const char* name;
    const char* profile;
    const char* boundary;
    int intervals;
    double shift;
    const char* inflow = nullptr; // g(t) entering at x = 0; none: 0 enters
    double speed = 1.0;           // a, which turns the shift into g's time
};

class exact_level : public testing::TestWithParam<level_case> {};

// The level filled at once is the exact solution point by point, to the bit,
// at every vector width the processor has: where the shift is a whole number
// of spacings and where not, with points within the tolerance of a jump and
// of the wrap, when the pulse has left through the inflow edge, with g coming
// in at a speed other than 1, where the time g is read at is the distance
// behind the front over a, and on a level large enough to be shared among
// the cores.
TEST_P(exact_level, has_at_every_point_the_bits_of_the_exact_solution_there)
{
    const level_case& row = GetParam();
    SCOPED_TRACE(row.name);
    const lab::boundary_rule& boundary = rule(row.boundary);
    const initial_profile p = profile(row.profile);
    std::optional<lab::inflow_condition> condition;
    if (row.inflow != nullptr) {
        lab::or_fault<lab::inflow_condition> read = lab::inflow_condition::from_text(row.inflow);
        ASSERT_TRUE(read) << lab::fault_text(read.why_not());
        condition = std::move(*read);
    }
    const lab::entering_inflow inflow{.condition = condition ? &*condition : nullptr, .speed = row.speed};
    const int points = lab::domain_points(boundary, row.intervals);
    const double dx = 1.0 / row.intervals;
    std::vector<double> expected(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        expected[static_cast<std::size_t>(j)] = lab::exact_at_grid_point(p, boundary, j, points, dx, row.shift, inflow);
    for (const schemes::instruction_set set : schemes::instruction_sets) {
        if (!schemes::processor_has(set))
            continue;
        SCOPED_TRACE(std::string(schemes::instruction_set_name(set)) + " lanes");
        schemes::use_instruction_set(set);
        std::vector<double> level(static_cast<std::size_t>(points));
        const bool finite = lab::fill_exact_level(p, boundary, dx, row.shift, level, inflow);
        EXPECT_EQ(finite, std::all_of(level.begin(), level.end(), [](double u) { return std::isfinite(u); }));
        const auto differs = std::mismatch(level.begin(), level.end(), expected.begin(), [](double a, double b) {
            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        });
        if (differs.first != level.end())
            ADD_FAILURE() << "point " << differs.first - level.begin() << ": " << *differs.first
                          << ", one point at a time " << *differs.second;
    }
    schemes::use_instruction_set(schemes::widest_instruction_set());
}

INSTANTIATE_TEST_SUITE_P(
    table, exact_level,
    testing::Values(
        level_case{"a square part of a spacing on", "square", "periodic", 1000, 0.1234},
        level_case{"a square 37 spacings on", "square", "periodic", 1000, 37 * 0.001},
        // Point 300's foot lies within the tolerance below 0.2: inside.
        level_case{"a square with a foot just past its edge", "square", "periodic", 999, 300 * (1.0 / 999) - 0.2 + 0.5e-12},
        level_case{"a square after two and a half periods", "square", "periodic", 1000, 2.5 + 0.00037},
        level_case{"a gaussian-square coming in", "gaussian-square", "inflow", 1000, 0.35},
        level_case{"a gaussian-square 350 spacings on", "gaussian-square", "inflow", 1000, 350 * 0.001},
        level_case{"everything gone out", "square", "inflow", 100, 1.5},
        level_case{"a sine on a level shared among cores", "sine", "periodic", 200003, 0.3},
        level_case{"a sine whole spacings on, shared", "sine", "inflow", 200003, 4321.0 / 200003},
        level_case{"a wave packet", "wave-packet", "inflow", 1001, 0.7},
        level_case{"a user's expression", "exp(-100*(x-0.75)^2)+(x>=0.2)*(x<=0.4)", "periodic", 1000, 0.05},
        level_case{"a user's box whole spacings on", "(x>=0.2)*(x<=0.4)", "periodic", 100, 10 * 0.01},
        // Point 101 is x = 0.505 itself: inf there, which the fill reports.
        level_case{"a level with an infinite value", "1/(x-0.505)", "periodic", 200, 0.0},
        level_case{"g coming in at a = 0.5, a part of a spacing on", "square", "inflow", 1000, 0.1234, "cos(2*pi*t)", 0.5},
        level_case{"g coming in at a = 2, 350 spacings on", "gaussian-square", "inflow", 1000, 350 * 0.001, "1+t^2", 2.0},
        level_case{"g at a = 3 on a level shared among cores", "sine", "inflow", 200003, 0.3, "sin(2*pi*t)", 3.0},
        level_case{"g at a = 0.25 whole spacings on, shared", "sine", "inflow", 200003, 4321.0 / 200003, "exp(-t)", 0.25},
        level_case{"g everywhere at a = 1.5, u0 gone out", "square", "inflow", 100, 1.5 + 0.00037, "t", 1.5}),
    row_name{});

// ---- the exact integral ------------------------------------------------------

struct integral_case {
    const char* profile;
    const char* boundary;
    double shift;
    double expected;
    double allowed_error;
};

class exact_integrals : public testing::TestWithParam<integral_case> {};

TEST_P(exact_integrals, match_the_integral_in_closed_form)
{
    const integral_case& row = GetParam();
    SCOPED_TRACE(std::string(row.profile) + " " + row.boundary +
                 " shifted by " + std::to_string(row.shift));
    const double integral = exact_integral(profile(row.profile), rule(row.boundary), row.shift);
    expect_close(integral, row.expected, row.allowed_error);
}

// The Gaussian's integral over [0, 1]: sqrt(pi/200)/2 (erf(sqrt 200 * 0.7) + erf(sqrt 200 * 0.3)).
const double gaussian_over_unit = std::sqrt(pi / 200) / 2 * (std::erf(std::sqrt(200.0) * 0.7) + std::erf(std::sqrt(200.0) * 0.3));

// Over the whole line, exp(-100 (x - 1/2)^2) sin 80x integrates to
// sqrt(pi/100) exp(-16) sin 40; the tails beyond [0, 1] are below 1e-12.
const double packet_over_line = std::sqrt(pi / 100) * std::exp(-16.0) * std::sin(40.0);

INSTANTIATE_TEST_SUITE_P(
    table, exact_integrals,
    testing::Values(integral_case{"square", "periodic", 0.0, 0.2, 0.0},
                    integral_case{"square", "periodic", 0.37, 0.2, 0.0},
                    integral_case{"square", "inflow", 0.1, 0.2, 0.0},
                    integral_case{"square", "inflow", 0.7, 0.1, 1e-15},
                    integral_case{"square", "inflow", 1.0, 0.0, 0.0},
                    integral_case{"square", "inflow", 2.5, 0.0, 0.0},
                    integral_case{"sine", "periodic", 0.3, 0.0, 1e-17},
                    integral_case{"sine", "inflow", 0.75, 1 / (2 * pi), 1e-16},
                    integral_case{"sine", "inflow", 0.5, 1 / pi, 1e-16},
                    integral_case{"gaussian-square", "periodic", 0.4, gaussian_over_unit + 0.2, 1e-14},
                    integral_case{"gaussian-square", "periodic", 0.0, std::sqrt(pi / 200) + 0.2, 1e-9},
                    integral_case{"gaussian-square", "inflow", 0.7,
                                  std::sqrt(pi / 200) / 2 * std::erf(std::sqrt(200.0) * 0.3), 1e-14},
                    integral_case{"wave-packet", "periodic", 0.0, packet_over_line, 1e-12},
                    integral_case{"3*x^2", "periodic", 0.0, 1.0, 1e-15},
                    integral_case{"3*x^2", "inflow", 0.5, 0.125, 1e-15},
                    // Reported to the 14 places its error estimate, 2e-14 summed over
                    // the pieces, proves.
                    integral_case{"exp(x)", "periodic", 0.0, std::exp(1.0) - 1, 1e-14},
                    // Sharp profiles: a box whose jumps the quadrature is not told of,
                    // a power whose mass sits within 1e-4 of x = 1, a Gaussian 1e-4
                    // wide whose integral over the line, sqrt(pi / 1e8), is all inside.
                    integral_case{"(x>=0.2)*(x<=0.4)", "periodic", 0.0, 0.2, 0.0},
                    integral_case{"(x>=0.2)*(x<=0.4)", "inflow", 0.7, 0.1, 0.0},
                    integral_case{"x^100000", "periodic", 0.0, 1.0 / 100001, 1e-16},
                    integral_case{"exp(-1e8*(x-0.3)^2)", "periodic", 0.0, std::sqrt(pi) * 1e-4, 1e-15},
                    integral_case{"cos(8*pi*x)^2", "periodic", 0.0, 0.5, 1e-15}));

// ---- threads ---------------------------------------------------------------

TEST(user_profile, gives_the_same_bits_from_several_threads_at_once)
{
    const initial_profile p = profile("exp(-100*(x-0.75)^2)*sin(20*x) + x^3");
    const initial_profile copy = p;
    constexpr int points = 2000;
    std::vector<double> serial(points);
    for (int j = 0; j < points; ++j) {
        serial[j] = p.value(j / double(points));
    }
    constexpr int thread_count = 8;
    std::vector<std::vector<double>> parallel(thread_count, std::vector<double>(points));
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            const initial_profile& mine = t % 2 == 0 ? p : copy;
            for (int j = 0; j < points; ++j) {
                parallel[t][j] = mine.value(j / double(points));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < thread_count; ++t) {
        for (int j = 0; j < points; ++j) {
            ASSERT_EQ(parallel[t][j], serial[j]) << "thread " << t << " at point " << j;
        }
    }
}

TEST(user_profile, keeps_its_own_values_beside_other_profiles_in_one_thread)
{
    // More profiles than a thread keeps parsers for, evaluated in turn.
    std::vector<initial_profile> profiles;
    for (int k = 1; k <= 6; ++k) {
        profiles.push_back(profile(std::to_string(k) + "*x"));
    }
    for (int round = 0; round < 3; ++round) {
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(profiles[k - 1].value(0.5), k * 0.5);
        }
    }
}

} // namespace
