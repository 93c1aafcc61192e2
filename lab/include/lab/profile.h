#pragma once

// The starting profiles u0(x) of the lab's experiments and the exact solution
// of u_t + a u_x = 0 they give: the profile moved by a t. On the periodic
// domain the profile wraps into [0, 1); on the inflow domain it is 0 outside
// [0, 1]. Every transcendental value is correctly rounded, so that a profile
// has the same bits on every build.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

enum class boundary_kind {
    periodic, // points x_j = j dx, j = 0..J-1, u wraps around
    inflow,   // points j = 0..J, u = 0 enters at x = 0, outflow copy at x = 1
};

// A point within this fraction of dx of a jump counts as on the jump's inner
// side, so that a scheme that moves a jump exactly shows no error there.
inline constexpr double jump_tolerance = 1e-9;

class initial_profile {
public:
    // One of built_in_profile_names(), or an expression in x.
    static std::optional<initial_profile> from_text(std::string_view text, std::string& why_not);

    initial_profile(const initial_profile&);
    initial_profile& operator=(const initial_profile&);
    initial_profile(initial_profile&&) noexcept;
    initial_profile& operator=(initial_profile&&) noexcept;
    ~initial_profile();

    // The name as given: a built-in name, or the expression's text.
    const std::string& name() const;
    bool is_built_in() const;

    // u0(x) for x in [0, 1]; safe to call from several threads at once.
    double value(double x) const;

    // u0(x), where an x within tolerance outside a jump takes the value on
    // the jump's inner side: a pulse's closed interval reaches tolerance
    // further each way.
    double value(double x, double tolerance) const;

    // The jumps of u0 in [0, 1], in increasing order; empty for a smooth or
    // user-given profile. The edges of the inflow domain are not among them.
    std::span<const double> jumps() const;

    struct implementation;

private:
    explicit initial_profile(std::unique_ptr<implementation> parts);
    std::unique_ptr<implementation> parts_;
};

std::span<const std::string_view> built_in_profile_names();

// u(x, t) where shift = a t >= 0: u0 at x - shift, wrapped into [0, 1) on the
// periodic domain and 0 outside [0, 1] on the inflow one. A point within
// tolerance (jump_tolerance dx) of a jump of u0 takes the value inside the
// jump's closed interval. The edges count as jumps too: on the periodic
// domain a point within tolerance below 1 is at 0, where the grid starts; on
// the inflow one a point within tolerance outside [0, 1] takes the value at
// the nearer edge.
double exact_solution(const initial_profile& profile, boundary_kind boundary, double x, double shift,
                      double tolerance);

// The integral of the exact solution over the domain [0, 1] at the given
// shift >= 0: constant on the periodic domain, what is still inside on the
// inflow one. Closed forms where the profile has one, a fixed quadrature
// otherwise.
double exact_integral(const initial_profile& profile, boundary_kind boundary, double shift);

} // namespace lab
