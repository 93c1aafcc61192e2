#include "lab/correctly_rounded.h"
#include "lab/correctly_rounded_detail.h"

#include "correctly_rounded_steps.h"

#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// ---- the fast path --------------------------------------------------------
//
// Ziv's strategy: a value y = hi + lo in double-double arithmetic whose
// relative error is proven below a bound, then the test whether every real
// within that bound of y rounds to the same double. Where it does, that
// double is the correctly rounded value; where it does not (about once in
// 2^13 calls) MPFR decides. Every operation is one IEEE double operation
// rounded on its own (the build forbids contraction into fused
// multiply-adds), so the bits, and which calls fall back, are the same on
// every build. Every value the fast path returns is a normal double: results
// that could be subnormal, zero, infinite or NaN go to MPFR. The steps and
// their error bounds are in correctly_rounded_steps.h, shared with the
// arrays' lanes.

using detail::double_double;
using detail::fast_path_constants;
using detail::exp_steps_per_octave;
using detail::sin_table_size;
using detail::sin_table_steps;

std::optional<double> rounded_if_certain(double_double y, double bound)
{
    const detail::widened<double> ends = detail::widened_ends(y, std::fabs(y.hi), bound);
    if (ends.below != ends.above)
        return std::nullopt;
    return ends.below;
}

// The tables are computed with MPFR to 256 bits and then rounded.
constexpr mpfr_prec_t table_precision = 256;

// Rounds v to `bits` bits as the next part of a split constant, and leaves
// in v what is left of it.
double take_part(mpfr_ptr v, mpfr_prec_t bits)
{
    mpfr_t part;
    mpfr_init2(part, bits);
    mpfr_set(part, v, MPFR_RNDN);
    mpfr_sub(v, v, part, MPFR_RNDN);
    const double value = mpfr_get_d(part, MPFR_RNDN);
    mpfr_clear(part);
    return value;
}

// The double nearest v and the double nearest what remains: v to about 2^-106.
double_double as_double_double(mpfr_srcptr v)
{
    mpfr_t rest;
    mpfr_init2(rest, table_precision);
    const double hi = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(rest, v, hi, MPFR_RNDN);
    const double lo = mpfr_get_d(rest, MPFR_RNDN);
    mpfr_clear(rest);
    return {hi, lo};
}

fast_path_constants computed_constants()
{
    fast_path_constants c{};
    mpfr_t v, w;
    mpfr_inits2(table_precision, v, w, static_cast<mpfr_ptr>(nullptr));

    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_div_ui(v, v, exp_steps_per_octave, MPFR_RNDN);
    mpfr_ui_div(w, 1, v, MPFR_RNDN);
    c.steps_per_ln2 = mpfr_get_d(w, MPFR_RNDN);
    // |k| < 2^18 for |x| < 710, so k times a 35-bit part is exact.
    c.ln2_by_steps[0] = take_part(v, 35);
    c.ln2_by_steps[1] = take_part(v, 35);
    c.ln2_by_steps[2] = take_part(v, 53);

    mpfr_const_pi(v, MPFR_RNDN);
    c.pi = as_double_double(v);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    mpfr_ui_div(w, 1, v, MPFR_RNDN);
    c.two_by_pi = mpfr_get_d(w, MPFR_RNDN);
    // |k| < 2^20 for |x| < 2^20, so k times a 33-bit part is exact.
    c.half_pi[0] = take_part(v, 33);
    c.half_pi[1] = take_part(v, 33);
    c.half_pi[2] = take_part(v, 33);
    c.half_pi[3] = take_part(v, 53);

    for (int j = 0; j < exp_steps_per_octave; ++j) {
        mpfr_set_si(w, j, MPFR_RNDN);
        mpfr_div_ui(w, w, exp_steps_per_octave, MPFR_RNDN);
        mpfr_exp2(v, w, MPFR_RNDN);
        c.power_of_two[static_cast<std::size_t>(j)] = as_double_double(v);
    }
    for (int i = 0; i < sin_table_size; ++i) {
        mpfr_set_si(w, i, MPFR_RNDN);
        mpfr_div_ui(w, w, sin_table_steps, MPFR_RNDN);
        mpfr_sin(v, w, MPFR_RNDN);
        c.sin_cos_of_step[static_cast<std::size_t>(i)].sin = as_double_double(v);
        mpfr_cos(v, w, MPFR_RNDN);
        c.sin_cos_of_step[static_cast<std::size_t>(i)].cos = as_double_double(v);
    }
    mpfr_clears(v, w, static_cast<mpfr_ptr>(nullptr));
    // The thread that builds the tables may never use MPFR again, and would
    // keep its cached pi and log 2 to the end of the process.
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    return c;
}

} // namespace

