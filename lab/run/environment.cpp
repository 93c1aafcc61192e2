/*
 * Reads settings from environment variables, taking an empty variable as unset. environment_value
 * hides a bad value behind the fallback, so such a value is reported only through
 * check_environment, which stops at the first fault.
 */
#include "lab/environment.h"

#include "lab/instruction_set_choice.h"

#include <cstdlib>

namespace lab {

std::optional<std::string> environment_text(std::string_view name)
{
    // A string_view need not end in a null character, which getenv requires; the temporary string
    // lives until the call returns.
    const char* const text = std::getenv(std::string(name).c_str());
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    return std::string(text);
}

or_fault<double> read_environment_number(const environment_number& variable)
{
    const std::optional<std::string> text = environment_text(variable.name);
    if (!text)
        return variable.fallback;
    or_fault<double> value = read_in_range(variable.range, variable.symbol, *text);
    // The fault names the variable, since that is what the user has to change.
    if (!value)
        return fault{.option = std::string(variable.name), .message = value.why_not().message};
    return value;
}

double environment_value(const environment_number& variable)
{
    const or_fault<double> value = read_environment_number(variable);
    return value ? *value : variable.fallback;
}

or_fault<void> check_environment()
{
    for (const environment_number& variable : environment_numbers)
        if (const or_fault<double> value = read_environment_number(variable); !value)
            return value.why_not();
    return check_instruction_set_variable();
}

} // namespace lab
