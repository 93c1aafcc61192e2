#pragma once

// FTCS: forward in time, centred in space. Nothing damps the ripples it makes
// at a jump, so they overshoot and keep growing: unstable at every c > 0.

#include <complex>

namespace schemes::ftcs {

// Applied after the product with c, which stays the plain a dt / dx.
inline constexpr double update_divisor = 2.0;

// u[j][n+1] = u[j][n] - ((u[j+1][n] - u[j-1][n]) * c) / 2, rounded step by step.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double difference = u.at(j + 1, n) - u.at(j - 1, n);
    const double scaled = difference * c;
    const double halved = scaled / update_divisor;
    return u.at(j, n) - halved;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}:
// `shift` = e^{-i theta} is the mode at j - 1 over the mode at j. The same
// operations in the same order give G = 1 - i c sin theta.
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> difference = std::conj(shift) - shift;
    const std::complex<double> scaled = difference * c;
    const std::complex<double> halved = scaled / update_divisor;
    return 1.0 - halved;
}

} // namespace schemes::ftcs
