/*
 * Recovers the polynomial whose roots are a linear scheme's growth factors, by sampling those
 * roots around the unit circle, and derives predictions for a Fourier mode from it.
 * growth_polynomial_of supplies the coefficients; log_growth_series expands the root that starts
 * at 1 and takes its logarithm, and modified_equation_of and predict_mode scale the resulting
 * alpha_k. predict_mode also follows that root numerically with physical_root, so the exact and
 * the series figures belong to the same root. Nothing is kept between calls, and a nonlinear
 * scheme is turned away by an exception before anything is computed.
 */
#include "lab/modified_equation.h"

#include "lab/correctly_rounded.h"
#include "schemes/complex_arithmetic.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lab {

namespace {

using complex = std::complex<double>;
using series = std::array<complex, series_terms>; // coefficients of z^0 .. z^5

// z / w as z conj(w) / |w|^2, part by part.
complex complex_quotient(complex z, complex w)
{
    const double size = w.real() * w.real() + w.imag() * w.imag();
    const complex numerator = schemes::complex_product(z, std::conj(w));
    return {numerator.real() / size, numerator.imag() / size};
}

// e^{i pi x} from the correctly rounded cosine and sine.
complex unit_turn(double x)
{
    return {correctly_rounded_cos_pi(x), correctly_rounded_sin_pi(x)};
}

// e^{-i m theta} = shift^m, with shift^-1 = conj(shift) on the unit circle.
complex shift_power(complex shift, int m)
{
    // Using the conjugate as the inverse holds only for |shift| = 1. m = -2 gives conj(shift)
    // squared, and m = 0 skips the loop and leaves 1.
    const complex base = m < 0 ? std::conj(shift) : shift;
    complex power = 1.0;
    for (int p = 0; p < std::abs(m); ++p)
        power = schemes::complex_product(power, base);
    return power;
}

complex shift_of(double theta)
{
    return {correctly_rounded_cos(theta), -correctly_rounded_sin(theta)};
}

series series_product(const series& f, const series& g)
{
    series product{};
    for (int k = 0; k < series_terms; ++k)
        for (int j = 0; j <= k; ++j)
            product[static_cast<std::size_t>(k)] += schemes::complex_product(f[static_cast<std::size_t>(j)],
                                                                               g[static_cast<std::size_t>(k - j)]);
    return product;
}

// f / g, term by term from g q = f.
series series_quotient(const series& f, const series& g)
{
    series quotient{};
    for (int k = 0; k < series_terms; ++k) {
        complex rest = f[static_cast<std::size_t>(k)];
        // Term k uses quotient terms 0..k-1, so they must be found in ascending order, and g[0]
        // must not be 0. For 1 / (1 - z) the terms are 1, then 0 + 1 = 1, and so on.
        for (int j = 1; j <= k; ++j)
            rest -= schemes::complex_product(g[static_cast<std::size_t>(j)], quotient[static_cast<std::size_t>(k - j)]);
        quotient[static_cast<std::size_t>(k)] = complex_quotient(rest, g[0]);
    }
    return quotient;
}

// a_l as a series in z = i theta: e^{-i m theta} = e^{-m z} = sum_k (-m)^k z^k / k!.
series coefficient_series(const growth_polynomial& polynomial, int l)
{
    series expansion{};
    const std::vector<complex>& terms = polynomial.coefficients[static_cast<std::size_t>(l)];
    for (std::size_t index = 0; index < terms.size(); ++index) {
        const double m = static_cast<double>(polynomial.lowest_power + static_cast<int>(index));
        double factor = 1.0; // (-m)^k / k!
        for (int k = 0; k < series_terms; ++k) {
            expansion[static_cast<std::size_t>(k)] += terms[index] * factor;
            factor = (factor * -m) / static_cast<double>(k + 1);
        }
    }
    return expansion;
}

// Newton's method G <- G - P(G) / P'(G) on truncated series, from G = 1:
// each pass doubles the exact terms, so four passes give 2^4 > series_terms.
series physical_root_series(const growth_polynomial& polynomial)
{
    std::vector<series> coefficients;
    for (int l = 0; l < polynomial.degree; ++l)
        coefficients.push_back(coefficient_series(polynomial, l));
    series root{};
    // For a consistent scheme 1 is a root at theta = 0, so this first term is exact from the
    // start. It must be a simple root there, since the constant term of P'(G) is a divisor below;
    // leapfrog's roots 1 and -1 meet that.
    root[0] = 1.0;
    // The exact terms go 1, 2, 4, 8, so the third pass already covers all six; the fourth works on
    // what rounding has left.
    for (int pass = 0; pass < 4; ++pass) {
        // Horner's rule on P(G) = G^L + a_{L-1} G^{L-1} + .. + a_0 and its derivative.
        series value{};
        value[0] = 1.0;
        series slope{};
        for (int l = polynomial.degree - 1; l >= 0; --l) {
            // slope has to be updated before value, because it needs value from before this step.
            // For L = 2 slope goes 1, then 2G + a_1, while value goes G + a_1, then G^2 + a_1 G +
            // a_0.
            slope = series_product(slope, root);
            for (int k = 0; k < series_terms; ++k)
                slope[static_cast<std::size_t>(k)] += value[static_cast<std::size_t>(k)];
            value = series_product(value, root);
            for (int k = 0; k < series_terms; ++k)
                value[static_cast<std::size_t>(k)] += coefficients[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)];
        }
        const series step = series_quotient(value, slope);
        for (int k = 0; k < series_terms; ++k)
            root[static_cast<std::size_t>(k)] -= step[static_cast<std::size_t>(k)];
    }
    return root;
}

