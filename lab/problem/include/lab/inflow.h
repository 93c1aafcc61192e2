#pragma once

// What enters the inflow domain at x = 0: u(0, t) = g(t), an expression in t
// of the user's (without one, 0 enters). Along the characteristics the
// exact solution is g(t - x/a) wherever x < a t, and a stencil that reaches
// past x = 0 sees g there too, at t + k dx / a for the ghost point k spacings
// out, where the characteristic through it arrives at x = 0.

#include "lab/expression.h"
#include "lab/fault.h"
#include "lab/quadrature.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lab {

// The option an inflow's faults name.
inline constexpr std::string_view inflow_option = "--inflow";

class inflow_condition {
public:
    // g(t) from its expression; or the fault, for --inflow, that says what
    // fails and where in the text.
    static or_fault<inflow_condition> from_text(std::string_view text);

    // g as the caller's function (a notebook's callable), named `name`.
    static inflow_condition from_function(std::string name, expression_function function);

    const std::string& text() const { return text_; }

    // g(t); safe to call from several threads at once.
    double value(double t) const { return expression_(t); }

    // g(t[i]) for each t[i] into values[i] (which may be t), to the bit.
    void values(std::span<const double> t, std::span<double> values) const { expression_.values(t, values); }

    // The integral of g over [low, high], 0 <= low <= high, with its error
    // estimate, from the pieces of a fixed partition of t >= 0 into 1/1024ths
    // of a unit of time (as a profile's quadrature has on [0, 1]), each
    // integrated once by adaptive quadrature, when a window first covers it,
    // and shared by the copies; the two pieces cut by the ends are integrated
    // again over their parts. Nothing where a piece's integral is not within
    // tolerance.
    std::optional<integral_estimate> integral(double low, double high) const;

    struct pieces;

private:
    inflow_condition(std::string text, user_expression expression);

    std::string text_;
    user_expression expression_;
    std::shared_ptr<pieces> pieces_;
};

// What the march and the exact solution need of the inflow: g, and the speed
// that carries it in (so that the ghost point k spacings before x = 0 takes
// g(t + k dx / a), and the point at x_j < a t takes g((a t - x_j) / a)).
struct entering_inflow {
    const inflow_condition* condition = nullptr; // none: 0 enters
    double speed = 1.0;
};

} // namespace lab
