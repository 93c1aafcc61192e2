#pragma once

// Leapfrog: centred in time and space, three levels. No growth and no damping
// for c <= 1, but dispersion: short waves lag and trail ripples behind a jump.

#include <array>
#include <complex>

namespace schemes::leapfrog {

// u[j][n+1] = u[j][n-1] - (u[j+1][n] - u[j-1][n]) * c, rounded step by step.
// The two-level step spans 2 dt and the centred difference 2 dx, so the factor
// is c itself. The product must not fuse with the subtraction.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double difference = u.at(j + 1, n) - u.at(j - 1, n);
    const double scaled = difference * c;
    return u.at(j, n - 1) - scaled;
}

// For the Fourier mode u_j^n = G^n e^{ij theta}, with `shift` = e^{-i theta}
// the mode at j - 1 over the mode at j, the update is G^2 = 1 - c (2i sin theta) G:
// the quadratic G^2 + p G + q = 0 returned as {p, q}, p = 2i c sin theta and q = -1.
inline std::array<std::complex<double>, 2> amplification_quadratic(double c, std::complex<double> shift)
{
    const std::complex<double> difference = std::conj(shift) - shift;
    const std::complex<double> scaled = difference * c;
    return {scaled, -1.0};
}

} // namespace schemes::leapfrog
