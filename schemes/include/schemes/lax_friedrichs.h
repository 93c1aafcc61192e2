#pragma once

// Lax-Friedrichs: FTCS with u_j replaced by the mean of its neighbours. The
// mean adds a diffusion of dx^2 / (2 dt), more than upwind's at every c < 1,
// so a jump smears faster than under upwind; it is stable for c <= 1.

#include <complex>

namespace schemes::lax_friedrichs {

// u_j^{n+1} = 0.5 (u_{j+1} + u_{j-1}) - (0.5 c)(u_{j+1} - u_{j-1}), rounded in
// this order:
//   sum = u[j+1] + u[j-1]; difference = u[j+1] - u[j-1];
//   mean = 0.5 * sum; half_c = 0.5 * c; flux = half_c * difference;
//   return mean - flux.
// Each 1/2 is a multiplication by 0.5, which is exact.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double sum = u.at(j + 1, n) + u.at(j - 1, n);
    const double difference = u.at(j + 1, n) - u.at(j - 1, n);
    const double mean = 0.5 * sum;
    const double half_c = 0.5 * c;
    const double flux = half_c * difference;
    return mean - flux;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}, by the
// same operations in the same order, with `shift` = e^{-i theta} the mode at
// j - 1 over the mode at j: G = cos theta - i c sin theta.
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> right = std::conj(shift);
    const std::complex<double> sum = right + shift;
    const std::complex<double> difference = right - shift;
    const std::complex<double> mean = 0.5 * sum;
    const double half_c = 0.5 * c;
    const std::complex<double> flux = half_c * difference;
    return mean - flux;
}

} // namespace schemes::lax_friedrichs