const fast_path_constants& detail::fast_path_tables()
{
    static const fast_path_constants c = computed_constants();
    return c;
}

namespace {

// 2^k for -1022 <= k <= 1023, built from its bits.
double power_of_two(std::int64_t k)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(1023 + k) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

detail::table_split<double> split_at_table_step(double_double r, const fast_path_constants& c)
{
    const double steps = detail::nearest_integer(std::fabs(r.hi) * sin_table_steps);
    const auto i = static_cast<std::size_t>(steps);
    const double a = std::copysign(steps / sin_table_steps, r.hi);
    // r.hi - a is exact: a is a multiple of 2^-8 within 2^-9 of r.hi.
    const double_double b = detail::two_sum(r.hi - a, r.lo);
    detail::table_split<double> s{};
    const detail::sin_cos_step& step = c.sin_cos_of_step[i];
    s.sin_a = r.hi < 0 ? detail::negated(step.sin) : step.sin;
    s.cos_a = step.cos;
    detail::set_polynomials_of(b, s);
    return s;
}

// sin(r + quadrant pi/2).
double_double sin_in_quadrant(double_double r, std::int64_t quadrant, const fast_path_constants& c)
{
    const detail::table_split<double> s = split_at_table_step(r, c);
    switch (quadrant & 3) {
    case 0: return detail::sin_near_zero(s);
    case 1: return detail::cos_near_zero(s);
    case 2: return detail::negated(detail::sin_near_zero(s));
    default: return detail::negated(detail::cos_near_zero(s));
    }
}

// The reduction's quadrant and remainder; nothing where the remainder is too
// small for the reduction's absolute error or x is out of its range.
struct quarter_turns {
    std::int64_t quadrant;
    double_double r;
};

std::optional<quarter_turns> reduced_by_half_pi(double x, const fast_path_constants& c)
{
    // Zeros, tiny x (whose products would underflow), large x, inf and NaN.
    if (!(std::fabs(x) >= 0x1p-200 && std::fabs(x) < 0x1p20))
        return std::nullopt;
    const double k = detail::nearest_integer(x * c.two_by_pi);
    const double_double r = detail::sin_cos_reduced_argument(x, k, c);
    if (k != 0 && std::fabs(r.hi) < 0x1p-40)
        return std::nullopt;
    return quarter_turns{static_cast<std::int64_t>(k), r};
}

// pi x = pi r + n pi/2, exactly reduced; a zero r gives a zero or a one,
// whose sign and exactness MPFR settles.
std::optional<quarter_turns> reduced_by_half(double x, const fast_path_constants& c)
{
    if (!(std::fabs(x) >= 0x1p-200 && std::fabs(x) < 0x1p40))
        return std::nullopt;
    const double n = detail::nearest_integer(2.0 * x);
    const double r = x - 0.5 * n;
    if (r == 0.0)
        return std::nullopt;
    return quarter_turns{static_cast<std::int64_t>(n), detail::multiply(c.pi, r)};
}

// sin(r + (quadrant + shift) pi/2), rounded where the bound settles it: a
// shift of 1 gives the cosine.
std::optional<double> rounded_sin(const std::optional<quarter_turns>& reduced, std::int64_t shift,
                                  const fast_path_constants& c)
{
    if (!reduced)
        return std::nullopt;
    return rounded_if_certain(sin_in_quadrant(reduced->r, reduced->quadrant + shift, c), detail::sin_cos_bound);
}

// The fast path where its error bound settles the double, MPFR where not.
double fast_or_mpfr(std::optional<double> (*fast)(double), double (*mpfr)(double), double x)
{
    const std::optional<double> value = fast(x);
    return value ? *value : mpfr(x);
}

} // namespace

