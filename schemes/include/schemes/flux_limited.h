#pragma once

// The flux-limited high-resolution schemes: upwind plus Lax-Wendroff's
// anti-diffusive correction, scaled at each interface by a limiter phi of the
// ratio theta of the upwind slope to the local one. Where the data are smooth
// theta is near 1 and phi(1) = 1, so the scheme is Lax-Wendroff; near a jump
// or an extremum phi cuts the correction back towards upwind. Each limiter
// below lies in the region that makes the scheme total-variation diminishing
// for 0 <= c <= 1, so no new extremum arises. At c = 1 the correction's weight
// is 0 and the scheme hands u_{j-1} on unchanged.
//
// The schemes differ only in their limiter: one point update serves all four.

#include "schemes/level_window.h"

#include <cmath>

namespace schemes {

namespace limiters {

// std::min and std::max on values: b < a ? b : a and a < b ? b : a. Written
// out, so that the choice is a select of two values, which the sweep can make
// for two points at once, rather than of two references.
inline double smaller(double a, double b)
{
    return b < a ? b : a;
}

inline double larger(double a, double b)
{
    return a < b ? b : a;
}

// phi(theta) = max(0, min(1, theta)): the smallest second-order limiter, the
// most diffusive of the four.
inline double minmod(double theta)
{
    return larger(0.0, smaller(1.0, theta));
}

// phi(theta) = max(0, min(1, 2 theta), min(2, theta)): the largest, which
// steepens every slope it can and squares off smooth peaks.
inline double superbee(double theta)
{
    const double doubled = 2.0 * theta;
    return larger(larger(0.0, smaller(1.0, doubled)), smaller(2.0, theta));
}

// The monotonised central limiter, phi(theta) = max(0, min((1 + theta)/2, 2, 2 theta)),
// with the half as (1 + theta) * 0.5: the central slope wherever it keeps the
// scheme monotone.
inline double mc(double theta)
{
    const double central = (1.0 + theta) * 0.5;
    const double doubled = 2.0 * theta;
    return larger(0.0, smaller(smaller(central, 2.0), doubled));
}

// Past this, 1 + |theta| rounds to |theta| and theta + |theta| to 2 |theta|
// (or to infinity, past 2^1023), so phi is 2 or 0 exactly.
inline constexpr double van_leer_bound = 0x1p1000;

// phi(theta) = (theta + |theta|)/(1 + |theta|), a smooth limiter; it is +0
// for theta <= 0, where theta + |theta| is +0. The quotient is phi wherever
// it is at most 2, and past +-2^1000 phi is the 2 or the 0 it is there: an
// upwind slope over a subnormal local one can reach infinity, where the
// quotient is infinity over infinity, or pass 2^1023, where theta + |theta|
// overflows. A NaN theta is handed back as it is: theta + |theta| adds two
// NaNs of opposite signs, and which of them the sum keeps depends on the
// order the compiler puts the operands in.
// The quotient is taken first and the choice made after, with the quotient
// in the choice's condition: the compiler would move arithmetic used on one
// side only into that side, a branch, and the sweep's loop could then not
// take several interfaces at once.
inline double van_leer(double theta)
{
    const double magnitude = std::fabs(theta);
    const double quotient = (theta + magnitude) / (1.0 + magnitude);
    const double beyond = van_leer_bound < theta ? 2.0 : (theta < -van_leer_bound ? 0.0 : theta);
    return quotient <= 2.0 ? quotient : beyond;
}

} // namespace limiters

namespace flux_limited {

// The ratio of the upwind slope to the local one at an interface, which is
// to be 0 where the local slope is 0. The correction multiplies phi(theta) by
// that very slope, and phi is finite and never below +0, so the product is
// the local slope's own signed zero whatever theta is: the quotient over 1
// there gives the bits of theta = 0 without a branch, and with no division
// under a condition the sweep can take two points at a time.
inline double slope_ratio(double upwind_slope, double local_slope)
{
    // Adding the comparison, not choosing by it: a choice between the slope
    // and 1 the compiler turns back into a division under a condition.
    const double divisor = local_slope + static_cast<double>(local_slope == 0.0);
    return upwind_slope / divisor;
}

// u_j^{n+1} = u_j - c (u_j - u_{j-1})
//           - (c/2)(1 - c) [phi(theta_{j+1/2})(u_{j+1} - u_j) - phi(theta_{j-1/2})(u_j - u_{j-1})],
// theta_{j-1/2} = (u_{j-1} - u_{j-2}) / (u_j - u_{j-1}),
// theta_{j+1/2} = (u_j - u_{j-1}) / (u_{j+1} - u_j), each 0 where its divisor is 0,
// rounded in this order:
//   back = u[j] - u[j-1]; ahead = u[j+1] - u[j]; behind = u[j-1] - u[j-2];
//   theta_left = behind / back; theta_right = back / ahead;
//   correction = phi(theta_right) * ahead - phi(theta_left) * back;
//   weight = (0.5 * c) * (1 - c);
//   return (u[j] - c * back) - weight * correction.
// The 1/2 is a multiplication by 0.5.
template <double (*limiter)(double), class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double back = u.at(j, n) - u.at(j - 1, n);
    const double ahead = u.at(j + 1, n) - u.at(j, n);
    const double behind = u.at(j - 1, n) - u.at(j - 2, n);
    const double theta_left = slope_ratio(behind, back);
    const double theta_right = slope_ratio(back, ahead);
    const double correction = limiter(theta_right) * ahead - limiter(theta_left) * back;
    const double weight = (0.5 * c) * (1.0 - c);
    const double upwind = u.at(j, n) - c * back;
    return upwind - weight * correction;
}

// The step the lab marches: the point update above over first..last, with
// its bits. Point by point, each interface's theta and phi(theta) times its
// slope are computed twice, once for each point beside it, and the divisions
// dominate. Here a block of points first takes, for each interface beside a
// point of the block, the local slope, phi(theta) and their product; then
// each point's new value is made from the two interfaces beside it. Every
// value is the one the point update computes, from the same operands by the
// same operations in the same order: the slope u[i+1] - u[i] is the update's
// ahead at i and its back at i + 1, theta is slope_ratio of u[i] - u[i-1]
// over it, phi times the slope is the update's product, and limited[k+1] -
// limited[k] its correction. So the bits are equal for every value, signed
// zero, infinity and the NaN the arithmetic makes; only where the data
// already hold NaNs of different signs or payloads may the NaN differ, as a
// sum or product of two NaNs keeps whichever the compiler puts first. The
// loops are plain loops over small arrays on the stack, which the compiler
// runs several interfaces or points at a time. Where a local Courant number
// is given per point, each point's update takes its own c_j, point by point.
inline constexpr int stack_block_points = 256;

template <double (*limiter)(double)>
[[gnu::always_inline]] inline void blocked_sweep(const level_window& u, double* next, int first, int last,
                                                 const sweep_parameters& p)
{
    if (p.point_courant) {
        for (int j = first; j <= last; ++j)
            next[j] = point_update<limiter>(u, j, u.n, p.point_courant[j]);
        return;
    }
    const double c = p.c;
    const double* const v = u.current;
    const double weight = (0.5 * c) * (1.0 - c);
    double slope[stack_block_points + 1];
    double phi[stack_block_points + 1];
    double limited[stack_block_points + 1];
    for (int start = first; start <= last; start += stack_block_points) {
        const int points = last - start + 1 < stack_block_points ? last - start + 1 : stack_block_points;
        // Interface k of the block lies between points start + k - 1 and start + k.
        const double* const left = v + (start - 1);
        // phi is kept apart from its product with the slope: in one loop the
        // compiler splits the product into branches by which value phi took,
        // and a loop with branches is not run several interfaces at a time.
        for (int k = 0; k <= points; ++k) {
            slope[k] = left[k + 1] - left[k];
            phi[k] = limiter(slope_ratio(left[k] - left[k - 1], slope[k]));
        }
        for (int k = 0; k <= points; ++k)
            limited[k] = phi[k] * slope[k];
        const double* const here = v + start;
        double* const out = next + start;
        for (int k = 0; k < points; ++k) {
            const double correction = limited[k + 1] - limited[k];
            const double upwind = here[k] - c * slope[k];
            out[k] = upwind - weight * correction;
        }
    }
}

// The blocked sweep for the widest instruction set in use.
template <double (*limiter)(double)>
void sweep(const level_window& u, double* next, int first, int last, const sweep_parameters& p)
{
    widest_sweep<blocked_sweep<limiter>>(u, next, first, last, p);
}

} // namespace flux_limited

} // namespace schemes
