#pragma once

// The two texts of a number: the files' shortest round trip, which reads
// back as the same double, and the console's six significant digits.

#include <string>

namespace lab {

// Shortest text that reads back as the same double.
std::string round_trip_text(double value);

// "%.6g" for the console and wherever a person reads a number (a message, a
// title, the report's settings); never "-0".
std::string console_number(double value);

// The console's text of `value`, with as many more digits as it takes to
// differ from `other`'s: a run asked for T = 0.3 that ends at 0.30000000000000004
// says so in digits that show it.
std::string number_apart(double value, double other);

} // namespace lab
