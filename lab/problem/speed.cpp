#include "lab/speed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lab {

const transport_form_row* find_transport_form(std::string_view name)
{
    for (const transport_form_row& row : transport_forms)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::string transport_form_name_list()
{
    std::string list;
    for (const transport_form_row& row : transport_forms)
        list += (list.empty() ? "" : ", ") + std::string(row.name);
    return list;
}

// Of the decimal grammar's characters alone: a number, read as every number
// is read, so that one beyond a double's range ('1e-400') is refused as such
// and is not taken for an expression that rounds it to 0.
bool is_constant_speed(std::string_view text)
{
    // An empty text is a number left out, refused in a number's words.
    return text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

or_fault<user_expression> varying_speed_from_text(std::string_view text)
{
    return user_expression::from_text(std::string(text), "a speed is a number, or an expression in x",
                                      std::string(speed_option), 'x');
}

namespace {

// x_j = j dx and x_j + dx/2 = (j + 1/2) dx, each one rounded product, as the
// grid's positions are.
double point_position(int j, double grid_spacing) { return static_cast<double>(j) * grid_spacing; }

double interface_position(int j, double grid_spacing)
{
    return (static_cast<double>(j) + 0.5) * grid_spacing;
}

} // namespace

std::optional<double> largest_speed(const user_expression& speed, int points, double grid_spacing)
{
    double largest = 0.0;
    for (int j = 0; j < points; ++j)
        for (const double x : {point_position(j, grid_spacing), interface_position(j, grid_spacing)}) {
            const double a = speed(x);
            if (!std::isfinite(a))
                return std::nullopt;
            largest = std::max(largest, std::fabs(a));
        }
    return largest;
}

std::vector<double> local_courant_numbers(const user_expression& speed, transport_form form, int points, int ghosts,
                                          double grid_spacing, double time_step, bool wraps)
{
    std::vector<double> courant(static_cast<std::size_t>(points + 2 * ghosts));
    for (int j = -ghosts; j < points + ghosts; ++j) {
        const int at = wraps ? (j % points + points) % points : j;
        const double x = form == transport_form::advective ? point_position(at, grid_spacing)
                                                           : interface_position(at, grid_spacing);
        const double travelled = speed(x) * time_step;
        courant[static_cast<std::size_t>(j + ghosts)] = travelled / grid_spacing;
    }
    return courant;
}

} // namespace lab

namespace lab {

travel_times::travel_times(const user_expression& speed, piece_integrals pieces, std::vector<double> prefix,
                           double error_bound, double largest)
    : speed_(speed), pieces_(std::move(pieces)), prefix_(std::move(prefix)), error_bound_(error_bound),
      largest_(largest)
{
}

std::optional<travel_times> travel_times::of(const user_expression& speed)
{
    const sampled_function slowness = [&speed](double x) { return 1.0 / speed(x); };
    piece_integrals pieces = integrate_pieces(slowness, {});
    if (!pieces.converged)
        return std::nullopt;
    double largest = 0.0;
    for (const double edge : pieces.edges) {
        const double a = speed(edge);
        if (!(a > 0.0) || !std::isfinite(a))
            return std::nullopt;
        largest = std::max(largest, a);
    }
    // The running sum from the left, each addition rounded on its own: its
    // rounding adds at most an ulp of the sum per piece to the bound.
    std::vector<double> prefix{0.0};
    double error = 0.0;
    for (std::size_t k = 0; k < pieces.values.size(); ++k) {
        prefix.push_back(prefix.back() + pieces.values[k]);
        error += pieces.errors[k] + 0x1p-52 * prefix.back();
    }
    return travel_times(speed, std::move(pieces), std::move(prefix), error, largest);
}

double travel_times::from_edge(int k, double x) const
{
    const double edge = pieces_.edges[static_cast<std::size_t>(k)];
    if (!(x > edge))
        return prefix_[static_cast<std::size_t>(k)];
    const sampled_function slowness = [this](double at) { return 1.0 / speed_(at); };
    const std::optional<integral_estimate> rest = integrate_interval(slowness, edge, x, pieces_.absolute_tolerance);
    // A smooth a that its own pieces resolve resolves a part of one; where
    // not, no travel time rather than a wrong one.
    return rest ? prefix_[static_cast<std::size_t>(k)] + rest->value : std::numeric_limits<double>::quiet_NaN();
}

namespace {

int piece_of(const std::vector<double>& edges, double x)
{
    const auto after = std::upper_bound(edges.begin(), edges.end(), x);
    const auto k = static_cast<int>(after - edges.begin()) - 1;
    return std::clamp(k, 0, static_cast<int>(edges.size()) - 2);
}

} // namespace

double travel_times::at(double x) const { return from_edge(piece_of(pieces_.edges, x), x); }

double travel_times::periodic_foot(double x, double t) const
{
    const double period = this->period();
    double target = at(x) - t;
    target -= std::floor(target / period) * period;
    const int k = piece_of(prefix_, target);
    const double low = pieces_.edges[static_cast<std::size_t>(k)];
    const double high = pieces_.edges[static_cast<std::size_t>(k) + 1];
    // The linear guess within the piece, then Newton's steps on tau(X) - target.
    const double share = (target - prefix_[static_cast<std::size_t>(k)])
                         / (prefix_[static_cast<std::size_t>(k) + 1] - prefix_[static_cast<std::size_t>(k)]);
    double foot = low + share * (high - low);
    for (int step = 0; step < 40; ++step) {
        const double residual = from_edge(k, foot) - target;
        const double next = std::clamp(foot - residual * speed_(foot), low, high);
        const bool settled = std::fabs(next - foot) <= foot_step_;
        foot = next;
        if (settled)
            break;
    }
    return foot >= 1.0 ? foot - 1.0 : foot;
}

} // namespace lab