namespace detail {

std::optional<double> fast_exp(double x)
{
    // Beyond, the result is subnormal, zero or infinite; NaN fails too.
    if (!(x >= -708.0 && x <= 709.0))
        return std::nullopt;
    const fast_path_constants& c = fast_path_tables();
    const double steps = nearest_integer(x * c.steps_per_ln2);
    const auto n = static_cast<std::int64_t>(steps);
    const std::int64_t k = n >> 7; // floor(n / 128)
    const std::int64_t j = n & (exp_steps_per_octave - 1);
    const double_double e = exp_minus_one_near_zero(exp_reduced_argument(x, steps, c));
    const double_double y = exp_from_table(c.power_of_two[static_cast<std::size_t>(j)], e);
    const std::optional<double> rounded = rounded_if_certain(y, exp_bound);
    if (!rounded)
        return std::nullopt;
    return *rounded * power_of_two(k);
}

std::optional<double> fast_sin(double x)
{
    const fast_path_constants& c = fast_path_tables();
    return rounded_sin(reduced_by_half_pi(x, c), 0, c);
}

std::optional<double> fast_cos(double x)
{
    const fast_path_constants& c = fast_path_tables();
    return rounded_sin(reduced_by_half_pi(x, c), 1, c);
}

std::optional<double> fast_sin_pi(double x)
{
    const fast_path_constants& c = fast_path_tables();
    return rounded_sin(reduced_by_half(x, c), 0, c);
}

std::optional<double> fast_cos_pi(double x)
{
    const fast_path_constants& c = fast_path_tables();
    return rounded_sin(reduced_by_half(x, c), 1, c);
}

double mpfr_rounded_exp(double x) { return correctly_rounded(mpfr_exp, x); }
double mpfr_rounded_sin(double x) { return correctly_rounded(mpfr_sin, x); }
double mpfr_rounded_cos(double x) { return correctly_rounded(mpfr_cos, x); }
double mpfr_rounded_sin_pi(double x) { return correctly_rounded(mpfr_sinpi, x); }
double mpfr_rounded_cos_pi(double x) { return correctly_rounded(mpfr_cospi, x); }

} // namespace detail

double correctly_rounded_exp(double x) { return fast_or_mpfr(detail::fast_exp, detail::mpfr_rounded_exp, x); }
double correctly_rounded_sin(double x) { return fast_or_mpfr(detail::fast_sin, detail::mpfr_rounded_sin, x); }
double correctly_rounded_cos(double x) { return fast_or_mpfr(detail::fast_cos, detail::mpfr_rounded_cos, x); }
double correctly_rounded_sin_pi(double x) { return fast_or_mpfr(detail::fast_sin_pi, detail::mpfr_rounded_sin_pi, x); }
double correctly_rounded_cos_pi(double x) { return fast_or_mpfr(detail::fast_cos_pi, detail::mpfr_rounded_cos_pi, x); }
double correctly_rounded_log2(double x) { return correctly_rounded(mpfr_log2, x); }
double correctly_rounded_atan2(double y, double x) { return correctly_rounded(mpfr_atan2, y, x); }
double correctly_rounded_erf(double x) { return correctly_rounded(mpfr_erf, x); }

double correctly_rounded_tan(double x) { return correctly_rounded(mpfr_tan, x); }
double correctly_rounded_asin(double x) { return correctly_rounded(mpfr_asin, x); }
double correctly_rounded_acos(double x) { return correctly_rounded(mpfr_acos, x); }
double correctly_rounded_atan(double x) { return correctly_rounded(mpfr_atan, x); }
double correctly_rounded_sinh(double x) { return correctly_rounded(mpfr_sinh, x); }
double correctly_rounded_cosh(double x) { return correctly_rounded(mpfr_cosh, x); }
double correctly_rounded_tanh(double x) { return correctly_rounded(mpfr_tanh, x); }
double correctly_rounded_asinh(double x) { return correctly_rounded(mpfr_asinh, x); }
double correctly_rounded_acosh(double x) { return correctly_rounded(mpfr_acosh, x); }
double correctly_rounded_atanh(double x) { return correctly_rounded(mpfr_atanh, x); }
double correctly_rounded_log(double x) { return correctly_rounded(mpfr_log, x); }
double correctly_rounded_log10(double x) { return correctly_rounded(mpfr_log10, x); }
// x^2, the commonest power in a profile, is one IEEE product: the exact
// square rounded once, which is MPFR's value, its subnormals, overflow, zeros,
// infinities and NaN included.
double correctly_rounded_pow(double x, double y) { return y == 2.0 ? x * x : correctly_rounded(mpfr_pow, x, y); }

} // namespace lab
