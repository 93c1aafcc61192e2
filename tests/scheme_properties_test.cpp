// The lab's schemes against what the mathematics says of them, one row per
// scheme and property, each through the scheme's catalogue record:
// - consistency: u = alpha + beta (x - a t) solves the equation, and every
//   linear scheme here is exact on linear data in exact arithmetic (so are
//   the limited ones, which see theta = 1 there, phi(1) = 1, and are
//   Lax-Wendroff, and WENO5, whose parabolas are all exact there); MPDATA's
//   defect vanishes faster than dt;
// - the exact shift at c = 1, where upwind, Lax-Wendroff, Beam-Warming and
//   the limited schemes hand u_{j-1} on, exactly on 0s and 1s;
// - total variation on the periodic domain: never growing for the TVD
//   schemes, growing for Lax-Wendroff at a jump;
// - second order on a smooth wave: linear data cannot see the limited
//   schemes' correction, which vanishes with the second difference, so the
//   L1 error after one period must fall fourfold as dx halves;
// - mass on the periodic domain: the differences telescope, so the sum is
//   kept from each level to the next one the scheme steps to;
// - positivity of MPDATA's donor-cell passes and its second order on a
//   positive wave, for each number of passes, and the small over- and
//   undershoots of WENO5's weighted reconstruction at a jump.
// Consistency and mass hold for every scheme, and run over the catalogue.
// And each limiter against closed values of phi.

#include "lab/march.h"
#include "lab/scheme_catalogue.h"
#include "schemes/flux_limited.h"
#include "schemes/fromm.h"
#include "scheme_named.h"
#include "table_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using lab::lab_scheme;

// Values u(j, n) of a grid function at points j and levels n.
using grid_function = std::function<double(int j, int n)>;

// A few levels as the march keeps them: points 0..P-1 with `margin` points
// on either side, all filled from the grid function.
struct filled_level {
    std::vector<double> storage;
    int margin;
    double* at_point_0() { return storage.data() + margin; }
};

filled_level fill_level(const grid_function& u, int points, int n, int margin)
{
    filled_level level{std::vector<double>(static_cast<std::size_t>(points + 2 * margin)), margin};
    for (int j = -margin; j < points + margin; ++j)
        level.at_point_0()[j] = u(j, n);
    return level;
}

// The scheme's one step from level n (and n - 1) of u, at points 0..P-1. A
// scheme of several stages sweeps each stage wider than the next by a stage's
// reach on either side, so that every value the last stage reads was made
// from the grid function, as the ghosts of the one-stage schemes are.
std::vector<double> step_from(const lab_scheme& scheme, const grid_function& u, int points, int n, double c)
{
    const int reach = std::max(scheme.reach_left, scheme.reach_right);
    const int margin = schemes::ghost_points + scheme.stages * reach;
    filled_level current = fill_level(u, points, n, margin);
    filled_level previous = fill_level(u, points, n - 1, margin);
    std::vector<double> next(static_cast<std::size_t>(points));
    if (scheme.stages == 1) {
        const schemes::level_window window{.current = current.at_point_0(), .previous = previous.at_point_0(), .n = n};
        scheme.sweep(window, next.data(), 0, points - 1, {.c = c});
        return next;
    }
    const grid_function unset = [](int, int) { return std::numeric_limits<double>::quiet_NaN(); };
    std::array<filled_level, 2> stage_levels{fill_level(unset, points, n, margin), fill_level(unset, points, n, margin)};
    filled_level interfaces = fill_level(unset, points, n, margin);
    const double* latest = current.at_point_0();
    for (int s = 0; s < scheme.stages; ++s) {
        const int wider = (scheme.stages - 1 - s) * reach;
        double* const out = stage_levels[static_cast<std::size_t>(s % 2)].at_point_0();
        const schemes::stage_window window{
            .start = current.at_point_0(), .latest = latest, .interfaces = interfaces.at_point_0(), .stage = s};
        scheme.stage(window, out, -wider, points - 1 + wider, {.c = c, .operator_constant = scheme.operator_constant});
        latest = out;
    }
    std::copy(latest, latest + points, next.begin());
    return next;
}

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// A few ulps of the largest magnitude the terms of an update reach.
double rounding_of(double magnitude)
{
    return 16.0 * DBL_EPSILON * magnitude;
}

