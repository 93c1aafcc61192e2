#pragma once

// The steps of the correctly rounded functions' fast path, written once for a
// double and for a vector of doubles (GCC's vector extension, lane by lane):
// double-double arithmetic, the reductions, the polynomials and the tables.
// Each step is the same IEEE operations in the same order whatever T is, and
// a vector lane rounds as a scalar does (the build forbids contraction into
// fused multiply-adds), so a lane computes what one call computes. Private to
// correctly_rounded.cpp and correctly_rounded_lanes.cpp.
//
// correctly_rounded_lanes.cpp is compiled once for each vector width, with
// that width's instructions, so every function here has internal linkage
// (each file its own copy, never another width's) and the tables are plain
// arrays.

namespace lab::detail {

template <class T>
struct double_double_of {
    T hi;
    T lo;
};
using double_double = double_double_of<double>;

// Every step is inlined into its caller, which for the lanes is a loop built
// for one vector width.
#define LAB_STEP [[gnu::always_inline]] static inline

// hi + lo = a + b exactly, for |a| >= |b| or a = 0 (Dekker).
template <class T>
LAB_STEP double_double_of<T> fast_two_sum(T a, T b)
{
    const T s = a + b;
    return {s, b - (s - a)};
}

// hi + lo = a + b exactly, for any a and b (Knuth).
template <class T>
LAB_STEP double_double_of<T> two_sum(T a, T b)
{
    const T s = a + b;
    const T b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}

// hi + lo = a exactly, each with at most 26 significant bits (Veltkamp);
// |a| stays far below 2^996, so the product cannot overflow.
template <class T>
LAB_STEP double_double_of<T> split(T a)
{
    const T c = 0x1.0000002p27 * a; // 2^27 + 1
    const T hi = c - (c - a);
    return {hi, a - hi};
}

// hi + lo = a * b exactly, where nothing underflows (Dekker); the fused
// multiply-add that would do this in two operations is not allowed.
template <class T>
LAB_STEP double_double_of<T> two_product(T a, T b)
{
    const T p = a * b;
    const double_double_of<T> as = split(a);
    const double_double_of<T> bs = split(b);
    const T error = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, error};
}

// Relative error below 2^-104 times (|x| + |y|) / |x + y|.
template <class T>
LAB_STEP double_double_of<T> add(double_double_of<T> x, double_double_of<T> y)
{
    const double_double_of<T> s = two_sum(x.hi, y.hi);
    return fast_two_sum(s.hi, s.lo + (x.lo + y.lo));
}

// add's sum, to the bit, where |x.hi| >= |y.hi| or x.hi = 0: the first
// two-sum is then exact in Dekker's shorter form, as in Knuth's.
template <class T>
LAB_STEP double_double_of<T> add_ordered(double_double_of<T> x, double_double_of<T> y)
{
    const double_double_of<T> s = fast_two_sum(x.hi, y.hi);
    return fast_two_sum(s.hi, s.lo + (x.lo + y.lo));
}

