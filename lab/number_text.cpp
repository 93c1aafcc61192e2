#include "lab/number_text.h"

#include <charconv>
#include <cstdio>

namespace lab {

std::string round_trip_text(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

std::string digits_text(double value, int digits)
{
    char text[40];
    // Adding +0 turns -0 into 0, and changes nothing else.
    std::snprintf(text, sizeof text, "%.*g", digits, value + 0.0);
    return text;
}

} // namespace

std::string console_number(double value)
{
    return digits_text(value, 6);
}

std::string number_apart(double value, double other)
{
    for (int digits = 6; digits < 17; ++digits)
        if (digits_text(value, digits) != digits_text(other, digits))
            return digits_text(value, digits);
    return round_trip_text(value);
}

} // namespace lab
