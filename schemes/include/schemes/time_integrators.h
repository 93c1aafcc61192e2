#pragma once

// The time integrators of the method of lines, each a list of stage rules
// over a space operator, so that any operator marches with any integrator.
// A space operator gives, for the stage before's values v, the difference
// d_j = -dt L(v)_j at each point (WENO5: c times the difference of its two
// reconstructed fluxes); a stage rule says how the stage's value at j joins
// d_j with the start level u_j, the stage before v_j and, where the
// integrator keeps one, the running sum s_j. Every stage is written in the
// stage-value form, each stage a level the boundary completes, so that a
// stage's values stand for a time (`time`, a fraction of dt past level n) and
// the boundary gives its edges the values of that time.

#include "schemes/level_window.h"

#include <array>

namespace schemes {

// The forms a stage takes, each rounded in the order written:
enum class stage_form {
    // b - f * d with b = u_j (from_start) or v_j; f = 1 or 1/2, so f * d is d
    // or its exact half.
    euler_step,
    // e = v_j - d; then (w_u * u_j + w_e * e) / q: the Euler step from the
    // stage before blended with the start. With weights 1, 2, 3 and q = 3 or
    // 4 each product is exact or one rounding, and dividing by 4 is
    // multiplying by 0.25.
    blend_with_start,
    // (s_j - u_j) / q - d / r: the running sum of the stages before less the
    // start, and the last operator's share, each a division, not a product
    // with the double nearest 1/q or 1/r.
    close_running_sum,
};

// What a stage does to the running sum s_j after it computes its value w_j:
enum class running_sum {
    none,
    begin, // s_j = v_j + k * w_j
    add,   // s_j = s_j + w_j
};

struct stage_rule {
    stage_form form;
    double time;              // the time its values stand for, as a fraction of dt past level n
    bool from_start = true;   // euler_step: from u_j, else from v_j
    double fraction = 1.0;    // euler_step: f
    double start_weight = 0.0; // blend_with_start: w_u
    double euler_weight = 1.0; // blend_with_start: w_e
    double divisor = 1.0;     // blend_with_start, close_running_sum: q
    double operator_divisor = 1.0; // close_running_sum: r
    running_sum sum = running_sum::none;
    double sum_weight = 1.0; // running_sum::begin: k
};

struct integrator_rule {
    int stages;
    std::array<stage_rule, 4> stage;
    bool keeps_running_sum; // one value per point across the stages of a step
};

// Forward Euler, u^{n+1} = u - d(u): first order, one stage.
inline constexpr integrator_rule forward_euler_rule{
    .stages = 1,
    .stage = {stage_rule{.form = stage_form::euler_step, .time = 1.0}},
    .keeps_running_sum = false,
};

// Shu and Osher's three-stage strong-stability-preserving scheme:
//   u1 = u - d(u); u2 = (3u + (u1 - d(u1))) / 4; u^{n+1} = (u + 2 (u2 - d(u2))) / 3,
// each stage a convex blend of Euler steps, so what an Euler step keeps (a
// bound, the total variation) the step keeps at the same c.
inline constexpr integrator_rule ssp_rk3_rule{
    .stages = 3,
    .stage = {stage_rule{.form = stage_form::euler_step, .time = 1.0},
              stage_rule{.form = stage_form::blend_with_start, .time = 0.5, .start_weight = 3.0, .euler_weight = 1.0,
                         .divisor = 4.0},
              stage_rule{.form = stage_form::blend_with_start, .time = 1.0, .start_weight = 1.0, .euler_weight = 2.0,
                         .divisor = 3.0}},
    .keeps_running_sum = false,
};

// The classical fourth-order scheme with stage values and the running sum
// s = u1 + 2 u2 + u3:
//   u1 = u - d(u) / 2; u2 = u - d(u1) / 2, s = u1 + 2 u2;
//   u3 = u - d(u2), s = s + u3; u^{n+1} = (s - u) / 3 - d(u3) / 6,
// which is u + (k1 + 2 k2 + 2 k3 + k4) / 6 with k1 = 2 (u1 - u),
// k2 = 2 (u2 - u), k3 = u3 - u and k4 = -d(u3).
inline constexpr integrator_rule rk4_rule{
    .stages = 4,
    .stage = {stage_rule{.form = stage_form::euler_step, .time = 0.5, .fraction = 0.5},
              stage_rule{.form = stage_form::euler_step, .time = 0.5, .fraction = 0.5, .sum = running_sum::begin,
                         .sum_weight = 2.0},
              stage_rule{.form = stage_form::euler_step, .time = 1.0, .sum = running_sum::add},
              stage_rule{.form = stage_form::close_running_sum, .time = 1.0, .divisor = 3.0, .operator_divisor = 6.0}},
    .keeps_running_sum = true,
};

inline constexpr const integrator_rule& integrator_rule_of(time_integrator integrator)
{
    switch (integrator) {
    case time_integrator::rk4:
        return rk4_rule;
    case time_integrator::forward_euler:
        return forward_euler_rule;
    default:
        return ssp_rk3_rule;
    }
}

// The stages of a step and whether it keeps a value per point, for each integrator.
inline constexpr int integrator_stages(time_integrator integrator)
{
    return integrator_rule_of(integrator).stages;
}
inline constexpr bool integrator_keeps_point_values(time_integrator integrator)
{
    return integrator_rule_of(integrator).keeps_running_sum;
}

// A stage's value at one point from u_j, v_j, the running sum and d_j, as
// the forms above round it; the same formulas serve the march, on doubles,
// and the growth factor, on a Fourier mode's complex values (`number` and
// the operations it is given).
template <class number, class scale, class divide>
number stage_value(const stage_rule& rule, const number& start, const number& latest, number* sum,
                   const number& difference, scale times, divide over)
{
    number value{};
    switch (rule.form) {
    case stage_form::euler_step:
        value = (rule.from_start ? start : latest) - times(rule.fraction, difference);
        break;
    case stage_form::blend_with_start:
        value = over(times(rule.start_weight, start) + times(rule.euler_weight, latest - difference), rule.divisor);
        break;
    case stage_form::close_running_sum:
        value = over(*sum - start, rule.divisor) - over(difference, rule.operator_divisor);
        break;
    }
    if (rule.sum == running_sum::begin)
        *sum = latest + times(rule.sum_weight, value);
    else if (rule.sum == running_sum::add)
        *sum = *sum + value;
    return value;
}

// A space operator marched by the experiment's integrator: stage s of its
// step. The operator first takes what it keeps per interface over the swept
// points (`prepare`: WENO5's reconstructed values, each computed once), then
// each point's difference d_j (`difference`) enters the stage's rule. The
// rule is read once, and the loop for its form runs with its weights as
// constants of the loop. A conservative operator's d_j is a difference of
// interface fluxes, so each stage's Euler step telescopes, and so does the
// step: the mass is kept to rounding.
template <class space_operator>
[[gnu::always_inline]] inline void integrated_stage(const stage_window& u, double* next, int first, int last,
                                                    const sweep_parameters& p)
{
    const double* const v = u.latest;
    const double* const start = u.start;
    double* const face = u.interfaces;
    double* const sum = u.kept;
    space_operator::prepare(v, face, first, last, p);
    const stage_rule rule = integrator_rule_of(u.integrator).stage[static_cast<std::size_t>(u.stage)];
    const auto times = [](double k, double x) { return k * x; };
    const auto over = [](double x, double q) { return x / q; };
    switch (rule.form) {
    case stage_form::euler_step:
        if (rule.sum == running_sum::none) {
            const double* const base = rule.from_start ? start : v;
            const double fraction = rule.fraction;
            for (int j = first; j <= last; ++j)
                next[j] = base[j] - fraction * space_operator::difference(v, face, j, p);
            return;
        }
        for (int j = first; j <= last; ++j)
            next[j] = stage_value(rule, start[j], v[j], sum + j, space_operator::difference(v, face, j, p), times, over);
        return;
    case stage_form::blend_with_start: {
        const double start_weight = rule.start_weight;
        const double euler_weight = rule.euler_weight;
        const double divisor = rule.divisor;
        for (int j = first; j <= last; ++j) {
            const double euler = v[j] - space_operator::difference(v, face, j, p);
            next[j] = (start_weight * start[j] + euler_weight * euler) / divisor;
        }
        return;
    }
    case stage_form::close_running_sum: {
        const double divisor = rule.divisor;
        const double operator_divisor = rule.operator_divisor;
        for (int j = first; j <= last; ++j)
            next[j] = (sum[j] - start[j]) / divisor - space_operator::difference(v, face, j, p) / operator_divisor;
        return;
    }
    }
}

} // namespace schemes
