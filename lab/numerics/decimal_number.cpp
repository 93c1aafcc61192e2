/*
 * Holds a text to a strict decimal grammar before read_double converts it, then holds the value to
 * a range. A failure comes back as a fault with an empty option and a message that quotes the
 * text. read_in_range chains the two steps, while range_text and value_text word the limits for
 * the message.
 */
#include "lab/decimal_number.h"

#include "lab/number_text.h"

#include <cmath>
#include <system_error>

namespace lab {

namespace {

// Compares the char itself, so the locale has no say and a negative char is simply no digit.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether all of the text is a number in the grammar above.
bool is_decimal(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t digits_from = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    std::size_t digits = at - digits_from;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction_from = ++at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        digits += at - fraction_from;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "", "+" and
    // "." fail.
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponent_from = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        if (at == exponent_from)
            return false;
    }
    // Anything left over refuses the text: "0x10" stops at the x, with at = 1 of 4.
    return at == text.size();
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

} // namespace

or_fault<double> read_decimal(std::string_view text)
{
    if (!is_decimal(text))
        return fault{.option = {}, .message = quoted(text) + " is not a number written in decimal"};
    // read_double takes no '+'; it rounds the decimal text correctly, and
    // says where the nearest double is 0 or beyond the largest for a text
    // that is neither.
    std::string_view digits = text;
    // is_decimal has found at least one digit, so front() has a character to read.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0.0;
    const auto [stop, error] = read_double(digits, value);
    if (error == std::errc::result_out_of_range)
        return fault{.option = {},
                     .message = quoted(text) + " is out of range: a number other than 0 lies between "
                                + console_number(0x1p-1074) + " and " + console_number(0x1.fffffffffffffp+1023)
                                + " in magnitude"};
    if (error != std::errc{} || stop != digits.data() + digits.size())
        return fault{.option = {}, .message = quoted(text) + " is not a number written in decimal"};
    return value;
}

std::string value_text(double value)
{
    // Below 2^53 the cast to long long is exact, and 1e8 shows as 100000000. NaN fails the first
    // test and infinity the second, so neither reaches the cast.
    if (std::trunc(value) == value && std::fabs(value) < 0x1p53)
        return std::to_string(static_cast<long long>(value));
    return round_trip_text(value);
}

std::string range_text(const number_range& range, std::string_view symbol)
{
    const std::string low = value_text(range.low);
    const std::string name(symbol);
    if (!std::isfinite(range.high))
        return name + (range.low_included ? " >= " : " > ") + low;
    return low + (range.low_included ? " <= " : " < ") + name + " <= " + value_text(range.high);
}

or_fault<void> check_in_range(const number_range& range, std::string_view symbol, double value, std::string_view shown)
{
    // An infinite high needs no case of its own: finite values lie below it, and infinity itself
    // falls to isfinite.
    const bool above_low = range.low_included ? value >= range.low : value > range.low;
    // A NaN is in no range, and an infinity in none with a finite end.
    const bool in_range = above_low && value <= range.high && std::isfinite(value)
                          && (!range.whole || std::trunc(value) == value);
    if (in_range)
        return {};
    return fault{.option = {}, .message = quoted(shown) + " is not a " + (range.whole ? "whole " : "")
                                          + "number with " + range_text(range, symbol)};
}

or_fault<double> read_in_range(const number_range& range, std::string_view symbol, std::string_view text)
{
    or_fault<double> value = read_decimal(text);
    if (!value)
        return value;
    // The fault is taken out because an or_fault<void> does not convert to or_fault<double>.
    // Passing the text as `shown` keeps "1e1" as typed in the message, not 10.
    if (or_fault<void> in_range = check_in_range(range, symbol, *value, text); !in_range)
        return in_range.why_not();
    return value;
}

} // namespace lab
