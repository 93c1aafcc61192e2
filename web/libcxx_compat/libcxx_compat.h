#pragma once

// The C++20 library parts the lab uses that the C++ library of Debian's
// emscripten (libc++ 13) lacks: the range algorithms, bit_cast, and
// to_chars and from_chars for double. Included ahead of every source of the
// page's build and of no other. Each is the standard's meaning written on
// the iterator algorithms and the C library, whose printf and strtod are
// correctly rounded, so that the texts are the native build's to the byte.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <utility>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}

namespace ranges {

template <class I, class O>
struct in_out_result {
    I in;
    O out;
};

template <class I>
struct min_max_result {
    I min;
    I max;
};

template <class R, class P>
constexpr bool all_of(R&& r, P p) { return std::all_of(std::begin(r), std::end(r), p); }
template <class R, class P>
constexpr bool any_of(R&& r, P p) { return std::any_of(std::begin(r), std::end(r), p); }
template <class R, class P>
constexpr bool none_of(R&& r, P p) { return std::none_of(std::begin(r), std::end(r), p); }
template <class R, class T>
constexpr auto find(R&& r, const T& value) { return std::find(std::begin(r), std::end(r), value); }
template <class R, class T, class Projection>
constexpr auto find(R&& r, const T& value, Projection projection)
{
    return std::find_if(std::begin(r), std::end(r),
                        [&](const auto& element) { return std::invoke(projection, element) == value; });
}
template <class R, class P>
constexpr auto find_if(R&& r, P p) { return std::find_if(std::begin(r), std::end(r), p); }
template <class R, class T>
constexpr auto count(R&& r, const T& value) { return std::count(std::begin(r), std::end(r), value); }
template <class R, class P>
constexpr auto count_if(R&& r, P p) { return std::count_if(std::begin(r), std::end(r), p); }
template <class R, class T>
constexpr bool binary_search(R&& r, const T& value) { return std::binary_search(std::begin(r), std::end(r), value); }
template <class R, class T>
constexpr auto lower_bound(R&& r, const T& value) { return std::lower_bound(std::begin(r), std::end(r), value); }
template <class R, class T>
constexpr auto upper_bound(R&& r, const T& value) { return std::upper_bound(std::begin(r), std::end(r), value); }
template <class R, class T>
constexpr void fill(R&& r, const T& value) { std::fill(std::begin(r), std::end(r), value); }
template <class R>
constexpr auto sort(R&& r) { std::sort(std::begin(r), std::end(r)); return std::end(r); }
template <class R, class C>
constexpr auto sort(R&& r, C compare) { std::sort(std::begin(r), std::end(r), compare); return std::end(r); }
template <class R, class O>
constexpr auto copy(R&& r, O out)
{
    auto last = std::end(r);
    return in_out_result<decltype(last), O>{last, std::copy(std::begin(r), last, out)};
}
template <class R>
constexpr auto min_element(R&& r) { return std::min_element(std::begin(r), std::end(r)); }
template <class R>
constexpr auto max_element(R&& r) { return std::max_element(std::begin(r), std::end(r)); }
template <class R>
constexpr auto minmax_element(R&& r)
{
    const auto [low, high] = std::minmax_element(std::begin(r), std::end(r));
    return min_max_result<decltype(low)>{low, high};
}
template <class R1, class R2>
constexpr bool equal(R1&& a, R2&& b) { return std::equal(std::begin(a), std::end(a), std::begin(b), std::end(b)); }

} // namespace ranges

// The shortest text that reads back as the same double, in fixed or
// scientific form, whichever is shorter (fixed on a tie), as the standard's
// to_chars without a format gives it.
inline to_chars_result to_chars(char* first, char* last, double value)
{
    char text[64];
    int length = 0;
    if (value != value) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
    } else if (value == 1.0 / 0.0 || value == -1.0 / 0.0) {
        length = std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
    } else if (value == 0.0) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0");
    } else {
        // The fewest significant digits that round-trip; printf rounds them
        // correctly, so the digits are the nearest of their length.
        char scientific[40];
        int digits = 1;
        for (; digits < 17; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
            if (std::strtod(scientific, nullptr) == value)
                break;
        }
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
        const char* const e = std::strchr(scientific, 'e');
        const int exponent = std::atoi(e + 1);
        char fixed[400];
        const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, value);
        const bool use_fixed = std::strlen(fixed) <= std::strlen(scientific);
        length = std::snprintf(text, sizeof text, "%s", use_fixed ? fixed : scientific);
    }
    if (last - first < length)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

// The shortest text in one form that reads back as the same double:
// scientific, fixed, or general (printf's %g with the fewest digits).
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format)
{
    char text[400];
    int length = 0;
    for (int digits = 1; digits <= 17 + 330; ++digits) {
        if (format == chars_format::scientific)
            length = std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        else if (format == chars_format::fixed)
            length = std::snprintf(text, sizeof text, "%.*f", digits - 1, value);
        else
            length = std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (value != value || std::strtod(text, nullptr) == value || (format != chars_format::fixed && digits >= 17))
            break;
    }
    if (last - first < length)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

// printf's own forms: "%.*f" or "%.*e" with that precision.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision)
{
    char text[400];
    const int length = std::snprintf(text, sizeof text, format == chars_format::scientific ? "%.*e" : "%.*f",
                                     precision, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text || last - first < length)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

// The standard's from_chars for double in its general format: an optional
// minus sign, then digits with an optional point and exponent, or inf,
// infinity or nan; no leading space, no plus sign, no hexadecimal.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general)
{
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    const auto starts_with = [&](const char* at, const char* word) {
        for (; *word; ++word, ++at)
            if (at == last || lower(*at) != *word)
                return false;
        return true;
    };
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
        const char* q = p;
        bool any_digit = false;
        while (q != last && is_digit(*q)) {
            ++q;
            any_digit = true;
        }
        if (q != last && *q == '.') {
            ++q;
            while (q != last && is_digit(*q)) {
                ++q;
                any_digit = true;
            }
        }
        if (!any_digit)
            return {first, errc::invalid_argument};
        end = q;
        if (q != last && lower(*q) == 'e') {
            const char* r = q + 1;
            if (r != last && (*r == '+' || *r == '-'))
                ++r;
            if (r != last && is_digit(*r)) {
                while (r != last && is_digit(*r))
                    ++r;
                end = r;
            }
        }
    }
    char text[512];
    const auto length = static_cast<std::size_t>(end - first);
    if (length >= sizeof text)
        return {first, errc::invalid_argument};
    std::memcpy(text, first, length);
    text[length] = '\0';
    errno = 0;
    const double parsed = std::strtod(text, nullptr);
    if (errno == ERANGE && (parsed == 1.0 / 0.0 || parsed == -1.0 / 0.0 || parsed == 0.0))
        return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}

} // namespace std

#endif