// The largest |S(u) - u(n + 1)| over the points after one step from linear
// data u = alpha + beta (x - a t), at a = 1 and dt = c dx.
double linear_defect(const lab_scheme& scheme, double c, double alpha, double beta, double dx, double& magnitude)
{
    constexpr int points = 24;
    // Level 5 is well away from t = 0.
    const grid_function linear = [&](int j, int n) { return alpha + beta * (j * dx - n * (c * dx)); };
    const int n = 5;
    const std::vector<double> next = step_from(scheme, linear, points, n, c);
    double defect = 0.0;
    for (int j = 0; j < points; ++j)
        defect = std::max(defect, std::abs(next[static_cast<std::size_t>(j)] - linear(j, n + 1)));
    magnitude = std::abs(alpha) + std::abs(beta) * (points + 8) * dx;
    return defect;
}

// Consistency: the one-step defect on data that solve the equation vanishes
// faster than dt as dx does. A consistent linear scheme is exact on linear
// data, and every linear scheme here must leave only rounding there. A
// nonlinear one need not (MPDATA's antidiffusive Courant number divides by u
// and leaves a defect of order dx^3); its defect over dt must fall as dx
// halves, well below the half of a defect of order dt, where the scheme
// would solve another equation.
void check_consistency(const lab_scheme& scheme)
{
    for (const double c : {0.3, 0.8}) {
        for (const auto& profile : {std::pair{0.75, 1.3}, std::pair{-0.4, -2.6}}) {
            const double alpha = profile.first;
            const double beta = profile.second;
            SCOPED_TRACE("c " + std::to_string(c) + ", alpha " + std::to_string(alpha) + ", beta "
                         + std::to_string(beta));
            double magnitude = 0.0;
            const double coarser = linear_defect(scheme, c, alpha, beta, 1.0 / 64.0, magnitude);
            if (scheme.linear) {
                EXPECT_LE(coarser, rounding_of(magnitude));
                continue;
            }
            const double finer = linear_defect(scheme, c, alpha, beta, 1.0 / 128.0, magnitude);
            // finer / (dt / 2) <= (3/4) coarser / dt, past rounding.
            EXPECT_LE(finer, rounding_of(magnitude) + 0.375 * coarser) << "defect " << coarser << " at dx = 1/64";
        }
    }
}

void check_exact_shift(const lab_scheme& scheme)
{
    constexpr int points = 32;
    {
        SCOPED_TRACE("smooth data");
        const grid_function smooth = [](int j, int) { return 0.5 + 0.4 * std::sin(0.3 * j); };
        const std::vector<double> next = step_from(scheme, smooth, points, 1, 1.0);
        for (int j = 0; j < points; ++j)
            EXPECT_NEAR(next[static_cast<std::size_t>(j)], smooth(j - 1, 1), rounding_of(1.0)) << "point " << j;
    }
    {
        SCOPED_TRACE("0s and 1s");
        // Runs of each length from 1 to 4, so that every stencil sees flat
        // parts, single points and both kinds of jump.
        const std::string pattern = "0010110111011110000100110";
        const grid_function steps = [&](int j, int) {
            const int k = (j + static_cast<int>(pattern.size())) % static_cast<int>(pattern.size());
            return pattern[static_cast<std::size_t>(k)] == '1' ? 1.0 : 0.0;
        };
        const std::vector<double> next = step_from(scheme, steps, points, 1, 1.0);
        for (int j = 0; j < points; ++j)
            EXPECT_EQ(bits(next[static_cast<std::size_t>(j)]), bits(steps(j - 1, 1))) << "point " << j;
    }
}

