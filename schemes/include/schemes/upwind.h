#pragma once

// First-order upwind (donor cell): the one-sided difference on the side the
// flow comes from. Stable for 0 <= c <= 1, smearing; exact at c = 1.

#include "schemes/level_window.h"

namespace schemes::upwind {

// u[j][n+1] = u[j][n] - (u[j][n] - u[j-1][n]) * c, rounded step by step. With
// values 0 and 1 and c = 1 each step is exact and no -0 can arise. On the
// Fourier mode e^{ij theta} it is G = 1 - c (1 - e^{-i theta}).
template <class levels>
auto point_update(const levels& u, int j, int n, double c)
{
    const auto difference = u.at(j, n) - u.at(j - 1, n);
    const auto scaled = difference * c;
    return u.at(j, n) - scaled;
}

} // namespace schemes::upwind

// Where the speed varies, upwind takes the side the flow comes from at each
// point or interface, by the sign of its own Courant number.
namespace schemes::upwind {

// Advective form, u_t + a(x) u_x = 0, with c_j = a(x_j) dt / dx:
// c_j >= 0: u_j - (u_j - u_{j-1}) * c_j; c_j < 0: u_j - (u_{j+1} - u_j) * c_j,
// each the difference, then the product, then the subtraction, rounded step
// by step (for c_j >= 0 the order of the constant-c update). A new value is a
// convex mix of two old ones where |c_j| <= 1, so the range is kept.
[[gnu::always_inline]] inline void sweep_advective(const level_window& u, double* __restrict next, int first,
                                                   int last, const sweep_parameters& p)
{
    const double* const courant = p.point_courant;
    for (int j = first; j <= last; ++j) {
        const double c = courant[j];
        const double difference = c >= 0.0 ? u.current[j] - u.current[j - 1] : u.current[j + 1] - u.current[j];
        const double scaled = difference * c;
        next[j] = u.current[j] - scaled;
    }
}

// Conservative form, u_t + (a(x) u)_x = 0, in fluxes through the interfaces
// with c_{j+1/2} = a(x_{j+1/2}) dt / dx at element j: F_{j+1/2} =
// c+ u_j + c- u_{j+1}, c+ = max(c, 0), c- = min(c, 0), the two products then
// their sum; u_j - (F_{j+1/2} - F_{j-1/2}), the difference then the
// subtraction. Both sides of an interface take the same F, so the sum of the
// values changes by the rounding of each update alone.
[[gnu::always_inline]] inline double interface_flux(const level_window& u, int j, double c)
{
    const double outgoing = (c > 0.0 ? c : 0.0) * u.current[j];
    const double incoming = (c < 0.0 ? c : 0.0) * u.current[j + 1];
    return outgoing + incoming;
}

[[gnu::always_inline]] inline void sweep_conservative(const level_window& u, double* __restrict next, int first,
                                                      int last, const sweep_parameters& p)
{
    const double* const courant = p.interface_courant;
    for (int j = first; j <= last; ++j) {
        const double net = interface_flux(u, j, courant[j]) - interface_flux(u, j - 1, courant[j - 1]);
        next[j] = u.current[j] - net;
    }
}

// The sweep for a speed that varies: the conservative form where the march
// hands interface Courant numbers, the advective form where it hands point
// ones; with neither, the constant-c update's own loop, to the bit.
[[gnu::always_inline]] inline void sweep_varying(const level_window& u, double* __restrict next, int first, int last,
                                                 const sweep_parameters& p)
{
    if (p.interface_courant)
        return sweep_conservative(u, next, first, last, p);
    if (p.point_courant)
        return sweep_advective(u, next, first, last, p);
    sweep_points<point_update<level_window>>(u, next, first, last, p);
}

} // namespace schemes::upwind
