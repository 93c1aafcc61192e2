#include "lab/profile.h"

#include "common/advection_frame.h"
#include "lab/boundary.h"
#include "lab/correctly_rounded.h"
#include "lab/expression.h"
#include "lab/quadrature.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace lab {
namespace {

constexpr double pi = nearest_pi;
constexpr double two_pi = 2.0 * pi; // exact: a power of two

// u0 = smooth(x), plus 1 on the pulse's closed interval where there is one.
// smooth_values is smooth over an array, in place, with its bits at each
// point. integral_to(b) is the integral of u0 over [0, b] in closed form, or
// null where adaptive quadrature takes it.
struct built_in_profile {
    std::string_view name;
    double (*smooth)(double x);
    void (*smooth_values)(std::span<double> x);
    bool has_pulse;
    std::array<double, 2> pulse;
    double (*integral_to)(double b);
    // The time of one value of a level's exact solution on one core
    // (bench/exact_level_bench) against an upwind point update's at
    // J = 10^6 (bench/lab_schemes_bench).
    double evaluation_cost;
};

// A profile's values over an array are taken in pieces of this many points,
// each held on the stack.
constexpr std::size_t piece_points = 512;

double zero(double) { return 0.0; }
void zeros(std::span<double> x) { std::fill(x.begin(), x.end(), 0.0); }

// 2x is exact, so the profile repeats exactly and is 0 at x = 0 and 0.5.
double sine_turns(double x) { return 2.0 * x; }
double sine(double x) { return correctly_rounded_sin_pi(sine_turns(x)); }
void sines(std::span<double> x)
{
    for (double& v : x)
        v = sine_turns(v);
    correctly_rounded_sin_pi_array(x, x);
}

// d = x - 0.3; s = d * d; exp(-200 * s) correctly rounded.
double gaussian_exponent(double x)
{
    const double d = x - 0.3;
    const double s = d * d;
    return -200.0 * s;
}
double gaussian_bump(double x) { return correctly_rounded_exp(gaussian_exponent(x)); }
void gaussian_bumps(std::span<double> x)
{
    for (double& v : x)
        v = gaussian_exponent(v);
    correctly_rounded_exp_array(x, x);
}

// d = x - 0.5; s = d * d; g = exp(-100 * s); w = sin(80 * x); then g * w,
// both functions correctly rounded.
double packet_exponent(double x)
{
    const double d = x - 0.5;
    const double s = d * d;
    return -100.0 * s;
}
double packet_phase(double x) { return 80.0 * x; }
double packet(double x)
{
    const double g = correctly_rounded_exp(packet_exponent(x));
    const double w = correctly_rounded_sin(packet_phase(x));
    return g * w;
}
void packets(std::span<double> x)
{
    std::array<double, piece_points> waves; // written before it is read, so left unset
    for (std::size_t first = 0; first < x.size(); first += piece_points) {
        const std::span<double> piece = x.subspan(first, std::min(piece_points, x.size() - first));
        const std::span<double> w(waves.data(), piece.size());
        for (std::size_t i = 0; i < piece.size(); ++i) {
            w[i] = packet_phase(piece[i]);
            piece[i] = packet_exponent(piece[i]);
        }
        correctly_rounded_sin_array(w, w);
        correctly_rounded_exp_array(piece, piece);
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = piece[i] * w[i];
    }
}

// The part of the pulse [low, high] inside [0, b].
double pulse_inside(double b, double low, double high) { return b <= low ? 0.0 : std::min(b, high) - low; }

double square_integral(double b) { return pulse_inside(b, 0.2, 0.4); }

// (1 - cos 2 pi b) / (2 pi): exactly 0 over a whole period.
double sine_integral(double b) { return (1.0 - correctly_rounded_cos_pi(2.0 * b)) / two_pi; }

// The Gaussian's part is sqrt(pi / 200) / 2 * (erf(r (b - 0.3)) - erf(r (0 - 0.3)))
// with r = sqrt(200); the square roots are IEEE's, correctly rounded.
double gaussian_square_integral(double b)
{
    const double r = std::sqrt(200.0);
    const double half_width = std::sqrt(pi / 200.0) * 0.5;
    const double upper = correctly_rounded_erf(r * (b - 0.3));
    const double lower = correctly_rounded_erf(r * (0.0 - 0.3));
    const double bump = half_width * (upper - lower);
    return bump + pulse_inside(b, 0.6, 0.8);
}

constexpr std::array built_in_profiles{
    built_in_profile{.name = "square",
                     .smooth = zero,
                     .smooth_values = zeros,
                     .has_pulse = true,
                     .pulse = {0.2, 0.4},
                     .integral_to = square_integral,
                     .evaluation_cost = 8.0},
    built_in_profile{.name = "sine",
                     .smooth = sine,
                     .smooth_values = sines,
                     .has_pulse = false,
                     .pulse = {},
                     .integral_to = sine_integral,
                     .evaluation_cost = 31.0},
    built_in_profile{.name = "gaussian-square",
                     .smooth = gaussian_bump,
                     .smooth_values = gaussian_bumps,
                     .has_pulse = true,
                     .pulse = {0.6, 0.8},
                     .integral_to = gaussian_square_integral,
                     .evaluation_cost = 22.0},
    built_in_profile{.name = "wave-packet",
                     .smooth = packet,
                     .smooth_values = packets,
                     .has_pulse = false,
                     .pulse = {},
                     .integral_to = nullptr,
                     .evaluation_cost = 47.0},
};

constexpr auto built_in_names = [] {
    std::array<std::string_view, built_in_profiles.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = built_in_profiles[i].name;
    }
    return names;
}();

