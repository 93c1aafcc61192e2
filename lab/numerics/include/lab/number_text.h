#pragma once

// The texts of a number and the reading of one. The files take the shortest
// round trip, which reads back as the same double, and a person the
// console's six significant digits. Every conversion between a double and
// its decimal text goes through here, so that the native build and the page
// give the same bytes.

#include <charconv>
#include <string>
#include <string_view>

namespace lab {

// Shortest text that reads back as the same double, in fixed or scientific
// form, whichever is shorter ("0.1", "1e+22", "-0", "inf", "nan").
std::string round_trip_text(double value);

// The same in scientific form alone ("1e-05", "2.5e+300").
std::string round_trip_scientific_text(double value);

// printf's "%.*f" in the C locale, whatever locale the process has set:
// `places` decimals, correctly rounded.
std::string fixed_text(double value, int places);

// Reads a double from the start of `text` as std::from_chars reads its
// general format: an optional minus sign, then decimal digits with an
// optional point and exponent, or inf, infinity or nan; no space, no plus
// sign, no hexadecimal; the nearest double. `value` is left as it was where
// the text is not a number (invalid_argument) or its magnitude is beyond
// the doubles (result_out_of_range); ptr is where the number's text ends.
std::from_chars_result read_double(std::string_view text, double& value);

// "%.6g" for the console and wherever a person reads a number (a message, a
// title, the report's settings); never "-0".
std::string console_number(double value);

// The console's text of `value`, with as many more digits as it takes to
// differ from `other`'s: a run asked for T = 0.3 that ends at 0.30000000000000004
// says so in digits that show it.
std::string number_apart(double value, double other);

} // namespace lab
