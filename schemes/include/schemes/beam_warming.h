#pragma once

// Beam-Warming: Lax-Wendroff's second-order Taylor step with one-sided
// differences on the upwind side. Stable for 0 <= c <= 2; for c < 1 its phase
// error leads the short waves, so ripples run ahead of a jump. At c = 1 it
// hands u_{j-1} on unchanged.

#include "schemes/complex_arithmetic.h"

#include <complex>

namespace schemes::beam_warming {

// u_j^{n+1} = u_j - (c/2)(3 u_j - 4 u_{j-1} + u_{j-2})
//                 + (c^2/2)(u_j - 2 u_{j-1} + u_{j-2}),
// rounded in this order:
//   d1 = (3 * u[j] - 4 * u[j-1]) + u[j-2]; d2 = (u[j] - 2 * u[j-1]) + u[j-2];
//   half_c = 0.5 * c; half_c2 = half_c * c;
//   return (u[j] - half_c * d1) + half_c2 * d2.
// Each 1/2 is a multiplication by 0.5; 3 u_j is 3 * u[j], rounded.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double d1 = (3.0 * u.at(j, n) - 4.0 * u.at(j - 1, n)) + u.at(j - 2, n);
    const double d2 = (u.at(j, n) - 2.0 * u.at(j - 1, n)) + u.at(j - 2, n);
    const double half_c = 0.5 * c;
    const double half_c2 = half_c * c;
    const double advected = u.at(j, n) - half_c * d1;
    return advected + half_c2 * d2;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}, by the
// same operations in the same order, with `shift` = e^{-i theta} the mode at
// j - 1 over the mode at j and its square the mode at j - 2:
// G = 1 - (c/2)(3 - 4 e^{-i theta} + e^{-2i theta}) + (c^2/2)(1 - 2 e^{-i theta} + e^{-2i theta}).
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> two_left = complex_product(shift, shift);
    const std::complex<double> d1 = (3.0 - 4.0 * shift) + two_left;
    const std::complex<double> d2 = (1.0 - 2.0 * shift) + two_left;
    const double half_c = 0.5 * c;
    const double half_c2 = half_c * c;
    const std::complex<double> advected = 1.0 - half_c * d1;
    return advected + half_c2 * d2;
}

} // namespace schemes::beam_warming