bool is_blank_character(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool is_blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), is_blank_character);
}

// A built-in name with blanks around it: the user meant the name, and
// muparser would call it an unknown name without the blanks that are the
// fault.
bool is_padded_name(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), is_blank_character);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), is_blank_character).base();
    if (first >= last)
        return false;
    const std::string_view trimmed(&*first, static_cast<std::size_t>(last - first));
    return trimmed.size() != text.size() && std::find(built_in_names.begin(), built_in_names.end(), trimmed) != built_in_names.end();
}

bool in_pulse(const built_in_profile& profile, double x, double tolerance)
{
    return profile.has_pulse && common::in_closed_pulse(x, profile.pulse[0] - tolerance, profile.pulse[1] + tolerance);
}

} // namespace

// The quadrature's pieces, integrated on first use by whichever thread asks
// first.
struct shared_pieces {
    std::once_flag once;
    piece_integrals pieces;
};

struct initial_profile::implementation {
    std::string name;
    double evaluation_cost = 0.0;
    const built_in_profile* built_in = nullptr;
    std::optional<user_expression> expression;
    std::shared_ptr<shared_pieces> pieces = std::make_shared<shared_pieces>();
};

initial_profile::initial_profile(std::unique_ptr<implementation> parts) : parts_(std::move(parts)) {}
initial_profile::initial_profile(const initial_profile& other)
    : parts_(std::make_unique<implementation>(*other.parts_))
{
}
initial_profile& initial_profile::operator=(const initial_profile& other)
{
    if (this != &other) {
        parts_ = std::make_unique<implementation>(*other.parts_);
    }
    return *this;
}
initial_profile::initial_profile(initial_profile&&) noexcept = default;
initial_profile& initial_profile::operator=(initial_profile&&) noexcept = default;
initial_profile::~initial_profile() = default;

namespace {

// An expression's cost as the parser's arithmetic plus, for each function it
// calls (a name followed by a parenthesis), a correctly rounded function's.
double expression_cost(std::string_view text)
{
    constexpr double arithmetic = 20.0;
    constexpr double per_function = 150.0;
    double cost = arithmetic;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const unsigned char before = static_cast<unsigned char>(text[i - 1]);
        if (text[i] == '(' && (std::isalnum(before) || before == '_'))
            cost += per_function;
    }
    return cost;
}

} // namespace

