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

#include <cmath>

namespace lab {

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
// for theta <= 0, where theta + |theta| is +0. Theta is first held within
// +-2^1000, which leaves every value of phi as it was: an upwind slope over a
// subnormal local one can reach infinity, and infinity over infinity must not
// end the run.
inline double van_leer(double theta)
{
    const double held = smaller(larger(theta, -van_leer_bound), van_leer_bound);
    const double magnitude = std::fabs(held);
    return (held + magnitude) / (1.0 + magnitude);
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

} // namespace flux_limited

} // namespace lab