// Relative error below 2^-102.
template <class T>
LAB_STEP double_double_of<T> multiply(double_double_of<T> x, double_double_of<T> y)
{
    const double_double_of<T> p = two_product(x.hi, y.hi);
    return fast_two_sum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

template <class T>
LAB_STEP double_double_of<T> multiply(double_double_of<T> x, T y)
{
    const double_double_of<T> p = two_product(x.hi, y);
    return fast_two_sum(p.hi, p.lo + x.lo * y);
}

template <class T>
LAB_STEP double_double_of<T> negated(double_double_of<T> x)
{
    return {-x.hi, -x.lo};
}

// The integer nearest t, ties to even, for |t| < 2^51: adding 1.5 * 2^52
// leaves no fraction bits, and the sum is rounded to nearest. Exact, inline
// and the same everywhere, unlike a call into the C library.
inline constexpr double integer_shifter = 0x1.8p52;

template <class T>
LAB_STEP T nearest_integer(T t)
{
    return (t + integer_shifter) - integer_shifter;
}

// The constants of the reductions and the tables, computed once with MPFR to
// 256 bits and then rounded: a part of a constant split into several doubles
// is rounded to the number of bits that keeps its products with the reduction
// integer exact.
inline constexpr int exp_steps_per_octave = 128; // exp: x = (128 k + j) ln2 / 128 + r
inline constexpr int sin_table_steps = 256;      // sin, cos: r = i / 256 + b
inline constexpr int sin_table_size = 208;       // i <= 0.79 * 256 < 208

// sin(i / 256) and cos(i / 256), side by side so that a vector lane loads both
// at once.
struct sin_cos_step {
    double_double sin;
    double_double cos;
};

struct fast_path_constants {
    double steps_per_ln2;       // 128 / ln 2, to a double
    double ln2_by_steps[3];     // ln2 / 128 in 35 + 35 + 53 bits
    double two_by_pi;           // 2 / pi, to a double
    double half_pi[4];          // pi / 2 in 33 + 33 + 33 + 53 bits
    double_double pi;
    double_double power_of_two[exp_steps_per_octave]; // 2^(j / 128)
    alignas(4 * sizeof(double)) sin_cos_step sin_cos_of_step[sin_table_size];
};

// Built by the first call, thread-safely.
const fast_path_constants& fast_path_tables();

// ---- exp ----
//
// x = (128 k + j) ln2 / 128 + r with |r| <= ln2 / 256 < 2^-8.5, and
// exp(x) = 2^k * 2^(j/128) * (1 + e), e = exp(r) - 1. Errors, relative:
//   r: ln2/128 to 123 bits times |128 k + j| < 2^17.2, and the roundings of
//      the low parts: below 2^-100;
//   e: Taylor to r^7/7!, the rest below r^8/8! < 2^-83; r + r^2/2 in
//      double-double, the terms from r^3/6 (< 2^-28.2) in double with a
//      relative error below 6 * 2^-53: below 2^-78.5;
//   2^(j/128) to 2^-106, the double-double products and sums to 2^-100.
// In all below 2^-78; the test allows 2^-68. The rounding is tested before
// the scaling by 2^k, which is exact: for -708 <= x <= 709 the result lies
// between 2^-1021.5 and 2^1023, normal.

inline constexpr double exp_bound = 0x1p-68;

// x - k ln2/128: the first two products are exact, the third is tiny.
template <class T>
LAB_STEP double_double_of<T> exp_reduced_argument(T x, T k, const fast_path_constants& c)
{
    const double_double_of<T> first = two_sum(x, -(k * c.ln2_by_steps[0]));
    const double_double_of<T> second = two_sum(first.hi, -(k * c.ln2_by_steps[1]));
    const T low = (first.lo + second.lo) - k * c.ln2_by_steps[2];
    return two_sum(second.hi, low);
}

// exp(r) - 1 for |r| < 2^-8.5.
template <class T>
LAB_STEP double_double_of<T> exp_minus_one_near_zero(double_double_of<T> r)
{
    const double_double_of<T> square = two_product(r.hi, r.hi);
    const T square_lo = square.lo + 2.0 * r.hi * r.lo;
    const T cube_terms =
        square.hi * r.hi *
        (1.0 / 6 + r.hi * (1.0 / 24 + r.hi * (1.0 / 120 + r.hi * (1.0 / 720 + r.hi * (1.0 / 5040)))));
    const double_double_of<T> lead = fast_two_sum(r.hi, 0.5 * square.hi);
    return fast_two_sum(lead.hi, lead.lo + (r.lo + (0.5 * square_lo + cube_terms)));
}

// 2^(j/128) (1 + e).
template <class T>
LAB_STEP double_double_of<T> exp_from_table(double_double_of<T> power, double_double_of<T> e)
{
    return add(power, multiply(power, e));
}

// ---- sin and cos ----
//
// x = k pi/2 + r with |r| <= pi/4 (a little more from the rounding of
// x * 2/pi), then r = i/256 + b with |b| <= 2^-9 and sin(r), cos(r) from the
// table at i/256 and the polynomials of b:
//   sin(b) = b + b^3 (-1/6 + b^2/120 - b^4/5040), the rest below 2^-90 |b|;
//   cos(b) - 1 = -b^2/2 + b^4 (1/24 - b^2/720), the rest below 2^-87;
//   b^2/2 exactly from a two-product; the terms from b^3 and b^4 in double,
//   relative error below 6 * 2^-53 of terms below 2^-20.5 |b| and 2^-40.5:
//   below 2^-71 of sin(r) (for i > 0, |b| <= |r|), below 2^-90 of cos(r);
//   the table to 2^-106, the double-double sums (cancelling at most half of
//   sin(i/256) cos(b)) and products to 2^-100.
// The reduction: x - k P1 is exact (Sterbenz), pi/2 to 151 bits times
// |k| < 2^20 and the roundings of the low parts leave an absolute error below
// 2^-129 + 2^-104 |r|; with k != 0 a |r| below 2^-40 goes to MPFR, so the
// relative error of r stays below 2^-88. A relative error d of r changes
// sin(r) and cos(r) by at most d relative for |r| <= pi/4 + 2^-30. In all
// below 2^-70.8; the test allows 2^-67.
//
// sin(pi x) and cos(pi x) reduce exactly instead: pi x = pi r + n pi/2 with
// n = round(2x) and r = x - n/2 (for |x| >= 1/4, r is a multiple of ulp(x)
// no larger than |x|; below, r = x), and pi r in double-double to 2^-104.

inline constexpr double sin_cos_bound = 0x1p-67;

template <class T>
LAB_STEP double_double_of<T> sin_cos_reduced_argument(T x, T k, const fast_path_constants& c)
{
    const double_double_of<T> first = two_sum(x, -(k * c.half_pi[0]));
    const double_double_of<T> second = two_sum(first.hi, -(k * c.half_pi[1]));
    const double_double_of<T> third = two_sum(second.hi, -(k * c.half_pi[2]));
    const T low = ((first.lo + second.lo) + third.lo) - k * c.half_pi[3];
    return two_sum(third.hi, low);
}

template <class T>
struct table_split {
    double_double_of<T> sin_a; // sin(i/256), signed as r
    double_double_of<T> cos_a; // cos(i/256)
    double_double_of<T> sin_b;
    double_double_of<T> cos_b_minus_one;
};

// sin(b) and cos(b) - 1 for |b| <= 2^-9.
template <class T>
LAB_STEP void set_polynomials_of(double_double_of<T> b, table_split<T>& s)
{
    const T b2 = b.hi * b.hi;
    const T cube_terms = b2 * b.hi * (-1.0 / 6 + b2 * (1.0 / 120 - b2 * (1.0 / 5040)));
    const double_double_of<T> sin_lead = fast_two_sum(b.hi, cube_terms);
    s.sin_b = fast_two_sum(sin_lead.hi, sin_lead.lo + b.lo);

    const double_double_of<T> square = two_product(b.hi, b.hi);
    const T square_lo = square.lo + 2.0 * b.hi * b.lo;
    const T fourth_terms = square.hi * square.hi * (1.0 / 24 - square.hi * (1.0 / 720));
    const double_double_of<T> cos_lead = fast_two_sum(-0.5 * square.hi, fourth_terms);
    s.cos_b_minus_one = fast_two_sum(cos_lead.hi, cos_lead.lo - 0.5 * square_lo);
}

// sin(a + b) = sin a + (cos a sin b + sin a (cos b - 1)).
template <class T>
LAB_STEP double_double_of<T> sin_near_zero(const table_split<T>& s)
{
    return add(s.sin_a, add(multiply(s.cos_a, s.sin_b), multiply(s.sin_a, s.cos_b_minus_one)));
}

// cos(a + b) = cos a + (cos a (cos b - 1) - sin a sin b).
template <class T>
LAB_STEP double_double_of<T> cos_near_zero(const table_split<T>& s)
{
    return add(s.cos_a, add(multiply(s.cos_a, s.cos_b_minus_one), negated(multiply(s.sin_a, s.sin_b))));
}

// The rounding test: y = hi + lo with |lo| <= ulp(hi), and |true value - y|
// <= bound * |hi| / 2. The test widens y by bound * |hi| both ways; the
// margin of the factor 2 covers the rounding of the widened lows (about
// 2^-105 |hi|). Rounding to nearest is monotone, so if both ends round to one
// double, so does every real between them, the true value among them. Right
// for a y whose double is normal; subnormal results are kept from here.
template <class T>
struct widened {
    T below;
    T above;
};

template <class T>
LAB_STEP widened<T> widened_ends(double_double_of<T> y, T magnitude, double bound)
{
    const T widening = bound * magnitude;
    return {y.hi + (y.lo - widening), y.hi + (y.lo + widening)};
}

} // namespace lab::detail
