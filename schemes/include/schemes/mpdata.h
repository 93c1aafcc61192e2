#pragma once

// MPDATA, Smolarkiewicz's multidimensional positive-definite advection
// transport algorithm, in one dimension: an upwind pass, then further upwind
// passes that advect the result with an antidiffusive Courant number, which
// takes back the first pass's numerical diffusion. Each pass is the donor-cell
// scheme, whose fluxes telescope, so the mass is kept; and with |Courant| <= 1
// at every interface a donor-cell pass keeps a non-negative profile
// non-negative, so the scheme does too for 0 <= c <= 1. Second order where
// the profile keeps away from 0. It is nonlinear: the antidiffusive Courant
// numbers depend on u.
//
// The antidiffusive Courant number is written in the variable-sign form, with
// |u|: on a non-negative profile it is the original, and on a sign-changing
// one it does not divide by a sum near 0. Near a zero of u the correction
// fails, and there the scheme is first order.

#include "schemes/level_window.h"

#include <cmath>

namespace schemes::mpdata {

// Keeps the antidiffusive Courant number's divisor from 0 where u vanishes on
// both sides of an interface.
inline constexpr double epsilon = 1e-15;

// The antidiffusive Courant number at an interface from the previous pass's
// Courant number C there and the previous pass's values either side,
//   (|C| - C^2)(|u_{j+1}| - |u_j|) / (|u_{j+1}| + |u_j| + epsilon),
// rounded in this order:
//   weight = |C| - C * C; rise = |right| - |left|;
//   sum = (|right| + |left|) + epsilon; return (weight * rise) / sum.
inline double antidiffusive_courant(double courant, double left, double right)
{
    const double weight = std::fabs(courant) - courant * courant;
    const double rise = std::fabs(right) - std::fabs(left);
    const double sum = (std::fabs(right) + std::fabs(left)) + epsilon;
    return (weight * rise) / sum;
}

// The donor-cell flux through an interface with Courant number C of either
// sign: C u_j where C > 0 takes from the left, C u_{j+1} otherwise (which is
// 0 times u_{j+1} at C = 0).
inline double donor_flux(double courant, double left, double right)
{
    const double upwind_value = courant > 0.0 ? left : right;
    return courant * upwind_value;
}

// Pass s + 1 of the step (stage s): the interfaces' Courant numbers are c (or
// the local c_{j+1/2} where the speed varies) on the first pass, and each later pass takes antidiffusive_courant of the
// pass before's number at that interface and of its values either side.
// Then u_j - (F_{j+1/2} - F_{j-1/2}) with the donor-cell fluxes of the
// previous pass's values, the two fluxes subtracted first. Each interface's
// number is computed once, in place; each flux is computed twice, once for
// each point beside it, from the same operands, so both are the same bits and
// the sum telescopes to rounding.
[[gnu::always_inline]] inline void pass(const stage_window& u, double* next, int first, int last,
                                        const sweep_parameters& p)
{
    const double* const v = u.latest;
    double* const courant = u.interfaces;
    for (int i = first - 1; i <= last; ++i)
        courant[i] = u.stage == 0 ? p.courant_at_interface(i) : antidiffusive_courant(courant[i], v[i], v[i + 1]);
    for (int j = first; j <= last; ++j) {
        const double outflow = donor_flux(courant[j], v[j], v[j + 1]);
        const double inflow = donor_flux(courant[j - 1], v[j - 1], v[j]);
        next[j] = v[j] - (outflow - inflow);
    }
}

} // namespace schemes::mpdata
