#pragma once

// ADVECT_LAB_ISA=sse2|avx2|avx512 makes the sweeps run the loops built for
// that width, which the tests use to show that every width gives the same
// bits; without it they run the widest the processor has.

#include <optional>
#include <string>

namespace lab {

inline constexpr const char* instruction_set_variable = "ADVECT_LAB_ISA";

// Applies the variable; the message that says why not where it names no
// width, or one this processor lacks.
std::optional<std::string> use_instruction_set_from_environment();

} // namespace lab
