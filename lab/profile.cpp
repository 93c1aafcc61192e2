#include "lab/profile.h"

#include "lab/correctly_rounded.h"
#include "lab/expression.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

namespace lab {
namespace {

constexpr double pi = nearest_pi;
constexpr double two_pi = 2.0 * pi; // exact: a power of two

// u0 = smooth(x), plus 1 on the pulse's closed interval where there is one.
// integral_to(b) is the integral of u0 over [0, b] in closed form, or null
// where the quadrature takes it.
struct built_in_profile {
    std::string_view name;
    double (*smooth)(double x);
    bool has_pulse;
    std::array<double, 2> pulse;
    double (*integral_to)(double b);
    // The time of one value against an upwind point update's: a correctly
    // rounded exp or sin costs some 100 to 150 of them (bench/).
    double evaluation_cost;
};

double zero(double) { return 0.0; }

// 2x is exact, so the profile repeats exactly and is 0 at x = 0 and 0.5.
double sine(double x) { return correctly_rounded_sin_pi(2.0 * x); }

// d = x - 0.3; s = d * d; exp(-200 * s) correctly rounded.
double gaussian_bump(double x)
{
    const double d = x - 0.3;
    const double s = d * d;
    return correctly_rounded_exp(-200.0 * s);
}

// d = x - 0.5; s = d * d; g = exp(-100 * s); w = sin(80 * x); then g * w,
// both functions correctly rounded.
double packet(double x)
{
    const double d = x - 0.5;
    const double s = d * d;
    const double g = correctly_rounded_exp(-100.0 * s);
    const double w = correctly_rounded_sin(80.0 * x);
    return g * w;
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
                     .has_pulse = true,
                     .pulse = {0.2, 0.4},
                     .integral_to = square_integral,
                     .evaluation_cost = 2.0},
    built_in_profile{.name = "sine", .smooth = sine, .has_pulse = false, .pulse = {}, .integral_to = sine_integral,
                     .evaluation_cost = 150.0},
    built_in_profile{.name = "gaussian-square",
                     .smooth = gaussian_bump,
                     .has_pulse = true,
                     .pulse = {0.6, 0.8},
                     .integral_to = gaussian_square_integral,
                     .evaluation_cost = 110.0},
    built_in_profile{.name = "wave-packet", .smooth = packet, .has_pulse = false, .pulse = {}, .integral_to = nullptr,
                     .evaluation_cost = 260.0},
};

constexpr auto built_in_names = [] {
    std::array<std::string_view, built_in_profiles.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = built_in_profiles[i].name;
    }
    return names;
}();

std::string names_list()
{
    std::string list;
    for (const std::string_view name : built_in_names) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

bool is_blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

// One IEEE rounding per step; the result as if the pulse reached tolerance
// further each way.
bool in_pulse(const built_in_profile& profile, double x, double tolerance)
{
    return profile.has_pulse && profile.pulse[0] - tolerance <= x && x <= profile.pulse[1] + tolerance;
}

// Five-point Gauss-Legendre nodes and weights on [-1, 1]: 0 and
// +-sqrt(5 -+ 2 sqrt(10/7)) / 3, weights 128/225 and (322 +- 13 sqrt 70) / 900,
// each the double nearest the true value.
constexpr double node_near = 0x1.13b23fd99b705p-1;
constexpr double node_far = 0x1.cff6ce0533a69p-1;
constexpr double weight_centre = 0x1.23456789abcdfp-1;
constexpr double weight_near = 0x1.ea1da25ae415bp-2;
constexpr double weight_far = 0x1.e539ec36e038cp-3;
constexpr int quadrature_panels = 1024;

// The panels one after another, each summed centre, near pair, far pair:
// a fixed order, so the same bits on every run.
double quadrature(const initial_profile& profile, double low, double high)
{
    const double width = (high - low) / quadrature_panels;
    const double half = 0.5 * width;
    const double near_offset = half * node_near;
    const double far_offset = half * node_far;
    double sum = 0.0;
    for (int panel = 0; panel < quadrature_panels; ++panel) {
        const double centre = low + (panel * width + half);
        const double centre_part = weight_centre * profile.value(centre);
        const double near_part = weight_near * (profile.value(centre - near_offset) + profile.value(centre + near_offset));
        const double far_part = weight_far * (profile.value(centre - far_offset) + profile.value(centre + far_offset));
        sum += half * ((centre_part + near_part) + far_part);
    }
    return sum;
}

} // namespace

struct initial_profile::implementation {
    std::string name;
    double evaluation_cost = 0.0;
    const built_in_profile* built_in = nullptr;
    std::optional<user_expression> expression;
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

std::optional<initial_profile> initial_profile::from_text(std::string_view text, std::string& why_not)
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
    if (is_blank(text)) {
        why_not = "the profile is empty: give one of " + names_list() + ", or an expression in x";
        return std::nullopt;
    }
    std::optional<user_expression> parsed =
        user_expression::from_text(expression, "a profile is one of " + names_list() + ", or an expression in x", why_not);
    if (!parsed)
        return std::nullopt;
    return initial_profile(std::make_unique<implementation>(
        implementation{.name = expression, .evaluation_cost = expression_cost(expression), .built_in = nullptr,
                       .expression = std::move(parsed)}));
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

std::span<const double> initial_profile::jumps() const
{
    const built_in_profile* profile = parts_->built_in;
    if (profile == nullptr || !profile->has_pulse) {
        return {};
    }
    return profile->pulse;
}

std::span<const std::string_view> built_in_profile_names() { return built_in_names; }

double exact_solution(const initial_profile& profile, const domain_rule& domain, double x, double shift,
                      double tolerance)
{
    const std::optional<double> foot = domain.foot(x, shift, tolerance);
    return foot ? profile.value(*foot, tolerance) : 0.0;
}

double exact_integral(const initial_profile& profile, const domain_rule& domain, double shift)
{
    const profile_span span = domain.integrated(shift);
    if (span.high <= span.low)
        return 0.0;
    if (profile.is_built_in()) {
        for (const built_in_profile& built_in : built_in_profiles) {
            if (built_in.name == profile.name() && built_in.integral_to != nullptr) {
                return built_in.integral_to(span.high) - built_in.integral_to(span.low);
            }
        }
    }
    // Piece by piece between the jumps, so that each piece is smooth.
    double sum = 0.0;
    double low = span.low;
    for (const double jump : profile.jumps()) {
        if (jump > low && jump < span.high) {
            sum += quadrature(profile, low, jump);
            low = jump;
        }
    }
    return sum + quadrature(profile, low, span.high);
}

} // namespace lab
