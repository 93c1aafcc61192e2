/*
 * Reads the variable's text and turns it into an instruction set through one helper, so that the
 * check and the use refuse the same texts with the same fault; only the use changes the width.
 */
#include "lab/instruction_set_choice.h"

#include "lab/environment.h"
#include "schemes/instruction_set.h"

#include <optional>
#include <string>

namespace lab {

namespace {

or_fault<schemes::instruction_set> asked_instruction_set(const std::string& asked)
{
    const std::optional<schemes::instruction_set> set = schemes::find_instruction_set(asked);
    if (!set)
        return fault{.option = instruction_set_variable,
                     .message = "'" + asked + "' names no instruction set: sse2, avx2 or avx512"};
    // A known name can still be refused: avx512 on a processor without it ends here, not as an
    // unknown name.
    if (!schemes::processor_has(*set))
        return fault{.option = instruction_set_variable, .message = "this processor has no " + asked};
    return *set;
}

} // namespace

or_fault<void> check_instruction_set_variable()
{
    if (const std::optional<std::string> asked = environment_text(instruction_set_variable))
        if (const or_fault<schemes::instruction_set> set = asked_instruction_set(*asked); !set)
            return set.why_not();
    return {};
}

or_fault<void> use_instruction_set_from_environment()
{
    const std::optional<std::string> asked = environment_text(instruction_set_variable);
    // Unset is no fault, and any earlier choice stands.
    if (!asked)
        return {};
    const or_fault<schemes::instruction_set> set = asked_instruction_set(*asked);
    if (!set)
        return set.why_not();
    // Reached only with a width the processor has.
    schemes::use_instruction_set(*set);
    return {};
}

} // namespace lab