// Periodic starting data u0(x) on [0, 1).
struct periodic_data {
    const char* name;
    double (*u0)(double x);
};

double square_pulse(double x)
{
    return 0.2 <= x && x <= 0.4 ? 1.0 : 0.0;
}

double gaussian_square(double x)
{
    const double box = 0.6 <= x && x <= 0.8 ? 1.0 : 0.0;
    return std::exp(-200.0 * (x - 0.3) * (x - 0.3)) + box;
}

constexpr periodic_data square{"square", square_pulse};
constexpr periodic_data gaussian{"gaussian-square", gaussian_square};

// The scheme's march on the periodic domain from the data moved by a t (a
// three-level scheme takes its second level so), showing every level to the
// visitor.
void march_periodic(const lab_scheme& scheme, const periodic_data& data, int points, double c, int steps,
                    const std::function<void(int n, std::span<const double> u)>& visit, int stages = 0)
{
    const double dx = 1.0 / points;
    std::vector<int> every_level(static_cast<std::size_t>(steps + 1));
    std::iota(every_level.begin(), every_level.end(), 0);
    lab::march_plan plan = lab::scheme_plan(scheme, *lab::find_boundary("periodic"), points, c, steps, every_level);
    if (stages > 0)
        plan.stages = stages;
    const lab::march_hooks hooks{
        .fill_start =
            [&](int n, std::span<double> u) {
                for (int j = 0; j < points; ++j) {
                    const double x = j * dx - n * (c * dx);
                    u[static_cast<std::size_t>(j)] = data.u0(x - std::floor(x));
                }
            },
        .visit =
            [&](int n, std::span<const double> u) {
                visit(n, u);
                return true;
            },
        .keep_going = nullptr,
    };
    ASSERT_EQ(lab::run_lab_march(plan, hooks), lab::march_end::finished);
}

double total_variation(std::span<const double> u)
{
    double sum = std::abs(u.front() - u.back());
    for (std::size_t j = 0; j + 1 < u.size(); ++j)
        sum += std::abs(u[j + 1] - u[j]);
    return sum;
}

constexpr std::array courant_numbers{0.1, 0.45, 0.8, 1.0};

void check_total_variation_never_grows(const lab_scheme& scheme)
{
    for (const periodic_data& data : {square, gaussian}) {
        for (const double c : courant_numbers) {
            SCOPED_TRACE(std::string(data.name) + ", c " + std::to_string(c));
            double earlier = 0.0;
            march_periodic(scheme, data, 100, c, 250, [&](int n, std::span<const double> u) {
                const double variation = total_variation(u);
                if (n > 0) {
                    EXPECT_LE(variation, earlier * (1.0 + 1e-12)) << "from level " << n - 1 << " to " << n;
                }
                earlier = variation;
            });
        }
    }
}

void check_total_variation_grows_at_a_jump(const lab_scheme& scheme)
{
    // The square pulse's variation is 2; a second-order linear scheme
    // over- and undershoots at its edges from the first step on.
    double start = 0.0;
    double largest = 0.0;
    int growing_steps = 0;
    march_periodic(scheme, square, 100, 0.8, 125, [&](int n, std::span<const double> u) {
        const double variation = total_variation(u);
        if (n == 0)
            start = variation;
        else if (variation > largest * (1.0 + 1e-6))
            ++growing_steps;
        largest = std::max(largest, variation);
    });
    EXPECT_EQ(start, 2.0);
    EXPECT_GT(growing_steps, 0);
    EXPECT_GT(largest, 1.1 * start);
}

