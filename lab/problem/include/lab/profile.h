#pragma once

// The starting profiles u0(x) of the lab's experiments and the exact solution
// of u_t + a u_x = 0 they give: the profile moved by a t, traced back along
// the characteristics by the boundary rule. Every transcendental value is
// correctly rounded, so that a profile has the same bits on every build.

#include "lab/boundary.h"
#include "lab/fault.h"
#include "lab/inflow.h"
#include "lab/quadrature.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// A point within this fraction of dx of a jump counts as on the jump's inner
// side, so that a scheme that moves a jump exactly shows no error there.
inline constexpr double jump_tolerance = 1e-9;

// jump_tolerance dx, but never less than a few ulps of the positions and the
// shift it is compared with: on a grid of 1e8 points 1e-9 dx is 1e-17, below
// half an ulp of 0.2, and 0.2 - 1e-17 rounds back to 0.2.
double jump_tolerance_for(double grid_spacing, double shift);

// The number m of grid spacings the shift is, where it is a whole number
// within jump_tolerance (and a few ulps of shift / dx); nothing otherwise.
std::optional<long long> whole_spacings(double shift, double grid_spacing);

class initial_profile {
public:
    // One of built_in_profile_names(), or an expression in x; or the fault,
    // for --profile, that says why the text is neither.
    static or_fault<initial_profile> from_text(std::string_view text);

    // u0 as the caller's function (a notebook's callable), named `name`, with
    // no known jumps, as an expression has none; its cost that of an
    // expression of arithmetic alone.
    static initial_profile from_function(std::string name, expression_function function);

    initial_profile(const initial_profile&);
    initial_profile& operator=(const initial_profile&);
    initial_profile(initial_profile&&) noexcept;
    initial_profile& operator=(initial_profile&&) noexcept;
    ~initial_profile();

    // The name as given: a built-in name, or the expression's text.
    const std::string& name() const;
    bool is_built_in() const;

    // The time of one value of u0 against an upwind point update's, to
    // weigh the exact solution at a level against the march.
    double evaluation_cost() const;

    // u0(x) for x in [0, 1]; safe to call from several threads at once.
    double value(double x) const;

    // u0(x), where an x within tolerance outside a jump takes the value on
    // the jump's inner side: a pulse's closed interval reaches tolerance
    // further each way.
    double value(double x, double tolerance) const;

    // value(x[i], tolerance) for each x[i], to the bit, into values (which may
    // be x): a built-in profile's functions over the whole array in vector
    // lanes, an expression's values one evaluation a point.
    void values(std::span<const double> x, double tolerance, std::span<double> values) const;

    // The jumps of u0 in [0, 1], in increasing order; empty for a smooth or
    // user-given profile. The edges of the inflow domain are not among them.
    std::span<const double> jumps() const;

    // The integral of u0 over [low, high] within [0, 1] by adaptive
    // quadrature, with its error estimate; nothing where the quadrature cannot
    // bring its error within tolerance. Each piece of the quadrature's
    // partition is integrated once and shared by the copies.
    std::optional<integral_estimate> quadrature_integral(double low, double high) const;

    struct implementation;

private:
    explicit initial_profile(std::unique_ptr<implementation> parts);
    std::unique_ptr<implementation> parts_;
};

std::span<const std::string_view> built_in_profile_names();

// "square, sine, gaussian-square, wave-packet", for messages and the help.
std::string profile_name_list();

// The option a profile's faults name.
inline constexpr std::string_view profile_option = "--profile";

// u at grid point j (x_j = j dx) of a domain of `points` points. Where the
// shift is a whole number m of grid spacings, the exact solution at x_j is
// the profile's value at grid point j - m, which the boundary rule finds
// (wrapped, or 0 coming in), with the bits of that point's starting value: a
// scheme that moves values by whole points then shows no error at any jump,
// known or not. Otherwise exact_solution at x_j, with jump_tolerance_for.
//
// Where an inflow g enters (a rule that takes one), a point the rule finds no
// foot for holds g at the time its characteristic came in through x = 0,
// (a t - x_j) / a; where the shift is m whole spacings, that is (m - j) dx / a,
// the time of the level m - j steps back when c = 1, so that upwind at c = 1,
// which hands g(t_k) at point 0 on by a point a step, has g's bits too.
double exact_at_grid_point(const initial_profile& profile, const boundary_rule& boundary, int j, int points,
                           double grid_spacing, double shift, const entering_inflow& inflow = {});

// exact_at_grid_point at every point j = 0..P-1 of a level, P = exact.size(),
// to the bit: what each point's value depends on, the tolerance and whether
// the shift is a whole number of spacings, is found once for the level, the
// rule's feet and the profile's values are taken over blocks of points in
// vector lanes, and a large level is shared among the cores. True where
// every value is finite.
bool fill_exact_level(const initial_profile& profile, const boundary_rule& boundary, double grid_spacing, double shift,
                      std::span<double> exact, const entering_inflow& inflow = {});

// u(x, t) where shift = a t >= 0: u0 at the foot of the characteristic
// through x, as the boundary rule finds it (x - shift wrapped into [0, 1) on
// the periodic domain), and where the rule finds none (outside [0, 1] on the
// inflow one) g((shift - x) / a), or 0 without an inflow. A point within
// tolerance (jump_tolerance dx) of a jump of u0 takes the value inside the
// jump's closed interval. The edges count as jumps too: the rule takes a
// foot within tolerance of an edge at the edge, so that where u0(0) and g(0)
// differ, the point within tolerance of the jump they make at x = a t takes
// u0(0).
double exact_solution(const initial_profile& profile, const boundary_rule& boundary, double x, double shift,
                      double tolerance, const entering_inflow& inflow = {});

// The integral of the exact solution over the domain [0, 1] at the given
// shift >= 0: the integral of u0 over the span the rule says is still inside
// (all of it on the periodic domain), plus, where g enters, the integral of
// g((shift - x) / a) over the part that came in, a times the integral of g
// over [(shift - e) / a, shift / a], e = min(shift, 1). Closed forms where the
// profile has one, adaptive quadrature otherwise, the sum to the digits its
// error estimate proves; NaN where the quadrature cannot bring its error
// within tolerance.
double exact_integral(const initial_profile& profile, const boundary_rule& boundary, double shift,
                      const entering_inflow& inflow = {});

} // namespace lab
