#include "lab/boundary.h"

#include "lab/inflow.h"
#include "lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lab {

namespace {

// ---- periodic: points x_j = j dx, j = 0..J-1, u wraps around --------------

void no_edges(double*, int, const entering_values&) {}

// The ghosts repeat the points at the other end, so that every point, the
// first and last included, is swept with one update.
void wrap_ghosts(double* level, int points, int ghosts, const entering_values&)
{
    for (int g = 1; g <= ghosts; ++g) {
        level[-g] = level[points - g];
        level[points - 1 + g] = level[g - 1];
    }
}

// Whole periods come off the shift exactly, so that a shift of k periods gives
// the profile's own bits back; what is left moves x by less than a period, and
// wrapping costs one rounding. The grid starts at 0: what rounds up to 1, or
// lies within tolerance below it, is the point at 0. The built-in pulses lie
// inside (0, 1), so no pulse needs the tolerance across the wrap.
std::optional<double> wrapped_foot(double x, double shift, double tolerance)
{
    const double fraction = shift - std::floor(shift);
    double s = x - fraction;
    s = s - std::floor(s);
    if (s >= 1.0 - tolerance)
        s = 0.0;
    return s;
}

// The feet of many points, two at a time with the operations wrapped_foot
// makes (floor(s) is the integer nearest s less one where that lies above,
// exact for |s| < 2^52, and s itself beyond), and one at a time for an odd
// last one.
using two = lanes::vector_of<2>::real;
using lanes::select;

two wrapped_pair(two x, double fraction, double tolerance)
{
    const two s = x - fraction;
    two wrapped;
    if (lanes::all_set(lanes::magnitude(s) < 1.0)) {
        // The grid's case, -1 < s < 1: floor(s) is -1 or 0, and s + 1 or
        // s + 0 is s - floor(s) to the bit (a zero s too, which + 0 makes +0
        // as s - floor(s) does).
        wrapped = s + select(s < 0.0, lanes::splat<two>(1.0), two{});
    } else {
        const two shifter = lanes::with_sign_of(lanes::splat<two>(0x1p52), s);
        const two nearest = (s + shifter) - shifter;
        const two floor = select(nearest > s, nearest - 1.0, nearest);
        const two whole = select(lanes::magnitude(s) < 0x1p52, floor, s);
        // wrapped_foot's s - floor(s) is never -0; here a zero s can leave
        // one, which adding +0 makes +0, changing no other value.
        wrapped = (s - whole) + 0.0;
    }
    return select(wrapped >= 1.0 - tolerance, two{}, wrapped);
}

template <class pair_foot, class one_foot>
void feet_in_pairs(std::span<double> x, pair_foot pair, one_foot one)
{
    std::size_t i = 0;
    for (; i + 2 <= x.size(); i += 2) {
        two at;
        __builtin_memcpy(&at, &x[i], sizeof at);
        const two feet = pair(at);
        __builtin_memcpy(&x[i], &feet, sizeof feet);
    }
    if (i < x.size())
        x[i] = one(x[i]);
}

void wrapped_feet(std::span<double> x, double shift, double tolerance)
{
    const double fraction = shift - std::floor(shift);
    feet_in_pairs(
        x, [&](two at) { return wrapped_pair(at, fraction, tolerance); },
        [&](double at) { return *wrapped_foot(at, shift, tolerance); });
}

std::optional<int> wrapped_point(long long source, int points)
{
    const long long wrapped = ((source % points) + points) % points;
    return static_cast<int>(wrapped);
}

// Whatever leaves at x = 1 comes back at x = 0: the whole profile stays.
profile_span whole_period(double) { return {.low = 0.0, .high = 1.0}; }

// Nothing comes in from outside.
profile_span none_entered(double) { return {.low = 0.0, .high = 0.0}; }

// ---- inflow: points j = 0..J, g(t) (or 0) enters at x = 0, outflow copy at x = 1

// Point 0 holds the inflow value and point J copies its neighbour.
void inflow_and_outflow_edges(double* level, int points, const entering_values& entering)
{
    const int last = points - 1;
    level[0] = entering.at(0);
    level[last] = level[last - 1];
}

// What enters is what a stencil sees past x = 0; past x = 1 the outflow value
// goes on, so that a stencil reaching out sees no jump there.
void inflow_ghosts(double* level, int points, int ghosts, const entering_values& entering)
{
    for (int g = 1; g <= ghosts; ++g) {
        level[-g] = entering.at(g);
        level[points - 1 + g] = level[points - 1];
    }
}

// A point within tolerance outside [0, 1] takes the value at the nearer edge.
std::optional<double> entering_foot(double x, double shift, double tolerance)
{
    double s = x - shift;
    if (s < 0.0) {
        if (s < -tolerance)
            return std::nullopt;
        s = 0.0;
    } else if (s > 1.0) {
        if (s > 1.0 + tolerance)
            return std::nullopt;
        s = 1.0;
    }
    return s;
}

constexpr double no_foot = std::numeric_limits<double>::quiet_NaN();

two entering_pair(two x, double shift, double tolerance)
{
    const two none = lanes::splat<two>(no_foot);
    const two s = x - shift;
    const two before = select(s < -tolerance, none, two{});
    const two after = select(s > 1.0 + tolerance, none, lanes::splat<two>(1.0));
    return select(s < 0.0, before, select(s > 1.0, after, s));
}

void entering_feet(std::span<double> x, double shift, double tolerance)
{
    feet_in_pairs(
        x, [&](two at) { return entering_pair(at, shift, tolerance); },
        [&](double at) { return entering_foot(at, shift, tolerance).value_or(no_foot); });
}

std::optional<int> entered_point(long long source, int)
{
    return source >= 0 ? std::optional<int>(static_cast<int>(source)) : std::nullopt;
}

// What has left through x = 1 is u0 beyond 1 - shift.
profile_span still_inside(double shift)
{
    if (shift >= 1.0)
        return {.low = 0.0, .high = 0.0};
    return {.low = 0.0, .high = 1.0 - std::max(shift, 0.0)};
}

// What came in through x = 0 fills [0, a t], as far as x = 1.
profile_span came_in(double shift)
{
    return {.low = 0.0, .high = std::clamp(shift, 0.0, 1.0)};
}

constexpr std::array rules{
    boundary_rule{.name = "periodic",
                .caption = "periodic",
                .points_past_intervals = 0,
                .unswept_left = 0,
                .unswept_right = 0,
                .fill_edges = no_edges,
                .fill_ghosts = wrap_ghosts,
                .wraps = true,
                .foot = wrapped_foot,
                .feet = wrapped_feet,
                .moved_from = wrapped_point,
                .integrated = whole_period,
                .takes_inflow = false,
                .entered = none_entered},
    boundary_rule{.name = "inflow",
                .caption = "inflow",
                .points_past_intervals = 1,
                .unswept_left = 1,
                .unswept_right = 1,
                .fill_edges = inflow_and_outflow_edges,
                .fill_ghosts = inflow_ghosts,
                .wraps = false,
                .foot = entering_foot,
                .feet = entering_feet,
                .moved_from = entered_point,
                .integrated = still_inside,
                .takes_inflow = true,
                .entered = came_in},
};

} // namespace

