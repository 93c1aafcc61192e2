#pragma once

// What a linear scheme's growth factor says about the equation it really
// solves and about a Fourier mode it carries. To leading orders the scheme
// solves the modified equation
//
//   u_t + a u_x = mu2 u_xx + mu3 u_xxx + mu4 u_xxxx + ...
//
// whose coefficients come from the expansion at theta = 0 of the physical
// root, ln G(theta) = -i c theta + sum_k alpha_k (i theta)^k, as
// mu_k = alpha_k dx^k / dt. The mode e^{i k x} of the modified equation
// grows like exp(t (-mu2 k^2 + mu4 k^4)) and travels at a + mu3 k^2.
//
// Everything here is taken from the scheme's own G, as the catalogue gives
// it, and works for any linear scheme of the catalogue.

#include "lab/scheme_catalogue.h"

#include <array>
#include <complex>
#include <vector>

namespace lab {

// The growth factors of a linear scheme are the roots of
//   G^L + a_{L-1}(theta) G^{L-1} + ... + a_0(theta) = 0,
// L = 1 for a two-level scheme and 2 for a three-level one. The update reads
// the points j - reach_left .. j + reach_right only, so each a_l is a
// trigonometric polynomial sum_m a_lm e^{-i m theta} over
// m = -reach_right .. reach_left. The a_lm are read off the roots by a
// discrete Fourier transform on growth_samples points of theta, which is
// exact for a polynomial of fewer terms (no aliasing): each a_lm carries only
// the rounding of the roots and of the sums, a few units in the last place of
// the largest coefficient.
inline constexpr int growth_samples = 16;

struct growth_polynomial {
    int degree;       // L
    int lowest_power; // -reach_right
    // coefficients[l][m - lowest_power] = a_lm, for l = 0..L-1.
    std::vector<std::vector<std::complex<double>>> coefficients;
};
growth_polynomial growth_polynomial_of(const lab_scheme& scheme, double c);

// a_l(theta) and its derivative in theta, at a real theta.
std::complex<double> polynomial_coefficient(const growth_polynomial& polynomial, int l, double theta);
std::complex<double> polynomial_coefficient_slope(const growth_polynomial& polynomial, int l, double theta);

// The expansion ln G = sum_k alpha_k z^k in z = i theta of the root that is
// 1 at theta = 0, k = 0..series_terms-1: alpha_1 = -c for a consistent
// scheme. The root's series comes from Newton's method on truncated power
// series, which doubles the number of exact terms on each pass, and the
// logarithm from (ln G)' = G' / G term by term: polynomial algebra on the
// a_lm, so the alpha_k are as accurate as the a_lm.
inline constexpr int series_terms = 6;
inline constexpr double rounding_floor = 1e-13; // an |alpha_k| this small is 0
std::array<double, series_terms> log_growth_series(const growth_polynomial& polynomial);

struct modified_equation {
    double mu2; // > 0 damps (numerical diffusion), < 0 amplifies
    double mu3; // dispersion: a mode of wavenumber k travels at a + mu3 k^2
    double mu4; // < 0 damps the short waves, > 0 amplifies them
};
modified_equation modified_equation_of(const lab_scheme& scheme, double c, double grid_spacing, double speed);

// The physical root at theta: the root that is 1 at theta = 0, followed in
// small steps of theta to the one nearest the previous step's.
std::complex<double> physical_root(amplification_function amplification, double c, double theta);

// What the growth factor and the modified equation predict for the mode of
// m points per wavelength, theta = 2 pi / m, after N steps. The phase is the
// lead over the exact solution in radians: > 0 where the mode runs ahead,
// < 0 where it lags. The group velocity is relative to a.
struct mode_prediction {
    double theta;
    double amplitude_exact;         // |G|^N
    double phase_exact;             // -N (arg G + c theta), per step taken in (-pi, pi]
    double amplitude_modified;      // exp(N (-alpha_2 theta^2 + alpha_4 theta^4))
    double phase_modified;          // N alpha_3 theta^3
    double group_velocity_exact;    // -(1/c) d arg G / d theta
    double group_velocity_modified; // 1 + 3 alpha_3 theta^2 / c, from d(a k + mu3 k^3)/dk
};
mode_prediction predict_mode(const lab_scheme& scheme, double c, double wavelength_points, int steps);

} // namespace lab
