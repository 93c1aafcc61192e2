#include "lab/profile.h"

#include "lab/correctly_rounded.h"

#include <muParser.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace lab {
namespace {

constexpr double pi = 0x1.921fb54442d18p+1; // the double nearest pi
constexpr double two_pi = 2.0 * pi;         // exact: a power of two

// u0 = smooth(x), plus 1 on the pulse's closed interval where there is one.
// integral_to(b) is the integral of u0 over [0, b] in closed form, or null
// where the quadrature takes it.
struct built_in_profile {
    std::string_view name;
    double (*smooth)(double x);
    bool has_pulse;
    std::array<double, 2> pulse;
    double (*integral_to)(double b);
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
                     .integral_to = square_integral},
    built_in_profile{.name = "sine", .smooth = sine, .has_pulse = false, .pulse = {}, .integral_to = sine_integral},
    built_in_profile{.name = "gaussian-square",
                     .smooth = gaussian_bump,
                     .has_pulse = true,
                     .pulse = {0.6, 0.8},
                     .integral_to = gaussian_square_integral},
    built_in_profile{.name = "wave-packet", .smooth = packet, .has_pulse = false, .pulse = {}, .integral_to = nullptr},
};

constexpr auto built_in_names = [] {
    std::array<std::string_view, built_in_profiles.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = built_in_profiles[i].name;
    }
    return names;
}();

// ---- a user's expression in x -------------------------------------------

double add(double a, double b) { return a + b; }
double subtract(double a, double b) { return a - b; }
double multiply(double a, double b) { return a * b; }
double divide(double a, double b) { return a / b; }
double less(double a, double b) { return a < b ? 1.0 : 0.0; }
double greater(double a, double b) { return a > b ? 1.0 : 0.0; }
double less_or_equal(double a, double b) { return a <= b ? 1.0 : 0.0; }
double greater_or_equal(double a, double b) { return a >= b ? 1.0 : 0.0; }
double equal(double a, double b) { return a == b ? 1.0 : 0.0; }
double not_equal(double a, double b) { return a != b ? 1.0 : 0.0; }
double both(double a, double b) { return a != 0.0 && b != 0.0 ? 1.0 : 0.0; }
double either(double a, double b) { return a != 0.0 || b != 0.0 ? 1.0 : 0.0; }

