#include "lab/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lab {

namespace {

std::string digits_text(double value, int digits)
{
    char text[40];
    // Adding +0 turns -0 into 0, and changes nothing else.
    std::snprintf(text, sizeof text, "%.*g", digits, value + 0.0);
    return text;
}

} // namespace

// The C++ library converts doubles itself where it has the C++17 conversions
// of <charconv> for them. The page's, Debian emscripten's libc++ 13, has them
// for integers only: there the same texts come from the C library, whose
// printf and strtod round correctly, with the fewest digits that read back
// found by trying each count in turn.
#if defined(__cpp_lib_to_chars)

std::string round_trip_text(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string round_trip_scientific_text(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, result.ptr);
}

std::string fixed_text(double value, int places)
{
    // 309 integer digits, a sign and a point beside the decimals.
    std::string text(static_cast<std::size_t>(places) + 320, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, places);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::from_chars_result read_double(std::string_view text, double& value)
{
    return std::from_chars(text.data(), text.data() + text.size(), value);
}

#else

namespace {

// The texts of inf and nan as to_chars writes them, or empty for a finite
// value.
std::string not_finite_text(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return {};
}

std::string printed(const char* format, int precision, double value)
{
    const int length = std::snprintf(nullptr, 0, format, precision, value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The fewest significant digits, 1 to 17, whose "%e" reads back as `value`.
int round_trip_digits(double value)
{
    int digits = 1;
    while (digits < 17 && std::strtod(printed("%.*e", digits - 1, value).c_str(), nullptr) != value)
        ++digits;
    return digits;
}

} // namespace

std::string round_trip_text(double value)
{
    if (std::string text = not_finite_text(value); !text.empty())
        return text;
    if (value == 0.0)
        return std::signbit(value) ? "-0" : "0";
    const int digits = round_trip_digits(value);
    const std::string scientific = printed("%.*e", digits - 1, value);
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    // The same digits in fixed form; the shorter form wins, fixed on a tie.
    const std::string fixed = printed("%.*f", digits - 1 - exponent > 0 ? digits - 1 - exponent : 0, value);
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

std::string round_trip_scientific_text(double value)
{
    if (std::string text = not_finite_text(value); !text.empty())
        return text;
    return printed("%.*e", round_trip_digits(value) - 1, value);
}

std::string fixed_text(double value, int places)
{
    return printed("%.*f", places, value);
}

std::from_chars_result read_double(std::string_view text, double& value)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    const auto starts_with = [&](const char* at, std::string_view word) {
        for (const char ch : word) {
            if (at == last || lower(*at) != ch)
                return false;
            ++at;
        }
        return true;
    };
    // The end of the number's text by the grammar, which strtod's is wider
    // than (a plus sign, leading spaces, hexadecimal).
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    const char* end = p;
    if (starts_with(p, "infinity")) {
        end = p + 8;
    } else if (starts_with(p, "inf")) {
        end = p + 3;
    } else if (starts_with(p, "nan")) {
        end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (is_digit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_'))
                ++q;
            if (q != last && *q == ')')
                end = q + 1;
        }
    } else {
        bool any_digit = false;
        while (end != last && is_digit(*end)) {
            ++end;
            any_digit = true;
        }
        if (end != last && *end == '.') {
            ++end;
            while (end != last && is_digit(*end)) {
                ++end;
                any_digit = true;
            }
        }
        if (!any_digit)
            return {first, std::errc::invalid_argument};
        if (end != last && lower(*end) == 'e') {
            const char* r = end + 1;
            if (r != last && (*r == '+' || *r == '-'))
                ++r;
            if (r != last && is_digit(*r)) {
                while (r != last && is_digit(*r))
                    ++r;
                end = r;
            }
        }
    }
    const std::string number(first, end);
    errno = 0;
    const double parsed = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0))
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc{}};
}

#endif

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
