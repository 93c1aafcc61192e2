// The correctly rounded exp, sin, cos, sin(pi x) and cos(pi x) over an array,
// several values at once in vector lanes: the fast path's steps of
// correctly_rounded_steps.h on a vector of doubles, with its rounding test in
// every lane. A lane whose test fails, or whose argument is outside the fast
// path's range, takes the one-value function, fast path and MPFR, so that
// every value has the bits of one call.
//
// This file is compiled once for each width the build has, with
// LAB_LANE_COUNT lanes and that width's instructions (lab/CMakeLists.txt):
// two lanes with the target's own vectors (SSE2 on x86-64, WebAssembly SIMD
// on the page), four with AVX2 and eight with AVX-512, never FMA. It uses no
// inline function of another file, whose one copy in the program could then
// be this width's.

#include "correctly_rounded_lanes.h"

#include "lab/correctly_rounded.h"

#include "correctly_rounded_steps.h"
#include "lanes.h"

#include <cstddef>
#include <cstdint>

namespace lab {
namespace {

using detail::double_double;
using detail::double_double_of;
using detail::fast_path_constants;
using detail::lane_function;
using namespace lanes;

// The lanes' values and which of them the fast path settled (all ones).
template <class V>
struct lane_values {
    V value;
    integers_of<V> settled;
};

// The quadrant n of x = r + n pi/2 (for exp, the step n of x = r + n ln2 /
// 128), the remainder, and the lanes whose argument the fast path takes.
template <class V>
struct reduced_lanes {
    integers_of<V> in_range;
    integers_of<V> quadrant;
    double_double_of<V> r;
};

// exp as fast_exp: the range, n = round(128 x / ln 2) and the remainder r.
template <class V>
LAB_STEP reduced_lanes<V> reduced_by_log_steps(V x, const fast_path_constants& c)
{
    using I = integers_of<V>;
    const I in_range = (x >= -708.0) & (x <= 709.0); // NaN fails
    const V safe = select(in_range, x, V{});
    const V steps = detail::nearest_integer(safe * c.steps_per_ln2);
    return {in_range, integer_of(steps), detail::exp_reduced_argument(safe, steps, c)};
}

// Then the table step j = n mod 128 and 2^k with k = floor(n / 128), whose
// scaling of a normal result to a normal result is exact and is made by
// adding k to the rounded value's exponent.
template <class V>
LAB_STEP lane_values<V> exp_in_lanes(const reduced_lanes<V>& reduced, const fast_path_constants& c)
{
    using I = integers_of<V>;
    const I n = reduced.quadrant;
    // (n >> 7) << 52 without an arithmetic shift of 64-bit lanes, which SSE2
    // lacks: the low 7 bits of n shifted up by 45 fall below bit 52.
    const I exponent_step = (n << 45) & -(std::int64_t{1} << 52);
    const double_double_of<V> e = detail::exp_minus_one_near_zero(reduced.r);
    const double_double_of<V> y =
        detail::exp_from_table(gathered<V>(c.power_of_two, n & (detail::exp_steps_per_octave - 1)), e);
    const detail::widened<V> ends = detail::widened_ends(y, magnitude(y.hi), detail::exp_bound);
    return {real<V>(bits(ends.below) + exponent_step), reduced.in_range & (ends.below == ends.above)};
}

// As reduced_by_half_pi: zeros, tiny x (whose products would underflow),
// |x| >= 2^20, inf and NaN go to the one-value path, and so does a
// remainder below 2^-40 beside a nonzero multiple of pi/2.
template <class V>
LAB_STEP reduced_lanes<V> reduced_by_half_pi(V x, const fast_path_constants& c)
{
    using I = integers_of<V>;
    const V size = magnitude(x);
    const I in_range = (size >= 0x1p-200) & (size < 0x1p20);
    const V safe = select(in_range, x, splat<V>(1.0));
    const V k = detail::nearest_integer(safe * c.two_by_pi);
    const double_double_of<V> r = detail::sin_cos_reduced_argument(safe, k, c);
    return {in_range & ((k == 0.0) | (magnitude(r.hi) >= 0x1p-40)), integer_of(k), r};
}

// As reduced_by_half: pi x = pi r + n pi/2 exactly, and a zero r, which gives
// an exact zero or one, goes to the one-value path.
template <class V>
LAB_STEP reduced_lanes<V> reduced_by_half(V x, const fast_path_constants& c)
{
    using I = integers_of<V>;
    const V size = magnitude(x);
    const I in_range = (size >= 0x1p-200) & (size < 0x1p40);
    const V safe = select(in_range, x, splat<V>(0.25));
    const V n = detail::nearest_integer(2.0 * safe);
    const V r = safe - 0.5 * n;
    const double_double_of<V> pi{splat<V>(c.pi.hi), splat<V>(c.pi.lo)};
    return {in_range & (r != 0.0), integer_of(n), detail::multiply(pi, r)};
}

// sin(r + (quadrant + shift) pi/2) as sin_in_quadrant, every lane in its own
// quadrant: with P, Q = sin a, cos a in an even quadrant and cos a, -sin a in
// an odd one, P + (Q sin b + P (cos b - 1)) is sin_near_zero's sum or
// cos_near_zero's, the same operations on the same magnitudes (negation and
// the order of two summands change no rounding), so the same error bound.
template <class V>
LAB_STEP lane_values<V> sin_in_lanes(const reduced_lanes<V>& reduced, int shift, const fast_path_constants& c)
{
    using I = integers_of<V>;
    const double_double_of<V> r = reduced.r;
    const V steps = detail::nearest_integer(magnitude(r.hi) * detail::sin_table_steps);
    const I i = integer_of(steps);
    // steps / 256, exact as the one-value path's division.
    const V a = with_sign_of(steps * (1.0 / detail::sin_table_steps), r.hi);
    detail::table_split<V> s{};
    const two_pairs<V> step = gathered_two<V>(c.sin_cos_of_step, i);
    s.sin_a = select_pair<V>(r.hi < 0.0, detail::negated(step.first), step.first);
    s.cos_a = step.second;
    // r.hi - a is exact, and a multiple of ulp(r.hi) as a is: 0, or at least
    // twice |r.lo|, so the short two-sum is exact.
    detail::set_polynomials_of(detail::fast_two_sum(r.hi - a, r.lo), s);

    const I quadrant = (reduced.quadrant + shift) & 3;
    const I odd = (quadrant & 1) != 0;
    const double_double_of<V> p = select_pair<V>(odd, s.cos_a, s.sin_a);
    const double_double_of<V> q = select_pair<V>(odd, detail::negated(s.sin_a), s.cos_a);
    // The sums in the short form: |Q sin b| is at least twice |P (cos b - 1)|
    // (|b| <= 2^-9, and |sin a| >= 2^-8.01 where it is not 0), and |P|, at
    // least sin(1/256) or 0 in an even quadrant and cos(0.82) in an odd one,
    // is above the rest's |b| + b^2.
    const double_double_of<V> sum = detail::add_ordered(
        p, detail::add_ordered(detail::multiply(q, s.sin_b), detail::multiply(p, s.cos_b_minus_one)));
    const double_double_of<V> y = select_pair<V>((quadrant & 2) != 0, detail::negated(sum), sum);
    const detail::widened<V> ends = detail::widened_ends(y, magnitude(y.hi), detail::sin_cos_bound);
    return {ends.below, reduced.in_range & (ends.below == ends.above)};
}

// A function's evaluation in two halves, so that a block of packs is reduced
// before any is finished: each half is a shorter chain of dependent
// operations, and the processor overlaps more of them.
template <lane_function f, class V>
LAB_STEP reduced_lanes<V> reduced_for(V x, const fast_path_constants& c)
{
    if constexpr (f == lane_function::exp)
        return reduced_by_log_steps(x, c);
    else if constexpr (f == lane_function::sin || f == lane_function::cos)
        return reduced_by_half_pi(x, c);
    else
        return reduced_by_half(x, c);
}

template <lane_function f, class V>
LAB_STEP lane_values<V> finished(const reduced_lanes<V>& reduced, const fast_path_constants& c)
{
    if constexpr (f == lane_function::exp)
        return exp_in_lanes(reduced, c);
    else if constexpr (f == lane_function::sin || f == lane_function::sin_pi)
        return sin_in_lanes(reduced, 0, c);
    else
        return sin_in_lanes(reduced, 1, c);
}

template <detail::lane_function f>
double one_value(double x)
{
    using detail::lane_function;
using namespace lanes;
    if constexpr (f == lane_function::exp)
        return correctly_rounded_exp(x);
    else if constexpr (f == lane_function::sin)
        return correctly_rounded_sin(x);
    else if constexpr (f == lane_function::cos)
        return correctly_rounded_cos(x);
    else if constexpr (f == lane_function::sin_pi)
        return correctly_rounded_sin_pi(x);
    else
        return correctly_rounded_cos_pi(x);
}

// A pack of `count` lanes from memory, the rest of a short last pack padded
// with an argument the fast path takes.
template <class V>
LAB_STEP V loaded(const double* x, int count)
{
    V arguments = splat<V>(0.5);
    __builtin_memcpy(&arguments, x, sizeof(double) * static_cast<std::size_t>(count));
    return arguments;
}

// A reduced pack's values to memory, its unsettled lanes from the one-value
// function of their arguments x, which the caller has not yet overwritten
// where values is x; returns how many lanes that were.
template <lane_function f, class V>
LAB_STEP std::size_t store_finished(const reduced_lanes<V>& reduced, const double* x, double* values, int count,
                                    const fast_path_constants& c)
{
    const lane_values<V> out = finished<f>(reduced, c);
    if (all_set(out.settled)) {
        __builtin_memcpy(values, &out.value, sizeof(double) * static_cast<std::size_t>(count));
        return 0;
    }
    double computed[lane_count<V>];
    std::int64_t settled[lane_count<V>];
    __builtin_memcpy(computed, &out.value, sizeof computed);
    __builtin_memcpy(settled, &out.settled, sizeof settled);
    std::size_t unsettled = 0;
    for (int l = 0; l < count; ++l) {
        if (settled[l] == 0) {
            computed[l] = one_value<f>(x[l]);
            ++unsettled;
        }
    }
    __builtin_memcpy(values, computed, sizeof(double) * static_cast<std::size_t>(count));
    return unsettled;
}

// Blocks of packs, each reduced whole and then finished.
inline constexpr std::size_t block_packs = 8;

template <lane_function f, class V>
std::size_t evaluate_array(const double* x, double* values, std::size_t size)
{
    constexpr std::size_t lanes = lane_count<V>;
    const fast_path_constants& c = detail::fast_path_tables();
    std::size_t unsettled = 0;
    std::size_t i = 0;
    reduced_lanes<V> block[block_packs];
    while (i + lanes <= size) {
        const std::size_t whole = (size - i) / lanes;
        const std::size_t packs = whole < block_packs ? whole : block_packs;
        for (std::size_t p = 0; p < packs; ++p)
            block[p] = reduced_for<f>(loaded<V>(x + i + p * lanes, lanes), c);
        for (std::size_t p = 0; p < packs; ++p)
            unsettled += store_finished<f>(block[p], x + i + p * lanes, values + i + p * lanes, lanes, c);
        i += packs * lanes;
    }
    if (i < size) {
        const int count = static_cast<int>(size - i);
        unsettled += store_finished<f>(reduced_for<f>(loaded<V>(x + i, count), c), x + i, values + i, count, c);
    }
    return unsettled;
}

// AVX2's sixteen registers hold one vector's chain and no second; SSE2's
// and AVX-512's hold two.
#if LAB_LANE_COUNT == 4
using pack = vector_of<LAB_LANE_COUNT>::real;
#else
using pack = twin<vector_of<LAB_LANE_COUNT>::real>;
#endif

} // namespace

#if LAB_LANE_COUNT == 2
#define LAB_LANES_ENTRY evaluate_in_2_lanes
#elif LAB_LANE_COUNT == 4
#define LAB_LANES_ENTRY evaluate_in_4_lanes
#elif LAB_LANE_COUNT == 8
#define LAB_LANES_ENTRY evaluate_in_8_lanes
#endif

std::size_t detail::LAB_LANES_ENTRY(lane_function f, const double* x, double* values, std::size_t size)
{
    switch (f) {
    case lane_function::exp:
        return evaluate_array<lane_function::exp, pack>(x, values, size);
    case lane_function::sin:
        return evaluate_array<lane_function::sin, pack>(x, values, size);
    case lane_function::cos:
        return evaluate_array<lane_function::cos, pack>(x, values, size);
    case lane_function::sin_pi:
        return evaluate_array<lane_function::sin_pi, pack>(x, values, size);
    default:
        return evaluate_array<lane_function::cos_pi, pack>(x, values, size);
    }
}

} // namespace lab