std::span<const boundary_rule> boundary_rules()
{
    return rules;
}

const boundary_rule* find_boundary(std::string_view name)
{
    const auto found =
        std::find_if(rules.begin(), rules.end(), [name](const boundary_rule& rule) { return rule.name == name; });
    return found == rules.end() ? nullptr : &*found;
}

or_fault<const boundary_rule*> choose_boundary(std::string_view name)
{
    if (const boundary_rule* rule = find_boundary(name))
        return rule;
    return fault{.option = "--boundary",
                 .message = "unknown boundary '" + std::string(name) + "'; a boundary is " + boundary_name_list()};
}

const boundary_rule& default_boundary()
{
    return rules.front();
}

std::string boundary_name_list()
{
    std::string names;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (i > 0)
            names += i + 1 == rules.size() ? " or " : ", ";
        names += rules[i].name;
    }
    return names;
}

int domain_points(const boundary_rule& rule, int intervals)
{
    return intervals + rule.points_past_intervals;
}

int first_swept_point(const boundary_rule& rule)
{
    return rule.unswept_left;
}

int last_swept_point(const boundary_rule& rule, int points)
{
    return points - 1 - rule.unswept_right;
}

// J + points_past_intervals - unswept_left - unswept_right points are swept.
int fewest_intervals_sweeping(const boundary_rule& rule, int stencil_points)
{
    return stencil_points - rule.points_past_intervals + rule.unswept_left + rule.unswept_right;
}

void complete_level(const boundary_rule& rule, double* level, int points, int ghosts, const entering_values& entering)
{
    rule.fill_edges(level, points, entering);
    rule.fill_ghosts(level, points, ghosts, entering);
}

double entering_values::at(int spacings) const
{
    if (inflow == nullptr)
        return 0.0;
    return inflow->value(spacings == 0 ? time : time + static_cast<double>(spacings) * spacing_time);
}

} // namespace lab