// The per-step phase error in (-pi, pi].
double wrapped_phase(double angle)
{
    const double turns = std::nearbyint(angle / (2.0 * std::numbers::pi));
    return angle - turns * (2.0 * std::numbers::pi);
}

} // namespace

growth_polynomial growth_polynomial_of(const lab_scheme& scheme, double c)
{
    if (!scheme.linear || !scheme.amplification)
        throw std::invalid_argument("a nonlinear scheme has no growth factor");
    // One coefficient for each point the update may read: reaches of 1 and 1 give the powers -1,
    // 0, 1. Powers that differ by growth_samples look the same on the sample points, so a wider
    // stencil would have coefficients added together.
    const int width = scheme.reach_left + scheme.reach_right + 1;
    if (width > growth_samples)
        throw std::invalid_argument("a stencil wider than the transform");
    growth_polynomial polynomial{.degree = scheme.time_levels - 1, .lowest_power = -scheme.reach_right,
                                 .coefficients = {}};
    polynomial.coefficients.assign(static_cast<std::size_t>(polynomial.degree),
                                   std::vector<complex>(static_cast<std::size_t>(width)));
    for (int n = 0; n < growth_samples; ++n) {
        // theta_n = 2 pi n / growth_samples; the shift is e^{-i theta_n}.
        const double turn = static_cast<double>(2 * n) / static_cast<double>(growth_samples);
        const amplification_roots roots = scheme.amplification(c, std::conj(unit_turn(turn)));
        // The monic polynomial's coefficients from its roots.
        std::array<complex, 2> at_sample{};
        // (G - r0)(G - r1) = G^2 - (r0 + r1) G + r0 r1, and G - r0 for a single root. Sum and
        // product do not depend on the order of the roots, so no matching from one theta to the
        // next is needed.
        if (roots.count == 1) {
            at_sample[0] = -roots.root[0];
        } else {
            at_sample[0] = schemes::complex_product(roots.root[0], roots.root[1]);
            at_sample[1] = -(roots.root[0] + roots.root[1]);
        }
        for (int index = 0; index < width; ++index) {
            const int m = polynomial.lowest_power + index;
            // e^{i m theta_n}, its angle reduced to a whole number of steps first.
            const int steps = ((m * n) % growth_samples + growth_samples) % growth_samples;
            // % keeps the sign of m n, hence the second addition above: m = -1 and n = 3 give -3,
            // then 13, and 13 sixteenths of a turn are the same angle as -3.
            const complex twiddle = unit_turn(static_cast<double>(2 * steps) / static_cast<double>(growth_samples));
            for (int l = 0; l < polynomial.degree; ++l)
                polynomial.coefficients[static_cast<std::size_t>(l)][static_cast<std::size_t>(index)] +=
                    schemes::complex_product(at_sample[static_cast<std::size_t>(l)], twiddle);
        }
    }
    for (std::vector<complex>& terms : polynomial.coefficients)
        for (complex& term : terms)
            term = term / static_cast<double>(growth_samples);
    return polynomial;
}