void check_mass(const lab_scheme& scheme)
{
    // A three-level scheme telescopes from level n - 1 to n + 1, not from n.
    const int stride = scheme.time_levels - 1;
    for (const periodic_data& data : {square, gaussian}) {
        for (const double c : {0.45, 0.8}) {
            SCOPED_TRACE(std::string(data.name) + ", c " + std::to_string(c));
            std::vector<double> sums;
            std::vector<double> magnitudes;
            march_periodic(scheme, data, 100, c, 120, [&](int, std::span<const double> u) {
                sums.push_back(std::accumulate(u.begin(), u.end(), 0.0));
                magnitudes.push_back(
                    std::accumulate(u.begin(), u.end(), 0.0, [](double s, double v) { return s + std::abs(v); }));
            });
            for (std::size_t n = 0; n + static_cast<std::size_t>(stride) < sums.size(); ++n) {
                const std::size_t later = n + static_cast<std::size_t>(stride);
                EXPECT_NEAR(sums[later], sums[n], 1e-13 * std::max(magnitudes[n], magnitudes[later]))
                    << "from level " << n << " to " << later;
            }
        }
    }
}

// A donor-cell pass with |Courant| <= 1 at every interface makes each new
// value a combination of old ones with non-negative weights; MPDATA's
// passes all are, for 0 <= c <= 1 and any number of them.
void check_stays_non_negative(const lab_scheme& scheme)
{
    for (int passes = lab::fewest_passes; passes <= lab::most_passes; ++passes) {
        for (const double c : courant_numbers) {
            SCOPED_TRACE(std::to_string(passes) + " passes, c " + std::to_string(c));
            double smallest = 0.0;
            march_periodic(
                scheme, gaussian, 100, c, 250,
                [&](int, std::span<const double> u) { smallest = std::min(smallest, *std::ranges::min_element(u)); },
                passes);
            EXPECT_EQ(smallest, 0.0);
        }
    }
}

// The square pulse at c = 0.5, J = 200, for one period: the weights all but
// drop a parabola that crosses a jump, so the over- and undershoots stay
// small, though not 0 as a limited scheme's are.
void check_small_overshoot_at_a_jump(const lab_scheme& scheme)
{
    double overshoot = 0.0;
    march_periodic(scheme, square, 200, 0.5, 400, [&](int, std::span<const double> u) {
        overshoot = std::max({overshoot, *std::ranges::max_element(u) - 1.0, -*std::ranges::min_element(u)});
    });
    EXPECT_LT(overshoot, 1e-2);
    EXPECT_GT(overshoot, 0.0);
}

double sine_wave(double x)
{
    return std::sin(2.0 * std::numbers::pi * x);
}

constexpr periodic_data sine{"sine", sine_wave};

// L1 = dx sum |e| after one period at c = 0.8, when the wave is back where
// it started: J 5/4 steps for J a multiple of 4.
double l1_error_after_one_period(const lab_scheme& scheme, const periodic_data& data, int points, int stages = 0)
{
    double error = 0.0;
    const int steps = points * 5 / 4;
    march_periodic(
        scheme, data, points, 0.8, steps,
        [&](int n, std::span<const double> u) {
            if (n != steps)
                return;
            for (std::size_t j = 0; j < u.size(); ++j)
                error += std::abs(u[j] - data.u0(static_cast<double>(j) / points));
        },
        stages);
    return error / points;
}

// The L1 error falls by about 4 each time dx halves: 1.8 leaves room for
// minmod, which clips the extrema to first order on a few points, and is far
// above the first order of a scheme that lost its correction or its sign.
void check_second_order_on(const lab_scheme& scheme, const periodic_data& data, int stages = 0)
{
    double coarser = l1_error_after_one_period(scheme, data, 100, stages);
    for (const int points : {200, 400}) {
        const double finer = l1_error_after_one_period(scheme, data, points, stages);
        EXPECT_GT(std::log2(coarser / finer), 1.8) << "from " << points / 2 << " to " << points << " points";
        coarser = finer;
    }
}

void check_second_order(const lab_scheme& scheme)
{
    check_second_order_on(scheme, sine);
}

