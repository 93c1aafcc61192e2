#pragma once

// MacCormack's predictor-corrector: a forward-difference predictor, then a
// backward-difference corrector averaged with the start. For the linear
// equation it is Lax-Wendroff, second order and stable for 0 <= c <= 1, with
// its ripples trailing a jump; only the rounding differs. At c = 1 it hands
// u_{j-1} on unchanged. The predictor of a point needs only its neighbours,
// so both stages are taken in one point update.

#include <complex>

namespace schemes::maccormack {

// u*_j = u_j - c (u_{j+1} - u_j), u*_{j-1} = u_{j-1} - c (u_j - u_{j-1}),
// u_j^{n+1} = (1/2)(u_j + u*_j - c (u*_j - u*_{j-1})),
// rounded in this order:
//   ahead = u[j+1] - u[j]; back = u[j] - u[j-1];
//   predicted = u[j] - c * ahead; predicted_left = u[j-1] - c * back;
//   corrected = (u[j] + predicted) - c * (predicted - predicted_left);
//   return 0.5 * corrected.
// The 1/2 is a multiplication by 0.5, which is exact.
template <class levels>
double point_update(const levels& u, int j, int n, double c)
{
    const double ahead = u.at(j + 1, n) - u.at(j, n);
    const double back = u.at(j, n) - u.at(j - 1, n);
    const double predicted = u.at(j, n) - c * ahead;
    const double predicted_left = u.at(j - 1, n) - c * back;
    const double corrected = (u.at(j, n) + predicted) - c * (predicted - predicted_left);
    return 0.5 * corrected;
}

// The update's growth factor for the Fourier mode u_j = e^{ij theta}, by the
// same operations in the same order, with `shift` = e^{-i theta} the mode at
// j - 1 over the mode at j. In exact arithmetic it is Lax-Wendroff's
// G = 1 - i c sin theta - c^2 (1 - cos theta).
inline std::complex<double> amplification(double c, std::complex<double> shift)
{
    const std::complex<double> ahead = std::conj(shift) - 1.0;
    const std::complex<double> back = 1.0 - shift;
    const std::complex<double> predicted = 1.0 - c * ahead;
    const std::complex<double> predicted_left = shift - c * back;
    const std::complex<double> corrected = (1.0 + predicted) - c * (predicted - predicted_left);
    return 0.5 * corrected;
}

} // namespace schemes::maccormack