complex polynomial_coefficient(const growth_polynomial& polynomial, int l, double theta)
{
    const complex shift = shift_of(theta);
    complex sum = 0.0;
    const std::vector<complex>& terms = polynomial.coefficients[static_cast<std::size_t>(l)];
    for (std::size_t index = 0; index < terms.size(); ++index)
        sum += schemes::complex_product(terms[index],
                                        shift_power(shift, polynomial.lowest_power + static_cast<int>(index)));
    return sum;
}

complex polynomial_coefficient_slope(const growth_polynomial& polynomial, int l, double theta)
{
    // d/dtheta e^{-i m theta} = -i m e^{-i m theta}.
    const complex shift = shift_of(theta);
    complex sum = 0.0;
    const std::vector<complex>& terms = polynomial.coefficients[static_cast<std::size_t>(l)];
    for (std::size_t index = 0; index < terms.size(); ++index) {
        const int m = polynomial.lowest_power + static_cast<int>(index);
        const complex term = schemes::complex_product(terms[index], shift_power(shift, m));
        sum += complex{term.imag() * static_cast<double>(m), -term.real() * static_cast<double>(m)};
    }
    return sum;
}

std::array<double, series_terms> log_growth_series(const growth_polynomial& polynomial)
{
    const series root = physical_root_series(polynomial);
    // k L_k = k G_k - sum_{j=1}^{k-1} j L_j G_{k-j}, over G_0; L_0 = ln G_0 = 0
    // for a consistent scheme.
    series logarithm{};
    // Entry 0 stays 0, and k must ascend because each term uses the earlier ones. First-order
    // upwind has G_1 = -c and G_2 = c / 2, so L_1 = -c and L_2 = (c - c^2) / 2, which is 0.125 at
    // c = 0.5.
    for (int k = 1; k < series_terms; ++k) {
        complex rest = root[static_cast<std::size_t>(k)] * static_cast<double>(k);
        for (int j = 1; j < k; ++j)
            rest -= schemes::complex_product(logarithm[static_cast<std::size_t>(j)],
                                             root[static_cast<std::size_t>(k - j)])
                    * static_cast<double>(j);
        logarithm[static_cast<std::size_t>(k)] = complex_quotient(rest, root[0]) / static_cast<double>(k);
    }
    // A real scheme's series in z = i theta has real coefficients; the
    // imaginary parts are rounding, and so is a coefficient within
    // rounding_floor of 0 (Lax-Wendroff's alpha_2 comes out near 1e-17).
    std::array<double, series_terms> alpha{};
    for (int k = 0; k < series_terms; ++k) {
        const double value = logarithm[static_cast<std::size_t>(k)].real();
        alpha[static_cast<std::size_t>(k)] = std::fabs(value) <= rounding_floor ? 0.0 : value;
    }
    return alpha;
}

modified_equation modified_equation_of(const lab_scheme& scheme, double c, double grid_spacing, double speed)
{
    const std::array<double, series_terms> alpha = log_growth_series(growth_polynomial_of(scheme, c));
    // From c = speed dt / dx, so neither speed nor c may be 0. Upwind's alpha_2 = 0.125 at c =
    // 0.5, with spacing 0.1 and speed 1, gives dt = 0.05 and mu2 = 0.125 * 0.01 / 0.05 = 0.025.
    const double time_step = (c * grid_spacing) / speed;
    const double square = grid_spacing * grid_spacing;
    const double cube = square * grid_spacing;
    const double fourth = cube * grid_spacing;
    return {.mu2 = (alpha[2] * square) / time_step,
            .mu3 = (alpha[3] * cube) / time_step,
            .mu4 = (alpha[4] * fourth) / time_step};
}

