#pragma once

// The vector widths a sweep is built for on x86-64: SSE2 (two doubles an
// instruction, every x86-64 processor), AVX2 (four) and AVX-512 (eight). A
// sweep's loop is compiled once for each, and the march calls the one chosen
// at run time: by default the widest the processor has. Each point's value
// comes from the same IEEE operations in the same order whatever the width
// (a vector lane rounds as a scalar does, and contraction into fused
// multiply-adds is off, nor is FMA among the targets), so every width gives
// the same bits; only the time differs.

#include <atomic>
#include <optional>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ADVECT_SCHEMES_WIDE_SWEEPS 1
#else
#define ADVECT_SCHEMES_WIDE_SWEEPS 0
#endif

namespace schemes {

enum class instruction_set { sse2, avx2, avx512 };

inline constexpr instruction_set instruction_sets[] = {instruction_set::sse2, instruction_set::avx2,
                                                       instruction_set::avx512};

inline std::string_view instruction_set_name(instruction_set set)
{
    switch (set) {
    case instruction_set::avx2:
        return "avx2";
    case instruction_set::avx512:
        return "avx512";
    default:
        return "sse2";
    }
}

inline std::optional<instruction_set> find_instruction_set(std::string_view name)
{
    for (const instruction_set set : instruction_sets)
        if (instruction_set_name(set) == name)
            return set;
    return std::nullopt;
}

// Whether this processor runs the sweeps built for `set`; only SSE2's
// elsewhere than on x86-64, where they are the plain loops.
inline bool processor_has(instruction_set set)
{
#if ADVECT_SCHEMES_WIDE_SWEEPS
    switch (set) {
    case instruction_set::avx2:
        return __builtin_cpu_supports("avx2");
    case instruction_set::avx512:
        return __builtin_cpu_supports("avx512f");
    default:
        return true;
    }
#else
    return set == instruction_set::sse2;
#endif
}

inline instruction_set widest_instruction_set()
{
    instruction_set widest = instruction_set::sse2;
    for (const instruction_set set : instruction_sets)
        if (processor_has(set))
            widest = set;
    return widest;
}

inline std::atomic<instruction_set>& active_instruction_set()
{
    static std::atomic<instruction_set> active{widest_instruction_set()};
    return active;
}

// The caller checks processor_has(set) first.
inline void use_instruction_set(instruction_set set)
{
    active_instruction_set().store(set, std::memory_order_relaxed);
}

} // namespace schemes
