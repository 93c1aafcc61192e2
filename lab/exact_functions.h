#pragma once

// Correctly rounded elementary functions. The C library's differ between
// builds in the last bit, and these values feed the lab's results.

namespace lab {

double exact_exp(double x);
double exact_sin(double x);
double exact_cos(double x);
double exact_sin_pi(double x); // sin(pi x)
double exact_cos_pi(double x); // cos(pi x)
double exact_log2(double x);
double exact_atan2(double y, double x);
double exact_erf(double x);

} // namespace lab
