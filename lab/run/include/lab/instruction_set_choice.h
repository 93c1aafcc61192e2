#pragma once

// ADVECT_LAB_ISA=sse2|avx2|avx512 makes the sweeps run the loops built for
// that width, which the tests use to show that every width gives the same
// bits; without it they run the widest the processor has.

#include "lab/fault.h"

namespace lab {

inline constexpr const char* instruction_set_variable = "ADVECT_LAB_ISA";

// Whether the variable, where set, names a width this processor has; the
// fault names the variable.
or_fault<void> check_instruction_set_variable();

// Applies the variable, once checked; the fault as the check gives it.
or_fault<void> use_instruction_set_from_environment();

} // namespace lab
