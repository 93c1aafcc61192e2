#pragma once

// First-order upwind (donor cell): the one-sided difference on the side the
// flow comes from. Stable for 0 <= c <= 1, smearing; exact at c = 1.

#include <complex>

namespace schemes::upwind {

// u[j][n+1] = u[j][n] - (u[j][n] - u[j-1][n]) * c, rounded step by step. With
// values 0 and 1 and c = 1 each step is exact and no -0 can arise.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double difference = u.at(j, n) - u.at(j - 1, n);
    const double scaled = difference * c;
    return u.at(j, n) - scaled;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}:
// `shift` = e^{-i theta} is the mode at j - 1 over the mode at j. The same
// operations in the same order give G = 1 - c (1 - e^{-i theta}).
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> difference = 1.0 - shift;
    const std::complex<double> scaled = difference * c;
    return 1.0 - scaled;
}

} // namespace schemes::upwind
