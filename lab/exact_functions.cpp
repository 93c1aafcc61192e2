#include "lab/exact_functions.h"

#include <mpfr.h>

namespace lab {
namespace {

// A double as MPFR sees it: 53 bits, exponents from the smallest subnormal,
// 2^-1074 = 0.5 * 2^-1073, to the largest finite value, below 2^1024.
constexpr mpfr_prec_t double_precision = 53;
constexpr mpfr_exp_t double_emin = -1073;
constexpr mpfr_exp_t double_emax = 1024;

// MPFR's exponent range is per thread in a thread-safe build; it is narrowed
// for one call and put back, so that other MPFR users in the process keep
// theirs.
class double_exponent_range {
public:
    double_exponent_range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        mpfr_set_emin(double_emin);
        mpfr_set_emax(double_emax);
    }
    ~double_exponent_range()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    double_exponent_range(const double_exponent_range&) = delete;
    double_exponent_range& operator=(const double_exponent_range&) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

// One set of operands per thread, so that a call allocates nothing. A thread
// that ends also frees the constants (pi, log 2) MPFR cached for it.
struct scratch_numbers {
    mpfr_t first;
    mpfr_t second;
    mpfr_t result;

    scratch_numbers() { mpfr_inits2(double_precision, first, second, result, static_cast<mpfr_ptr>(nullptr)); }
    ~scratch_numbers()
    {
        mpfr_clears(first, second, result, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    scratch_numbers(const scratch_numbers&) = delete;
    scratch_numbers& operator=(const scratch_numbers&) = delete;
};

scratch_numbers& thread_scratch()
{
    thread_local scratch_numbers numbers;
    return numbers;
}

// Rounded once to 53 bits in the double range, then once more where the
// result is subnormal, so that it lands where IEEE arithmetic would put it.
double to_double(mpfr_ptr result, int ternary)
{
    mpfr_subnormalize(result, ternary, MPFR_RNDN);
    return mpfr_get_d(result, MPFR_RNDN);
}

using mpfr_function1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using mpfr_function2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

double correctly_rounded(mpfr_function1 function, double x)
{
    scratch_numbers& numbers = thread_scratch();
    const double_exponent_range range;
    mpfr_set_d(numbers.first, x, MPFR_RNDN);
    return to_double(numbers.result, function(numbers.result, numbers.first, MPFR_RNDN));
}

double correctly_rounded(mpfr_function2 function, double x, double y)
{
    scratch_numbers& numbers = thread_scratch();
    const double_exponent_range range;
    mpfr_set_d(numbers.first, x, MPFR_RNDN);
    mpfr_set_d(numbers.second, y, MPFR_RNDN);
    return to_double(numbers.result, function(numbers.result, numbers.first, numbers.second, MPFR_RNDN));
}

} // namespace

double exact_exp(double x) { return correctly_rounded(mpfr_exp, x); }
double exact_sin(double x) { return correctly_rounded(mpfr_sin, x); }
double exact_cos(double x) { return correctly_rounded(mpfr_cos, x); }
double exact_sin_pi(double x) { return correctly_rounded(mpfr_sinpi, x); }
double exact_cos_pi(double x) { return correctly_rounded(mpfr_cospi, x); }
double exact_log2(double x) { return correctly_rounded(mpfr_log2, x); }
double exact_atan2(double y, double x) { return correctly_rounded(mpfr_atan2, y, x); }
double exact_erf(double x) { return correctly_rounded(mpfr_erf, x); }

double exact_tan(double x) { return correctly_rounded(mpfr_tan, x); }
double exact_asin(double x) { return correctly_rounded(mpfr_asin, x); }
double exact_acos(double x) { return correctly_rounded(mpfr_acos, x); }
double exact_atan(double x) { return correctly_rounded(mpfr_atan, x); }
double exact_sinh(double x) { return correctly_rounded(mpfr_sinh, x); }
double exact_cosh(double x) { return correctly_rounded(mpfr_cosh, x); }
double exact_tanh(double x) { return correctly_rounded(mpfr_tanh, x); }
double exact_asinh(double x) { return correctly_rounded(mpfr_asinh, x); }
double exact_acosh(double x) { return correctly_rounded(mpfr_acosh, x); }
double exact_atanh(double x) { return correctly_rounded(mpfr_atanh, x); }
double exact_log(double x) { return correctly_rounded(mpfr_log, x); }
double exact_log10(double x) { return correctly_rounded(mpfr_log10, x); }
double exact_pow(double x, double y) { return correctly_rounded(mpfr_pow, x, y); }

} // namespace lab