double raised_sine_wave(double x)
{
    return 2.0 + sine_wave(x);
}

constexpr periodic_data raised_sine{"2 + sine", raised_sine_wave};

// MPDATA's antidiffusive passes take back the first pass's diffusion where u
// keeps away from 0, and each further pass only takes back what the one
// before left: second order with any number of passes.
void check_second_order_for_each_pass_count(const lab_scheme& scheme)
{
    for (int passes = lab::fewest_passes; passes <= lab::most_passes; ++passes) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        check_second_order_on(scheme, raised_sine, passes);
    }
}

// The schemes a property is checked for; none listed means every scheme in
// the catalogue, so that a new scheme is held to it without being named.
struct property {
    const char* sentence;
    void (*check)(const lab_scheme&);
    std::vector<std::string_view> schemes;
};

const std::vector<property>& properties()
{
    static const std::vector<property> table{
        {"is_consistent_on_linear_data", check_consistency, {}},
        {"hands_on_u_j_minus_1_at_c_1_exactly_on_0s_and_1s", check_exact_shift,
         {"upwind", "lax-wendroff", "maccormack", "beam-warming", "fromm", "minmod", "superbee", "mc", "van-leer"}},
        {"never_lets_the_total_variation_grow", check_total_variation_never_grows,
         {"upwind", "minmod", "superbee", "mc", "van-leer"}},
        {"lets_the_total_variation_grow_at_a_jump", check_total_variation_grows_at_a_jump, {"lax-wendroff"}},
        {"converges_at_second_order_on_a_smooth_wave", check_second_order,
         {"leapfrog", "rhombus", "lax-wendroff", "maccormack", "beam-warming", "fromm", "minmod", "superbee", "mc",
          "van-leer"}},
        {"keeps_its_mass_on_the_periodic_domain", check_mass, {}},
        {"keeps_a_non_negative_profile_non_negative", check_stays_non_negative, {"mpdata"}},
        {"converges_at_second_order_on_a_positive_wave_with_each_number_of_passes",
         check_second_order_for_each_pass_count, {"mpdata"}},
        {"over_and_undershoots_a_jump_by_less_than_a_hundredth", check_small_overshoot_at_a_jump, {"weno5"}},
    };
    return table;
}

struct property_row {
    std::string name;
    std::string_view scheme;
    const property* holds;
};

std::vector<property_row> property_rows()
{
    std::vector<property_row> rows;
    std::vector<std::string_view> every_scheme;
    for (const lab_scheme& scheme : lab::lab_schemes())
        every_scheme.push_back(scheme.name);
    for (const property& holds : properties())
        for (const std::string_view scheme : holds.schemes.empty() ? every_scheme : holds.schemes)
            rows.push_back({std::string(scheme) + " " + holds.sentence, scheme, &holds});
    return rows;
}

class SchemeProperty : public testing::TestWithParam<property_row> {};

TEST_P(SchemeProperty, holds_for_the_scheme)
{
    const property_row& row = GetParam();
    row.holds->check(scheme_named(row.scheme));
}

INSTANTIATE_TEST_SUITE_P(, SchemeProperty, testing::ValuesIn(property_rows()), row_name{});

TEST(SchemeCatalogue, lists_each_scheme_once_in_the_catalogue_s_order_and_finds_it_by_its_name)
{
    std::set<std::string_view> names;
    std::string listed;
    for (const lab::lab_scheme& scheme : lab::lab_schemes()) {
        SCOPED_TRACE(std::string(scheme.name));
        EXPECT_TRUE(names.insert(scheme.name).second) << "a second scheme of this name";
        EXPECT_EQ(lab::find_scheme(scheme.name), &scheme);
        listed += (listed.empty() ? "" : ", ") + std::string(scheme.name);
    }
    EXPECT_EQ(lab::scheme_name_list(), listed);
}

