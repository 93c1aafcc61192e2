#pragma once

// Correctly rounded elementary functions. The C library's differ between
// builds in the last bit, and these values feed the lab's results. Each is
// the double nearest the true value, with IEEE's subnormals, overflow to inf
// and NaN; each is safe to call from several threads at once.

#include <span>

namespace lab {

inline constexpr double nearest_pi = 0x1.921fb54442d18p+1; // the double nearest pi

double correctly_rounded_exp(double x);
double correctly_rounded_sin(double x);
double correctly_rounded_cos(double x);
double correctly_rounded_sin_pi(double x); // sin(pi x)
double correctly_rounded_cos_pi(double x); // cos(pi x)

// exp, sin and sin(pi x) over an array, as the profiles take them:
// values[i] = f(x[i]), with the bits of one call each, several at a time in
// vector lanes (cos and cos(pi x) have lanes too, which the tests and the
// bench reach through detail::evaluate_in_lanes). x and values have one size
// and may be the same array.
void correctly_rounded_exp_array(std::span<const double> x, std::span<double> values);
void correctly_rounded_sin_array(std::span<const double> x, std::span<double> values);
void correctly_rounded_sin_pi_array(std::span<const double> x, std::span<double> values);

double correctly_rounded_log2(double x);
double correctly_rounded_atan2(double y, double x);
double correctly_rounded_erf(double x);

// The rest of what a user's expression may call.
double correctly_rounded_tan(double x);
double correctly_rounded_asin(double x);
double correctly_rounded_acos(double x);
double correctly_rounded_atan(double x);
double correctly_rounded_sinh(double x);
double correctly_rounded_cosh(double x);
double correctly_rounded_tanh(double x);
double correctly_rounded_asinh(double x);
double correctly_rounded_acosh(double x);
double correctly_rounded_atanh(double x);
double correctly_rounded_log(double x); // natural
double correctly_rounded_log10(double x);
double correctly_rounded_pow(double x, double y);

} // namespace lab