std::string profile_name_list()
{
    std::string list;
    for (const std::string_view name : built_in_names) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

or_fault<initial_profile> initial_profile::from_text(std::string_view text)
{
    for (const built_in_profile& profile : built_in_profiles) {
        if (profile.name == text) {
            return initial_profile(
                std::make_unique<implementation>(
                implementation{.name = std::string(text), .evaluation_cost = profile.evaluation_cost,
                               .built_in = &profile, .expression = std::nullopt}));
        }
    }
    const std::string expression(text);
    if (is_blank(text))
        return fault{.option = std::string(profile_option),
                     .message = "the profile is empty: give one of " + profile_name_list() + ", or an expression in x"};
    if (is_padded_name(text))
        return fault{.option = std::string(profile_option),
                     .message = "unknown profile '" + expression + "'; a profile is one of " + profile_name_list()
                                + ", written without spaces, or an expression in x"};
    or_fault<user_expression> parsed = user_expression::from_text(
        expression, "a profile is one of " + profile_name_list() + ", or an expression in x", std::string(profile_option));
    if (!parsed)
        return parsed.why_not();
    return initial_profile(std::make_unique<implementation>(
        implementation{.name = expression, .evaluation_cost = expression_cost(expression), .built_in = nullptr,
                       .expression = std::move(*parsed)}));
}

initial_profile initial_profile::from_function(std::string name, expression_function function)
{
    user_expression expression = user_expression::from_function(name, std::move(function));
    const double cost = expression_cost({});
    return initial_profile(std::make_unique<implementation>(implementation{
        .name = std::move(name), .evaluation_cost = cost, .built_in = nullptr, .expression = std::move(expression)}));
}

const std::string& initial_profile::name() const { return parts_->name; }

double initial_profile::evaluation_cost() const { return parts_->evaluation_cost; }

bool initial_profile::is_built_in() const { return parts_->built_in != nullptr; }

double initial_profile::value(double x) const { return value(x, 0.0); }

double initial_profile::value(double x, double tolerance) const
{
    if (const built_in_profile* profile = parts_->built_in) {
        const double smooth = profile->smooth(x);
        return smooth + (in_pulse(*profile, x, tolerance) ? 1.0 : 0.0);
    }
    return (*parts_->expression)(x);
}

void initial_profile::values(std::span<const double> x, double tolerance, std::span<double> values) const
{
    const built_in_profile* profile = parts_->built_in;
    if (profile == nullptr) {
        parts_->expression->values(x, values);
        return;
    }
    // The pulse's interval widened by the tolerance, as in_pulse takes it;
    // an empty one where there is no pulse.
    const double low = profile->has_pulse ? profile->pulse[0] - tolerance : 1.0;
    const double high = profile->has_pulse ? profile->pulse[1] + tolerance : 0.0;
    std::array<double, piece_points> kept; // written before it is read, so left unset
    for (std::size_t first = 0; first < x.size(); first += piece_points) {
        const std::size_t count = std::min(piece_points, x.size() - first);
        std::span<const double> positions = x.subspan(first, count);
        const std::span<double> piece = values.subspan(first, count);
        if (positions.data() == piece.data()) {
            std::copy(positions.begin(), positions.end(), kept.begin());
            positions = std::span<const double>(kept.data(), count);
        } else {
            std::copy(positions.begin(), positions.end(), piece.begin());
        }
        profile->smooth_values(piece);
        // 1 inside the widened pulse and 0 outside, as a product of the two
        // comparisons, which leaves no branch in the loop.
        for (std::size_t i = 0; i < count; ++i) {
            const double inside = static_cast<double>(low <= positions[i]) * static_cast<double>(positions[i] <= high);
            piece[i] = piece[i] + inside;
        }
    }
}

std::span<const double> initial_profile::jumps() const
{
    const built_in_profile* profile = parts_->built_in;
    if (profile == nullptr || !profile->has_pulse) {
        return {};
    }
    return profile->pulse;
}

std::optional<integral_estimate> initial_profile::quadrature_integral(double low, double high) const
{
    const auto u0 = [this](double x) { return value(x); };
    shared_pieces& shared = *parts_->pieces;
    const auto u0_values = [this](std::span<const double> x, std::span<double> u) { values(x, 0.0, u); };
    std::call_once(shared.once, [&] { shared.pieces = integrate_pieces(u0, jumps(), u0_values); });
    return estimate_over(shared.pieces, u0, low, high);
}

std::span<const std::string_view> built_in_profile_names() { return built_in_names; }

namespace {

// g at the time the characteristic through x came in at x = 0, or 0.
double entered_value(const entering_inflow& inflow, double x, double shift)
{
    return inflow.condition != nullptr ? inflow.condition->value((shift - x) / inflow.speed) : 0.0;
}

// The same where the shift is m whole spacings and x is point j = m - k.
double entered_value_spacings_back(const entering_inflow& inflow, long long spacings, double grid_spacing)
{
    return inflow.condition != nullptr
               ? inflow.condition->value(static_cast<double>(spacings) * (grid_spacing / inflow.speed))
               : 0.0;
}

} // namespace

double exact_solution(const initial_profile& profile, const boundary_rule& boundary, double x, double shift,
                      double tolerance, const entering_inflow& inflow)
{
    const std::optional<double> foot = boundary.foot(x, shift, tolerance);
    return foot ? profile.value(*foot, tolerance) : entered_value(inflow, x, shift);
}

namespace {

// The gap from |value| to the next double up.
double ulp_of(double value)
{
    const double magnitude = std::fabs(value);
    return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

// How many ulps of a position or of shift / dx the comparisons allow for:
// each of x - shift, its wrap and shift / dx rounds once.
constexpr double tolerated_ulps = 4.0;

} // namespace

double jump_tolerance_for(double grid_spacing, double shift)
{
    return std::max(jump_tolerance * grid_spacing, tolerated_ulps * ulp_of(std::max(1.0, shift)));
}

std::optional<long long> whole_spacings(double shift, double grid_spacing)
{
    const double spacings = shift / grid_spacing;
    if (!std::isfinite(spacings) || std::fabs(spacings) > 0x1p62)
        return std::nullopt;
    const double nearest = std::round(spacings);
    if (std::fabs(spacings - nearest) > std::max(jump_tolerance, tolerated_ulps * ulp_of(spacings)))
        return std::nullopt;
    return static_cast<long long>(nearest);
}

double exact_at_grid_point(const initial_profile& profile, const boundary_rule& boundary, int j, int points,
                           double grid_spacing, double shift, const entering_inflow& inflow)
{
    const double tolerance = jump_tolerance_for(grid_spacing, shift);
    if (const std::optional<long long> m = whole_spacings(shift, grid_spacing)) {
        const long long from = static_cast<long long>(j) - *m;
        const std::optional<int> source = boundary.moved_from(from, points);
        return source ? exact_solution(profile, boundary, common::grid_position(*source, grid_spacing), 0.0, tolerance)
                      : entered_value_spacings_back(inflow, -from, grid_spacing);
    }
    return exact_solution(profile, boundary, common::grid_position(j, grid_spacing), shift, tolerance, inflow);
}

namespace {

// A level's exact solution is filled in blocks of this many points, each
// block's feet held on the stack, and on every core in tasks of many blocks
// where the level is large enough to share.
constexpr std::size_t exact_block_points = 512;
constexpr std::size_t exact_points_per_task = 1 << 14;

struct level_bookkeeping {
    double grid_spacing;
    double shift;
    double tolerance;
    std::optional<long long> whole; // m, where the shift is m spacings
};

// The positions the feet of points first .. first + count - 1 are found
// from: the grid positions, or, m spacings on, the positions of the points
// the rule moves them from (NaN where it brings in 0), which are neighbours
// in a block that neither wraps nor reaches the inflow edge.
void set_positions(const boundary_rule& boundary, const level_bookkeeping& level, std::size_t first,
                   std::span<double> positions, int points)
{
    const double dx = level.grid_spacing;
    if (!level.whole) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = common::grid_position(static_cast<int>(first + i), dx);
        return;
    }
    const long long from = static_cast<long long>(first) - *level.whole;
    const auto count = static_cast<long long>(positions.size());
    const std::optional<int> head = boundary.moved_from(from, points);
    const std::optional<int> tail = boundary.moved_from(from + count - 1, points);
    if (head && tail && *tail - *head == count - 1) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = common::grid_position(*head + static_cast<int>(i), dx);
        return;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::optional<int> source = boundary.moved_from(from + static_cast<long long>(i), points);
        positions[i] = source ? common::grid_position(*source, dx) : std::numeric_limits<double>::quiet_NaN();
    }
}

// g at the entered points of a block, as entered_value and
// entered_value_spacings_back take it one point at a time, in one call of g
// over the times their characteristics came in at x = 0.
void fill_entered(const entering_inflow& inflow, const level_bookkeeping& level, std::size_t first,
                  std::span<const bool> entered, std::span<double> exact)
{
    std::array<double, exact_block_points> times{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        if (!entered[i])
            continue;
        const auto j = static_cast<long long>(first + i);
        times[count++] = level.whole ? static_cast<double>(*level.whole - j) * (level.grid_spacing / inflow.speed)
                                     : (level.shift - common::grid_position(static_cast<int>(j), level.grid_spacing))
                                           / inflow.speed;
    }
    const std::span<double> values(times.data(), count);
    inflow.condition->values(values, values);
    count = 0;
    for (std::size_t i = 0; i < exact.size(); ++i)
        if (entered[i])
            exact[i] = times[count++];
}

// Whether any value is not finite, an exponent of all ones (inf or NaN),
// from the high half of each value's bits: a reduction of 32-bit integers,
// which the compiler takes several values at a time (a floating one would be
// a chain of dependent additions, a comparison of doubles a branch each).
bool any_not_finite(std::span<const double> values)
{
    constexpr std::uint32_t exponent_bits = 0x7ff00000;
    std::uint32_t found = 0;
    for (const double value : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const auto high = static_cast<std::uint32_t>(bits >> 32);
        found |= static_cast<std::uint32_t>((high & exponent_bits) == exponent_bits);
    }
    return found != 0;
}

// Points first .. first + exact.size() - 1: the feet of their
// characteristics (at no shift where the level is whole spacings on), then
// u0 there and, where the rule finds none, g or 0; and whether the values are
// all finite, looked at while the block is in cache.
bool fill_exact_block(const initial_profile& profile, const boundary_rule& boundary, const level_bookkeeping& level,
                      std::size_t first, std::span<double> exact, int points, const entering_inflow& inflow)
{
    std::array<double, exact_block_points> feet; // written before it is read, so left unset
    const std::span<double> block(feet.data(), exact.size());
    set_positions(boundary, level, first, block, points);
    boundary.feet(block, level.whole ? 0.0 : level.shift, level.tolerance);
    // The rule's feet are finite, or NaN where it finds none.
    if (!any_not_finite(block)) {
        profile.values(block, level.tolerance, exact);
        return !any_not_finite(exact);
    }
    // u0 is taken at 0 in place of a point that has none, and then replaced.
    std::array<bool, exact_block_points> entered; // written before it is read
    for (std::size_t i = 0; i < block.size(); ++i) {
        entered[i] = std::isnan(block[i]);
        block[i] = entered[i] ? 0.0 : block[i];
    }
    profile.values(block, level.tolerance, exact);
    for (std::size_t i = 0; i < block.size(); ++i)
        exact[i] = entered[i] ? 0.0 : exact[i];
    if (inflow.condition != nullptr)
        fill_entered(inflow, level, first, std::span<const bool>(entered.data(), block.size()), exact);
    return !any_not_finite(exact);
}

} // namespace

