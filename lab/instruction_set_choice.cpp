#include "lab/instruction_set_choice.h"

#include "schemes/instruction_set.h"

#include <cstdlib>

namespace lab {

std::optional<std::string> use_instruction_set_from_environment()
{
    const char* asked = std::getenv(instruction_set_variable);
    if (asked == nullptr || *asked == '\0')
        return std::nullopt;
    const std::optional<schemes::instruction_set> set = schemes::find_instruction_set(asked);
    if (!set)
        return std::string(instruction_set_variable) + "=" + asked + " names no instruction set: sse2, avx2 or avx512";
    if (!schemes::processor_has(*set))
        return std::string(instruction_set_variable) + "=" + asked + ": this processor has no " + asked;
    schemes::use_instruction_set(*set);
    return std::nullopt;
}

} // namespace lab
