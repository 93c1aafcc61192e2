#pragma once

// WENO5: Jiang and Shu's weighted essentially non-oscillatory reconstruction
// of fifth order, a space operator that the method of lines marches with a
// time integrator of time_integrators.h (by default the three-stage
// strong-stability-preserving Runge-Kutta scheme of Shu and Osher, or the
// classical fourth-order one). At each interface three parabolas,
// each through three cells of a five-cell upwind-biased stencil, are blended
// with weights that give the fifth-order combination where the data are
// smooth and all but drop a parabola that straddles a jump. So a jump shows
// only small over- and undershoots. It is nonlinear (the weights depend on
// u) and stable for c up to about 1; at a fixed c the Runge-Kutta step's
// time error, of third or fourth order, bounds the order the grid shows.
//
// For a > 0 the flux a u takes the reconstruction from the left: the value at
// j + 1/2 reads u_{j-2} .. u_{j+2}, so a point's update reads u_{j-3} .. u_{j+2}.

#include "schemes/time_integrators.h"

namespace schemes {

// Jiang and Shu's epsilon, which keeps WENO's weights' divisors from 0; the
// experiment may set another.
inline constexpr double default_weno_epsilon = 1e-6;

} // namespace schemes

namespace schemes::weno5 {

// Jiang and Shu's choices: epsilon (the operator's constant in the sweep's
// parameters, default_weno_epsilon unless the experiment sets another)
// keeps the weights' divisors from 0, and the smoothness indicators enter
// squared (p = 2).

// The doubles nearest 13/12, 1/10, 6/10 and 3/10: the smoothness indicators'
// weight of the squared second difference and the linear weights that give
// fifth order.
inline constexpr double thirteen_twelfths = 13.0 / 12.0;
inline constexpr double linear_weight_0 = 0.1;
inline constexpr double linear_weight_1 = 0.6;
inline constexpr double linear_weight_2 = 0.3;

inline double square(double x)
{
    return x * x;
}

// The unnormalised weight d / (epsilon + beta)^2, rounded in this order:
// shifted = epsilon + beta; return d / (shifted * shifted).
inline double raw_weight(double linear_weight, double smoothness, double epsilon)
{
    const double shifted = epsilon + smoothness;
    return linear_weight / (shifted * shifted);
}

// u at interface j + 1/2 from the cells a = u_{j-2}, b = u_{j-1}, m = u_j,
// p = u_{j+1}, q = u_{j+2}: the parabolas' values q_k = s_k / 6 with
//   s0 = 2a - 7b + 11m, s1 = 5m - b + 2p, s2 = 2m + 5p - q;
//   beta0 = 13/12 (a - 2b + m)^2 + 1/4 (a - 4b + 3m)^2,
//   beta1 = 13/12 (b - 2m + p)^2 + 1/4 (b - p)^2,
//   beta2 = 13/12 (m - 2p + q)^2 + 1/4 (3m - 4p + q)^2;
//   alpha_k = d_k / (epsilon + beta_k)^2;
//   return (alpha0 s0 + alpha1 s1 + alpha2 s2) / (6 (alpha0 + alpha1 + alpha2)),
// rounded in the order written, sums from the left: each beta as
// thirteen_twelfths * (its second difference squared) + 0.25 * (its first
// difference squared), and the blend as one quotient, which is the
// normalised weights' sum of the q_k without three more divisions for the
// weights and three for the sixths (the divisions cost the most here). 2x,
// 4x and 0.25x are exact; 3x, 5x, 6x, 7x and 11x are rounded products.
inline double reconstruction(double a, double b, double m, double p, double q, double epsilon)
{
    const double s0 = (2.0 * a - 7.0 * b) + 11.0 * m;
    const double s1 = (5.0 * m - b) + 2.0 * p;
    const double s2 = (2.0 * m + 5.0 * p) - q;
    const double beta0 = thirteen_twelfths * square((a - 2.0 * b) + m) + 0.25 * square((a - 4.0 * b) + 3.0 * m);
    const double beta1 = thirteen_twelfths * square((b - 2.0 * m) + p) + 0.25 * square(b - p);
    const double beta2 = thirteen_twelfths * square((m - 2.0 * p) + q) + 0.25 * square((3.0 * m - 4.0 * p) + q);
    const double alpha0 = raw_weight(linear_weight_0, beta0, epsilon);
    const double alpha1 = raw_weight(linear_weight_1, beta1, epsilon);
    const double alpha2 = raw_weight(linear_weight_2, beta2, epsilon);
    const double blended = (alpha0 * s0 + alpha1 * s1) + alpha2 * s2;
    return blended / (6.0 * ((alpha0 + alpha1) + alpha2));
}

// The space operator: at each stage the interfaces' values are computed first,
// each once, and kept between the stage's two loops; then each point's
// difference of its two fluxes, d = c * (face_{j+1/2} - face_{j-1/2}),
// enters the integrator's stage. Where a local Courant number is given per
// point, c_j takes c's place (the advective form).
struct space_operator {
    [[gnu::always_inline]] static void prepare(const double* v, double* face, int first, int last,
                                               const sweep_parameters& p)
    {
        const double epsilon = p.operator_constant;
        for (int i = first - 1; i <= last; ++i)
            face[i] = reconstruction(v[i - 2], v[i - 1], v[i], v[i + 1], v[i + 2], epsilon);
    }

    [[gnu::always_inline]] static double difference(const double*, const double* face, int j,
                                                    const sweep_parameters& p)
    {
        return p.courant_at_point(j) * (face[j] - face[j - 1]);
    }
};

// A stage of WENO5 under the integrator the window names.
[[gnu::always_inline]] inline void stage(const stage_window& u, double* next, int first, int last,
                                         const sweep_parameters& p)
{
    integrated_stage<space_operator>(u, next, first, last, p);
}

} // namespace schemes::weno5
