#include "lab/amplification.h"

#include <cmath>

namespace lab {

double modulus(std::complex<double> z)
{
    const double real_square = z.real() * z.real();
    const double imaginary_square = z.imag() * z.imag();
    return std::sqrt(real_square + imaginary_square);
}

// sqrt(x + iy) = t + i y / (2t) with t = sqrt((|z| + x) / 2) for x >= 0; for
// x < 0 the parts swap roles, so that no difference of near-equal values is
// taken. The sign of y picks the side of the cut along the negative axis.
std::complex<double> principal_sqrt(std::complex<double> z)
{
    const double x = z.real();
    const double y = z.imag();
    const double size = modulus(z);
    if (size == 0.0)
        return {0.0, y};
    if (x >= 0.0) {
        const double t = std::sqrt((size + x) / 2.0);
        return {t, y / (2.0 * t)};
    }
    const double t = std::sqrt((size - x) / 2.0);
    return {std::fabs(y) / (2.0 * t), std::copysign(t, y)};
}

amplification_roots monic_quadratic_roots(std::complex<double> p, std::complex<double> q)
{
    const std::complex<double> square = schemes::complex_product(p, p);
    const std::complex<double> discriminant = square - 4.0 * q;
    const std::complex<double> root = principal_sqrt(discriminant);
    const std::complex<double> plus = (root - p) / 2.0;
    const std::complex<double> minus = (-root - p) / 2.0;
    return {.count = 2, .root = {plus, minus}};
}

} // namespace lab
