#pragma once

// A linear scheme's growth factor for the Fourier mode u_j^n = G^n e^{ij theta}.
// Each scheme gives its factor beside its point update, written in terms of
// `shift` = e^{-i theta}, the mode at j - 1 over the mode at j: a two-level
// scheme G itself, a three-level scheme the quadratic whose two roots are its
// G. The adapters here turn either into the catalogue's one form. Complex
// values are combined part by part with each operation rounded on its own,
// so the bits do not depend on the library's complex functions.

#include "schemes/complex_arithmetic.h"

#include <array>
#include <complex>

namespace lab {

struct amplification_roots {
    int count; // 1 for a two-level scheme, 2 for a three-level one
    std::array<std::complex<double>, 2> root;
};

using amplification_function = amplification_roots (*)(double c, std::complex<double> shift);

// The principal square root, Re >= 0, from the real and imaginary parts: the
// modulus from one sum of products and IEEE's correctly rounded sqrt.
std::complex<double> principal_sqrt(std::complex<double> z);

// |z| = sqrt(a a + b b).
double modulus(std::complex<double> z);

// The roots (-p + sqrt(p p - 4 q)) / 2 and (-p - sqrt(p p - 4 q)) / 2 of
// G^2 + p G + q = 0.
amplification_roots monic_quadratic_roots(std::complex<double> p, std::complex<double> q);

template <std::complex<double> (*factor)(double c, std::complex<double> shift)>
amplification_roots two_level_amplification(double c, std::complex<double> shift)
{
    return {.count = 1, .root = {factor(c, shift), 0.0}};
}

// `quadratic` returns {p, q} of G^2 + p G + q = 0.
template <std::array<std::complex<double>, 2> (*quadratic)(double c, std::complex<double> shift)>
amplification_roots three_level_amplification(double c, std::complex<double> shift)
{
    const std::array<std::complex<double>, 2> coefficients = quadratic(c, shift);
    return monic_quadratic_roots(coefficients[0], coefficients[1]);
}

} // namespace lab