bool fill_exact_level(const initial_profile& profile, const boundary_rule& boundary, double grid_spacing, double shift,
                      std::span<double> exact, const entering_inflow& inflow)
{
    const level_bookkeeping level{.grid_spacing = grid_spacing,
                                  .shift = shift,
                                  .tolerance = jump_tolerance_for(grid_spacing, shift),
                                  .whole = whole_spacings(shift, grid_spacing)};
    const int points = static_cast<int>(exact.size());
    std::atomic<bool> finite{true};
    const auto fill = [&](std::size_t first, std::size_t last) {
        bool finite_here = true;
        for (std::size_t block = first; block < last; block += exact_block_points) {
            const std::size_t count = std::min(exact_block_points, last - block);
            finite_here = fill_exact_block(profile, boundary, level, block, exact.subspan(block, count), points, inflow)
                          && finite_here;
        }
        if (!finite_here)
            finite.store(false, std::memory_order_relaxed);
    };
    if (exact.size() < 4 * exact_points_per_task)
        fill(0, exact.size());
    else
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, exact.size(), exact_points_per_task),
                          [&](const tbb::blocked_range<std::size_t>& range) { fill(range.begin(), range.end()); });
    return finite.load(std::memory_order_relaxed);
}

namespace {

// The integral of u0 over the span still inside, with its error estimate:
// a closed form (no error) where the profile has one.
std::optional<integral_estimate> profile_part(const initial_profile& profile, const boundary_rule& boundary,
                                              double shift)
{
    const profile_span span = boundary.integrated(shift);
    if (span.high <= span.low)
        return integral_estimate{.value = 0.0, .error = 0.0};
    if (profile.is_built_in()) {
        for (const built_in_profile& built_in : built_in_profiles) {
            if (built_in.name == profile.name() && built_in.integral_to != nullptr) {
                return integral_estimate{.value = built_in.integral_to(span.high) - built_in.integral_to(span.low),
                                         .error = 0.0};
            }
        }
    }
    return profile.quadrature_integral(span.low, span.high);
}

} // namespace

double exact_integral(const initial_profile& profile, const boundary_rule& boundary, double shift,
                      const entering_inflow& inflow)
{
    const std::optional<integral_estimate> inside = profile_part(profile, boundary, shift);
    if (!inside)
        return std::numeric_limits<double>::quiet_NaN();
    const profile_span came_in = boundary.entered(shift);
    if (inflow.condition == nullptr || came_in.high <= came_in.low)
        return round_to_error(inside->value, inside->error);
    // x in [0, e] came in at t = (shift - x) / a: a times g's integral over
    // those times.
    const std::optional<integral_estimate> entered = inflow.condition->integral(
        (shift - came_in.high) / inflow.speed, (shift - came_in.low) / inflow.speed);
    if (!entered)
        return std::numeric_limits<double>::quiet_NaN();
    return round_to_error(inside->value + inflow.speed * entered->value, inside->error + inflow.speed * entered->error);
}

} // namespace lab
