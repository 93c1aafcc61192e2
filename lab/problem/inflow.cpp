#include "lab/inflow.h"

#include "lab/quadrature.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lab {

namespace {

// Piece k of the partition of t >= 0 is [k w, (k + 1) w]: a power of two, so
// that every edge is a product k w without rounding.
constexpr double piece_time = 0x1p-10;

constexpr double sliver_ulps = 16.0;

} // namespace

// The pieces integrated so far, each once, by whichever thread asks first for
// a window over it; a piece not within tolerance is kept as none.
struct inflow_condition::pieces {
    std::mutex lock;
    std::map<long long, std::optional<integral_estimate>> integrated;
};

inflow_condition::inflow_condition(std::string text, user_expression expression)
    : text_(std::move(text)), expression_(std::move(expression)), pieces_(std::make_shared<pieces>())
{
}

or_fault<inflow_condition> inflow_condition::from_text(std::string_view text)
{
    const std::string expression(text);
    or_fault<user_expression> parsed =
        user_expression::from_text(expression, "an inflow is an expression in t", std::string(inflow_option), 't');
    if (!parsed)
        return parsed.why_not();
    return inflow_condition(expression, std::move(*parsed));
}

inflow_condition inflow_condition::from_function(std::string name, expression_function function)
{
    user_expression expression = user_expression::from_function(name, std::move(function));
    return inflow_condition(std::move(name), std::move(expression));
}

namespace {

// The absolute tolerance of a piece: the quadrature's fraction of g's larger
// magnitude at its ends, or of 1 where g is 0 at both.
double piece_tolerance(const sampled_function& g, double low, double high)
{
    const double largest = std::max(std::fabs(g(low)), std::fabs(g(high)));
    return quadrature_absolute_tolerance * (largest > 0.0 && std::isfinite(largest) ? largest : 1.0);
}

} // namespace

std::optional<integral_estimate> inflow_condition::integral(double low, double high) const
{
    if (!(high > low))
        return integral_estimate{.value = 0.0, .error = 0.0};
    const sampled_function g = [this](double t) { return value(t); };
    const auto edge = [](long long k) { return static_cast<double>(k) * piece_time; };
    const auto first = static_cast<long long>(std::floor(low / piece_time));
    const auto last = static_cast<long long>(std::floor(high / piece_time));
    const auto part = [&](double from, double to) -> std::optional<integral_estimate> {
        // A part a few ulps wide, where a window's end rounds just past an
        // edge, has no nodes inside it to refine: its midpoint's value times
        // its width, all of that its error.
        if (to - from <= sliver_ulps * (std::nextafter(to, INFINITY) - to)) {
            const double value = g(0.5 * (from + to)) * (to - from);
            return integral_estimate{.value = value, .error = std::fabs(value)};
        }
        return integrate_interval(g, from, to, piece_tolerance(g, from, to));
    };
    if (first == last)
        return part(low, high);
    // The whole pieces between the two cut ones, integrated once each.
    pieces& whole = *pieces_;
    std::vector<integral_estimate> inner;
    {
        const std::lock_guard<std::mutex> held(whole.lock);
        for (long long k = first + 1; k < last; ++k) {
            auto [at, added] = whole.integrated.try_emplace(k);
            if (added)
                at->second = part(edge(k), edge(k + 1));
            if (!at->second)
                return std::nullopt;
            inner.push_back(*at->second);
        }
    }
    const std::optional<integral_estimate> head = part(low, edge(first + 1));
    const std::optional<integral_estimate> tail = part(edge(last), high);
    if (!head || !tail)
        return std::nullopt;
    integral_estimate sum = *head;
    for (const integral_estimate& piece : inner) {
        sum.value += piece.value;
        sum.error += piece.error;
    }
    sum.value += tail->value;
    sum.error += tail->error;
    return sum;
}

} // namespace lab
