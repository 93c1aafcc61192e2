#pragma once

// Vectors of doubles for loops that take several points at once, with the
// same IEEE operations in every lane as a scalar makes (GCC's vector
// extension, which Clang and emscripten share): two lanes of the target's
// own vectors (SSE2, WebAssembly SIMD), four and eight where a file is built
// for AVX2 or AVX-512 (correctly_rounded_lanes.cpp). Every function has
// internal linkage, so that a file built for a wider width keeps its own
// copies. Private to the lab's library.

#include "correctly_rounded_steps.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace lab::lanes {
namespace {

using detail::double_double;
using detail::double_double_of;

// A vector of doubles. A comparison of two gives the vector of integers of
// the same width, all ones or zero in each lane, and a cast between the two
// reinterprets the bits.
template <int lanes>
struct vector_of;
template <>
struct vector_of<2> {
    typedef double real __attribute__((vector_size(16)));
};
template <>
struct vector_of<4> {
    typedef double real __attribute__((vector_size(32)));
};
template <>
struct vector_of<8> {
    typedef double real __attribute__((vector_size(64)));
};

// Two vectors side by side, each operation made on both in turn. A
// double-double step is a long chain of dependent operations, and one
// vector's chain alone would leave the processor waiting on each result; two
// interleaved chains keep it busy.
template <class V>
struct twin {
    V first;
    V second;
};

#define LAB_TWIN_BINARY(op)                                                                                           \
    template <class V>                                                                                                 \
    LAB_STEP auto operator op(twin<V> x, twin<V> y)->twin<decltype(x.first op y.first)>                               \
    {                                                                                                                  \
        return {x.first op y.first, x.second op y.second};                                                             \
    }                                                                                                                  \
    template <class V, class S>                                                                                        \
        requires std::is_arithmetic_v<S>                                                                               \
    LAB_STEP auto operator op(twin<V> x, S y)->twin<decltype(x.first op y)>                                            \
    {                                                                                                                  \
        return {x.first op y, x.second op y};                                                                          \
    }                                                                                                                  \
    template <class V, class S>                                                                                        \
        requires std::is_arithmetic_v<S>                                                                               \
    LAB_STEP auto operator op(S x, twin<V> y)->twin<decltype(x op y.first)>                                            \
    {                                                                                                                  \
        return {x op y.first, x op y.second};                                                                          \
    }
LAB_TWIN_BINARY(+)
LAB_TWIN_BINARY(-)
LAB_TWIN_BINARY(*)
LAB_TWIN_BINARY(&)
LAB_TWIN_BINARY(|)
LAB_TWIN_BINARY(<<)
LAB_TWIN_BINARY(==)
LAB_TWIN_BINARY(!=)
LAB_TWIN_BINARY(<)
LAB_TWIN_BINARY(<=)
LAB_TWIN_BINARY(>=)
#undef LAB_TWIN_BINARY

template <class V>
LAB_STEP twin<V> operator-(twin<V> x)
{
    return {-x.first, -x.second};
}
template <class V>
LAB_STEP twin<V> operator~(twin<V> x)
{
    return {~x.first, ~x.second};
}

// The integers of a pack's lanes: a vector's, or a twin's two.
template <class V>
struct lane_traits {
    using integer = decltype(V{} < V{});
};
template <class V>
struct lane_traits<twin<V>> {
    using integer = twin<typename lane_traits<V>::integer>;
};
template <class V>
using integers_of = typename lane_traits<V>::integer;

template <class V>
inline constexpr int lane_count = static_cast<int>(sizeof(V) / sizeof(double));

// ---- what a pack of lanes needs beyond arithmetic ----

template <class V>
LAB_STEP integers_of<V> bits(V v)
{
    return (integers_of<V>)v;
}
template <class V>
LAB_STEP integers_of<twin<V>> bits(twin<V> v)
{
    return {bits(v.first), bits(v.second)};
}
template <class V, class I>
LAB_STEP V real(I i)
{
    return (V)i;
}
template <class V, class I>
    requires requires(V v) { v.first; }
LAB_STEP V real(twin<I> i)
{
    return {real<decltype(V{}.first)>(i.first), real<decltype(V{}.first)>(i.second)};
}

// v in every lane, the vector built at once (lanes written one by one into a
// vector in memory would stall its reading).
template <class V, std::size_t... l>
LAB_STEP V splat(double v, std::index_sequence<l...>)
{
    return V{(static_cast<void>(l), v)...};
}
template <class V>
LAB_STEP V splat(double v)
{
    if constexpr (requires(V w) { w.first; }) {
        using half = decltype(V{}.first);
        return {splat<half>(v), splat<half>(v)};
    } else {
        return splat<V>(v, std::make_index_sequence<lane_count<V>>{});
    }
}

constexpr std::int64_t sign_bit = INT64_MIN;

template <class V>
LAB_STEP V magnitude(V v)
{
    return real<V>(bits(v) & ~sign_bit);
}
template <class V>
LAB_STEP V select(integers_of<V> mask, V a, V b)
{
    return real<V>((bits(a) & mask) | (bits(b) & ~mask));
}
template <class V>
LAB_STEP double_double_of<V> select_pair(integers_of<V> mask, double_double_of<V> a, double_double_of<V> b)
{
    return {select(mask, a.hi, b.hi), select(mask, a.lo, b.lo)};
}
// |v| with the sign of `sign`, as std::copysign.
template <class V>
LAB_STEP V with_sign_of(V v, V sign)
{
    return real<V>((bits(v) & ~sign_bit) | (bits(sign) & sign_bit));
}
// The integer a lane holds as a whole-valued double, |t| < 2^51: t plus
// 1.5 * 2^52 is exact and holds the integer in its low bits.
template <class V>
LAB_STEP integers_of<V> integer_of(V t)
{
    constexpr std::int64_t shifter_bits = 0x4338000000000000;
    return bits(t + detail::integer_shifter) - shifter_bits;
}
template <class I>
LAB_STEP bool all_set(I mask)
{
    if constexpr (requires { mask.first; }) {
        return all_set(mask.first & mask.second);
    } else {
        std::int64_t all = -1;
        for (int l = 0; l < lane_count<I>; ++l)
            all &= mask[l];
        return all != 0;
    }
}
// ---- tables at the lanes' indices ----
//
// Each lane's entry is loaded whole, as one vector, and the lanes' entries
// are then transposed into a vector of each part: fewer loads and shuffles
// than a vector built element by element.

using pair = vector_of<2>::real;
using quad = vector_of<4>::real;

template <class W>
LAB_STEP W loaded_at(const void* from)
{
    W w;
    __builtin_memcpy(&w, from, sizeof w);
    return w;
}

template <class V>
inline constexpr bool is_twin = requires(V v) { v.first; };

// The his and the los of the table's pairs at the lanes' indices.
template <class V, class I>
LAB_STEP double_double_of<V> gathered(const double_double* table, I index)
{
    if constexpr (is_twin<V>) {
        using half = decltype(V{}.first);
        const double_double_of<half> first = gathered<half>(table, index.first);
        const double_double_of<half> second = gathered<half>(table, index.second);
        return {{first.hi, second.hi}, {first.lo, second.lo}};
    } else {
        const auto at = [&](int l) { return loaded_at<pair>(&table[index[l]]); };
        if constexpr (lane_count<V> == 2) {
            const pair p0 = at(0), p1 = at(1);
            return {__builtin_shufflevector(p0, p1, 0, 2), __builtin_shufflevector(p0, p1, 1, 3)};
        } else {
            // [h0 l0 h1 l1], then his and los of four lanes.
            const auto four = [&](int l) {
                const quad c01 = __builtin_shufflevector(at(l), at(l + 1), 0, 1, 2, 3);
                const quad c23 = __builtin_shufflevector(at(l + 2), at(l + 3), 0, 1, 2, 3);
                return double_double_of<quad>{__builtin_shufflevector(c01, c23, 0, 2, 4, 6),
                                              __builtin_shufflevector(c01, c23, 1, 3, 5, 7)};
            };
            if constexpr (lane_count<V> == 4) {
                return four(0);
            } else {
                const double_double_of<quad> low = four(0), high = four(4);
                return {__builtin_shufflevector(low.hi, high.hi, 0, 1, 2, 3, 4, 5, 6, 7),
                        __builtin_shufflevector(low.lo, high.lo, 0, 1, 2, 3, 4, 5, 6, 7)};
            }
        }
    }
}

// Two pairs side by side, four doubles a lane (a table step's sine and
// cosine): the first pairs and the second pairs at the lanes' indices.
template <class V>
struct two_pairs {
    double_double_of<V> first;
    double_double_of<V> second;
};

template <class V, class entry, class I>
LAB_STEP two_pairs<V> gathered_two(const entry* table, I index)
{
    static_assert(sizeof(entry) == 4 * sizeof(double));
    if constexpr (is_twin<V>) {
        using half = decltype(V{}.first);
        const two_pairs<half> first = gathered_two<half>(table, index.first);
        const two_pairs<half> second = gathered_two<half>(table, index.second);
        return {{{first.first.hi, second.first.hi}, {first.first.lo, second.first.lo}},
                {{first.second.hi, second.second.hi}, {first.second.lo, second.second.lo}}};
    } else if constexpr (lane_count<V> == 2) {
        const double* const e0 = reinterpret_cast<const double*>(&table[index[0]]);
        const double* const e1 = reinterpret_cast<const double*>(&table[index[1]]);
        const pair a0 = loaded_at<pair>(e0), a1 = loaded_at<pair>(e1);
        const pair b0 = loaded_at<pair>(e0 + 2), b1 = loaded_at<pair>(e1 + 2);
        return {{__builtin_shufflevector(a0, a1, 0, 2), __builtin_shufflevector(a0, a1, 1, 3)},
                {__builtin_shufflevector(b0, b1, 0, 2), __builtin_shufflevector(b0, b1, 1, 3)}};
    } else {
        // Four lanes' [h l H L] into [h0 h1 h2 h3], [l..], [H..], [L..].
        const auto four = [&](int l) {
            const auto at = [&](int k) { return loaded_at<quad>(&table[index[l + k]]); };
            const quad q0 = at(0), q1 = at(1), q2 = at(2), q3 = at(3);
            const quad t0 = __builtin_shufflevector(q0, q1, 0, 4, 2, 6);
            const quad t1 = __builtin_shufflevector(q0, q1, 1, 5, 3, 7);
            const quad t2 = __builtin_shufflevector(q2, q3, 0, 4, 2, 6);
            const quad t3 = __builtin_shufflevector(q2, q3, 1, 5, 3, 7);
            return two_pairs<quad>{{__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5)},
                                   {__builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)}};
        };
        if constexpr (lane_count<V> == 4) {
            return four(0);
        } else {
            const two_pairs<quad> low = four(0), high = four(4);
            const auto joined = [](quad a, quad b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); };
            return {{joined(low.first.hi, high.first.hi), joined(low.first.lo, high.first.lo)},
                    {joined(low.second.hi, high.second.hi), joined(low.second.lo, high.second.lo)}};
        }
    }
}

} // namespace
} // namespace lab::lanes