// muparser's language with every value rounded as the expression is written
// and every transcendental function correctly rounded.
void define_lab_language(mu::Parser& parser, double* x)
{
    // The optimizer folds constants and fuses steps such as a * x + b into one
    // of its own; the result can round differently from the expression as
    // written, so every operation is left where the user put it.
    parser.EnableOptimizer(false);

    // muparser's ^ is std::pow, which is not correctly rounded. Its operators
    // can only be replaced all together, so the others are defined again as
    // they were, one IEEE operation each.
    parser.EnableBuiltInOprt(false);
    parser.DefineOprt("||", either, mu::prLOR, mu::oaLEFT, false);
    parser.DefineOprt("&&", both, mu::prLAND, mu::oaLEFT, false);
    parser.DefineOprt("<", less, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt(">", greater, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("<=", less_or_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt(">=", greater_or_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("==", equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("!=", not_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("+", add, mu::prADD_SUB, mu::oaLEFT, false);
    parser.DefineOprt("-", subtract, mu::prADD_SUB, mu::oaLEFT, false);
    parser.DefineOprt("*", multiply, mu::prMUL_DIV, mu::oaLEFT, false);
    parser.DefineOprt("/", divide, mu::prMUL_DIV, mu::oaLEFT, false);
    parser.DefineOprt("^", correctly_rounded_pow, mu::prPOW, mu::oaRIGHT, false);

    // These replace muparser's own, which call the C library. sqrt, abs,
    // sign, rint, min, max, sum and avg stay: IEEE arithmetic already rounds
    // them exactly.
    const std::pair<const char*, double (*)(double)> functions[] = {
        {"exp", correctly_rounded_exp},     {"sin", correctly_rounded_sin},     {"cos", correctly_rounded_cos},     {"tan", correctly_rounded_tan},
        {"asin", correctly_rounded_asin},   {"acos", correctly_rounded_acos},   {"atan", correctly_rounded_atan},   {"sinh", correctly_rounded_sinh},
        {"cosh", correctly_rounded_cosh},   {"tanh", correctly_rounded_tanh},   {"asinh", correctly_rounded_asinh}, {"acosh", correctly_rounded_acosh},
        {"atanh", correctly_rounded_atanh}, {"ln", correctly_rounded_log},      {"log", correctly_rounded_log},     {"log2", correctly_rounded_log2},
        {"log10", correctly_rounded_log10},
    };
    for (const auto& [name, function] : functions) {
        parser.DefineFun(name, function, false);
    }
    parser.DefineFun("atan2", exact_atan2, false);

    parser.DefineConst("pi", pi);
    parser.DefineVar("x", x);
}

// A parser of its own for the expression: muparser's evaluation works in
// the parser's own stack and is not safe from two threads at once.
class expression_parser {
public:
    explicit expression_parser(const std::string& text)
    {
        define_lab_language(parser_, &x_);
        parser_.SetExpr(text);
    }
    expression_parser(const expression_parser&) = delete;
    expression_parser& operator=(const expression_parser&) = delete;

    double operator()(double x)
    {
        x_ = x;
        return parser_.Eval();
    }
    int results() const { return parser_.GetNumResults(); }

private:
    double x_ = 0.0;
    mu::Parser parser_;
};

// Each expression has a number of its own, shared by its copies (the text
// never changes), so that a thread's parser is found for it again and never
// mistaken for another's at a reused address.
std::atomic<std::uint64_t> last_expression_id{0};

// A few parsers per thread, the least recently made one giving way.
expression_parser& thread_parser(std::uint64_t id, const std::string& text)
{
    struct cached_parser {
        std::uint64_t id = 0;
        std::unique_ptr<expression_parser> parser;
    };
    thread_local std::array<cached_parser, 4> cache;
    thread_local std::size_t next_slot = 0;
    for (cached_parser& entry : cache) {
        if (entry.parser && entry.id == id) {
            return *entry.parser;
        }
    }
    cached_parser& slot = cache[next_slot];
    next_slot = (next_slot + 1) % cache.size();
    slot.parser = std::make_unique<expression_parser>(text);
    slot.id = id;
    return *slot.parser;
}

std::string shortest_text(double x)
{
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x).ptr;
    return std::string(buffer.data(), end);
}

std::string names_list()
{
    std::string list;
    for (const std::string_view name : built_in_names) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

bool starts_name(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// muparser's message, said where in the user's own text it fails.
std::string parse_failure(const mu::Parser::exception_type& error, const std::string& text)
{
    std::string token = error.GetToken();
    const auto start = static_cast<std::size_t>(std::max(error.GetPos(), 0));
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN && start < text.size() && starts_name(text[start])) {
        // The whole word as the user wrote it, so that a misspelt
        // gaussian-square shows in full.
        auto end = start;
        while (end < text.size() && (starts_name(text[end]) || (text[end] >= '0' && text[end] <= '9') ||
                                     (text[end] == '-' && end + 1 < text.size() && starts_name(text[end + 1])))) {
            ++end;
        }
        return "unknown name \"" + text.substr(start, end - start) + "\" at position " +
               std::to_string(start) + " in '" + text + "': a profile is one of " + names_list() +
               ", or an expression in x";
    }
    // muparser quotes the rest of its own copy of the text, which ends in a
    // blank.
    std::string message = error.GetMsg();
    const auto trimmed = token.substr(0, token.find_last_not_of(' ') + 1);
    if (const auto at = message.find('"' + token + '"'); !token.empty() && at != std::string::npos) {
        message.replace(at + 1, token.size(), trimmed);
    }
    if (!message.empty() && message.back() == '.') {
        message.pop_back();
    }
    // Its copy also runs one past the user's text, where it finds the end.
    const auto position = std::to_string(std::min<std::size_t>(static_cast<std::size_t>(error.GetPos()), text.size()));
    if (const auto at = message.find("position "); at != std::string::npos) {
        const auto digits = at + 9;
        const auto digits_end = message.find_first_not_of("0123456789", digits);
        message.replace(digits, digits_end - digits, position);
    } else if (error.GetPos() >= 0) {
        message += " at position " + position;
    }
    return message + " in '" + text + "'";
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
    const built_in_profile* built_in = nullptr;
    std::uint64_t expression_id = 0;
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

std::optional<initial_profile> initial_profile::from_text(std::string_view text, std::string& why_not)
{
    for (const built_in_profile& profile : built_in_profiles) {
        if (profile.name == text) {
            return initial_profile(
                std::make_unique<implementation>(
                implementation{.name = std::string(text), .built_in = &profile, .expression_id = 0}));
        }
    }
    const std::string expression(text);
    if (is_blank(text)) {
        why_not = "the profile is empty: give one of " + names_list() + ", or an expression in x";
        return std::nullopt;
    }
    try {
        expression_parser parser(expression);
        // Values at a few points, which also parses the text in full.
        for (const double x : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            if (!std::isfinite(parser(x))) {
                why_not = "'" + expression + "' is not a finite number at x = " + shortest_text(x);
                return std::nullopt;
            }
        }
        if (parser.results() != 1) {
            why_not = "'" + expression + "' gives " + std::to_string(parser.results()) + " values, not one";
            return std::nullopt;
        }
    } catch (const mu::Parser::exception_type& error) {
        why_not = parse_failure(error, expression);
        return std::nullopt;
    }
    return initial_profile(std::make_unique<implementation>(
        implementation{.name = expression, .built_in = nullptr, .expression_id = ++last_expression_id}));
}

const std::string& initial_profile::name() const { return parts_->name; }

bool initial_profile::is_built_in() const { return parts_->built_in != nullptr; }

double initial_profile::value(double x) const { return value(x, 0.0); }

double initial_profile::value(double x, double tolerance) const
{
    if (const built_in_profile* profile = parts_->built_in) {
        const double smooth = profile->smooth(x);
        return smooth + (in_pulse(*profile, x, tolerance) ? 1.0 : 0.0);
    }
    return thread_parser(parts_->expression_id, parts_->name)(x);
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
