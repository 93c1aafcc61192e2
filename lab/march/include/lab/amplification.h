#pragma once

// A linear scheme's growth factor for the Fourier mode u_j^n = G^n e^{ij theta},
// taken from its point update itself, evaluated on the mode (fourier_mode.h)
// with `shift` = e^{-i theta}, the mode at j - 1 over the mode at j: a
// two-level update gives G, a three-level one the two weights whose quadratic
// has its two roots for G. The adapters here turn either into the catalogue's
// one form. Complex values are combined part by part with each operation
// rounded on its own, so the bits do not depend on the library's complex
// functions.

#include "schemes/complex_arithmetic.h"
#include "schemes/fourier_mode.h"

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

// A point update read on a Fourier mode.
using mode_update = std::complex<double> (*)(const schemes::fourier_mode& u, int j, int n, double c);

template <mode_update update>
amplification_roots two_level_amplification(double c, std::complex<double> shift)
{
    const schemes::fourier_mode mode{.shift = shift, .on_current = true, .on_previous = false};
    return {.count = 1, .root = {update(mode, 0, 0, c), 0.0}};
}

// u^{n+1} = A u^n + B u^{n-1} on the mode, so G^2 - A G - B = 0: p = -A, q = -B.
template <mode_update update>
amplification_roots three_level_amplification(double c, std::complex<double> shift)
{
    const schemes::fourier_mode on_current{.shift = shift, .on_current = true, .on_previous = false};
    const schemes::fourier_mode on_previous{.shift = shift, .on_current = false, .on_previous = true};
    return monic_quadratic_roots(-update(on_current, 0, 0, c), -update(on_previous, 0, 0, c));
}

} // namespace lab
