#pragma once

// Correctly rounded elementary functions. The C library's differ between
// builds in the last bit, and these values feed the lab's results. Each is
// the double nearest the true value, with IEEE's subnormals, overflow to inf
// and NaN; each is safe to call from several threads at once.

namespace lab {

double exact_exp(double x);
double exact_sin(double x);
double exact_cos(double x);
double exact_sin_pi(double x); // sin(pi x)
double exact_cos_pi(double x); // cos(pi x)
double exact_log2(double x);
double exact_atan2(double y, double x);
double exact_erf(double x);

// The rest of what a user's expression may call.
double exact_tan(double x);
double exact_asin(double x);
double exact_acos(double x);
double exact_atan(double x);
double exact_sinh(double x);
double exact_cosh(double x);
double exact_tanh(double x);
double exact_asinh(double x);
double exact_acosh(double x);
double exact_atanh(double x);
double exact_log(double x); // natural
double exact_log10(double x);
double exact_pow(double x, double y);

} // namespace lab
