#pragma once

// Complex products for the growth factors, part by part with each operation
// rounded on its own, so that the bits do not depend on the library's complex
// multiplication (which may fuse, or take care of infinities, differently).

#include <complex>

namespace schemes {

// z w, as (a c - b d) + i (a d + b c).
inline std::complex<double> complex_product(std::complex<double> z, std::complex<double> w)
{
    const double ac = z.real() * w.real();
    const double bd = z.imag() * w.imag();
    const double ad = z.real() * w.imag();
    const double bc = z.imag() * w.real();
    return {ac - bd, ad + bc};
}

} // namespace schemes
