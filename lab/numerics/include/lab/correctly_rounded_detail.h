#pragma once

// The two ways lab::correctly_rounded_exp, correctly_rounded_sin, correctly_rounded_cos, correctly_rounded_sin_pi and
// correctly_rounded_cos_pi reach their value, apart, so that tests and benchmarks can hold
// one against the other. Not for the lab's own code: call correctly_rounded.h.

#include "schemes/instruction_set.h"

#include <cstddef>
#include <optional>
#include <span>

namespace lab::detail {

// A double-double evaluation with a proven error bound: the correctly rounded
// value where the bound shows which double it is, nothing where it cannot
// (a value too close to the midpoint of two doubles, a special case, an
// argument out of the fast path's range).
std::optional<double> fast_exp(double x);
std::optional<double> fast_sin(double x);
std::optional<double> fast_cos(double x);
std::optional<double> fast_sin_pi(double x);
std::optional<double> fast_cos_pi(double x);

// MPFR's correctly rounded value for every double.
double mpfr_rounded_exp(double x);
double mpfr_rounded_sin(double x);
double mpfr_rounded_cos(double x);
double mpfr_rounded_sin_pi(double x);
double mpfr_rounded_cos_pi(double x);

// The array path with the lanes built for `set`, which this processor must
// have: values[i] = f(x[i]). Returns how many values the lanes did not
// settle (an argument out of the fast path's range, a rounding too close to
// call), each of which took the one-value function.
enum class lane_function { exp, sin, cos, sin_pi, cos_pi };
std::size_t evaluate_in_lanes(lane_function f, schemes::instruction_set set, std::span<const double> x,
                              std::span<double> values);

} // namespace lab::detail