double central_slope(double theta)
{
    return (1.0 + theta) * 0.5;
}

// Fromm's update is the flux-limited one with phi(theta) = (1 + theta)/2,
// written with the mean of the two slopes in place of phi(theta) times the
// local one; wherever no slope vanishes the two agree to rounding.
TEST(Fromm, is_the_flux_limited_update_with_the_central_slope_to_rounding)
{
    constexpr int points = 64;
    const grid_function rough = [](int j, int) { return std::sin(0.7 * j) + 0.3 * std::cos(2.9 * j) + 0.01 * j; };
    for (const double c : {0.2, 0.5, 0.9}) {
        SCOPED_TRACE("c " + std::to_string(c));
        filled_level level = fill_level(rough, points, 1, schemes::ghost_points);
        const schemes::level_window window{.current = level.at_point_0(), .previous = nullptr, .n = 1};
        for (int j = 0; j < points; ++j) {
            const double fromm = schemes::fromm::point_update(window, j, 1, c);
            const double limited = schemes::flux_limited::point_update<central_slope>(window, j, 1, c);
            EXPECT_NEAR(fromm, limited, rounding_of(8.0)) << "point " << j;
        }
    }
}

struct limiter_row {
    std::string name;
    double (*limiter)(double);
    double theta;
    double phi;
};

constexpr double infinity = std::numeric_limits<double>::infinity();

std::string theta_text(double theta)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", theta);
    return text;
}

// Every value is exact or the correctly rounded quotient of exact doubles.
std::vector<limiter_row> limiter_rows()
{
    struct limiter {
        const char* name;
        double (*phi)(double);
        std::vector<std::pair<double, double>> values; // theta, phi(theta)
    };
    const std::vector<limiter> limiters{
        {"minmod", schemes::limiters::minmod,
         {{-infinity, 0.0}, {-3.0, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {0.75, 0.75}, {1.0, 1.0}, {3.0, 1.0},
          {1e300, 1.0}, {infinity, 1.0}}},
        {"superbee", schemes::limiters::superbee,
         {{-infinity, 0.0}, {-3.0, 0.0}, {0.0, 0.0}, {0.25, 0.5}, {0.5, 1.0}, {0.75, 1.0}, {1.0, 1.0}, {1.5, 1.5},
          {2.0, 2.0}, {3.0, 2.0}, {1e300, 2.0}, {infinity, 2.0}}},
        {"mc", schemes::limiters::mc,
         {{-infinity, 0.0}, {-3.0, 0.0}, {0.0, 0.0}, {0.25, 0.5}, {0.5, 0.75}, {1.0, 1.0}, {2.0, 1.5}, {3.0, 2.0},
          {5.0, 2.0}, {1e300, 2.0}, {infinity, 2.0}}},
        {"van_leer", schemes::limiters::van_leer,
         {{-infinity, 0.0}, {-3.0, 0.0}, {0.0, 0.0}, {0.25, 2.0 / 5.0}, {0.5, 2.0 / 3.0}, {1.0, 1.0}, {3.0, 1.5},
          {7.0, 7.0 / 4.0}, {1e300, 2.0}, {DBL_MAX, 2.0}, {infinity, 2.0},
          {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
          {-std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}}},
    };
    std::vector<limiter_row> rows;
    for (const limiter& each : limiters)
        for (const auto& [theta, phi] : each.values)
            rows.push_back({std::string(each.name) + " of " + theta_text(theta), each.phi, theta, phi});
    return rows;
}

class Limiter : public testing::TestWithParam<limiter_row> {};

TEST_P(Limiter, gives_its_closed_value)
{
    const limiter_row& row = GetParam();
    EXPECT_EQ(bits(row.limiter(row.theta)), bits(row.phi)) << row.limiter(row.theta);
}

INSTANTIATE_TEST_SUITE_P(, Limiter, testing::ValuesIn(limiter_rows()), row_name{});

} // namespace
