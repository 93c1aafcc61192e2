// The correctly rounded functions over an array: the lanes' loop of the
// width the sweeps run (schemes/instruction_set.h), by default the widest
// this processor has.

#include "lab/correctly_rounded.h"
#include "lab/correctly_rounded_detail.h"

#include "correctly_rounded_lanes.h"

namespace lab {

std::size_t detail::evaluate_in_lanes(lane_function f, schemes::instruction_set set, std::span<const double> x,
                                      std::span<double> values)
{
#if ADVECT_LAB_WIDE_LANES
    switch (set) {
    case schemes::instruction_set::avx512:
        return evaluate_in_8_lanes(f, x.data(), values.data(), x.size());
    case schemes::instruction_set::avx2:
        return evaluate_in_4_lanes(f, x.data(), values.data(), x.size());
    default:
        break;
    }
#else
    (void)set;
#endif
    return evaluate_in_2_lanes(f, x.data(), values.data(), x.size());
}

namespace {

void evaluate_at_active_width(detail::lane_function f, std::span<const double> x, std::span<double> values)
{
    detail::evaluate_in_lanes(f, schemes::active_instruction_set().load(std::memory_order_relaxed), x, values);
}

} // namespace

void correctly_rounded_exp_array(std::span<const double> x, std::span<double> values)
{
    evaluate_at_active_width(detail::lane_function::exp, x, values);
}
void correctly_rounded_sin_array(std::span<const double> x, std::span<double> values)
{
    evaluate_at_active_width(detail::lane_function::sin, x, values);
}
void correctly_rounded_sin_pi_array(std::span<const double> x, std::span<double> values)
{
    evaluate_at_active_width(detail::lane_function::sin_pi, x, values);
}

} // namespace lab