complex physical_root(amplification_function amplification, double c, double theta)
{
    // The step is theta / 512, about 0.006 for theta = pi. It has to stay small against the
    // distance between the roots, or the nearest one could be the wrong one. The last step lands
    // on theta itself.
    constexpr int steps = 512;
    complex physical = 1.0;
    for (int i = 1; i <= steps; ++i) {
        const double at = (static_cast<double>(i) * theta) / static_cast<double>(steps);
        const amplification_roots roots = amplification(c, shift_of(at));
        if (roots.count == 1) {
            physical = roots.root[0];
            continue;
        }
        const complex d0 = roots.root[0] - physical;
        const complex d1 = roots.root[1] - physical;
        const double s0 = d0.real() * d0.real() + d0.imag() * d0.imag();
        const double s1 = d1.real() * d1.real() + d1.imag() * d1.imag();
        physical = s1 < s0 ? roots.root[1] : roots.root[0];
    }
    return physical;
}

mode_prediction predict_mode(const lab_scheme& scheme, double c, double wavelength_points, int steps)
{
    const double theta = (2.0 * std::numbers::pi) / wavelength_points;
    const growth_polynomial polynomial = growth_polynomial_of(scheme, c);
    const std::array<double, series_terms> alpha = log_growth_series(polynomial);
    const complex root = physical_root(scheme.amplification, c, theta);
    const double n = static_cast<double>(steps);

    const double size = std::sqrt(root.real() * root.real() + root.imag() * root.imag());
    // The exact solution turns the mode by -c theta per step, so a sum above 0 is a lag and the
    // sign is flipped. For c = 2 and theta = 2 an exact scheme has arg G = -4 + 2 pi = 2.283;
    // adding 4 makes a whole turn, which the wrap reduces to 0.
    const double per_step_lead = -wrapped_phase(correctly_rounded_atan2(root.imag(), root.real()) + c * theta);

    // dG/dtheta = -P_theta / P_G on P(G, theta) = 0, from Horner's rule.
    complex value_g = 0.0; // P_G
    complex value_theta = 0.0; // P_theta
    complex power = 1.0; // G^l
    // For L = 2 the loop builds P_theta = a_0' + a_1' G and P_G = a_1 + 2G, with power holding G^l
    // during pass l.
    for (int l = 0; l < polynomial.degree; ++l) {
        value_theta += schemes::complex_product(polynomial_coefficient_slope(polynomial, l, theta), power);
        // The leading G^L gives L G^{L-1}, the others l a_l G^{l-1}.
        const complex factor = l + 1 < polynomial.degree ? polynomial_coefficient(polynomial, l + 1, theta) : 1.0;
        value_g += schemes::complex_product(factor, power) * static_cast<double>(l + 1);
        power = schemes::complex_product(power, root);
    }
    // This needs a simple root: where two roots meet, P_G is 0 and G has no slope.
    const complex slope = -complex_quotient(value_theta, value_g);
    // ln G = ln|G| + i arg G, so the imaginary part of G' / G is the slope of arg G, with no jump
    // at pi to step around.
    const double phase_slope = complex_quotient(slope, root).imag();

    const double square = theta * theta;
    const double cube = square * theta;
    const double fourth = cube * theta;
    // Only the lead of one step is wrapped; times N it may pass a whole turn, 0.1 over 100 steps
    // being 10 radians. A root e^{-i c theta} has phase slope -c, which makes the exact group
    // velocity 1.
    return {
        .theta = theta,
        .amplitude_exact = correctly_rounded_pow(size, n),
        .phase_exact = n * per_step_lead,
        .amplitude_modified = correctly_rounded_exp(n * (-(alpha[2] * square) + alpha[4] * fourth)),
        .phase_modified = n * (alpha[3] * cube),
        .group_velocity_exact = -phase_slope / c,
        .group_velocity_modified = 1.0 + (3.0 * (alpha[3] * square)) / c,
    };
}

} // namespace lab
