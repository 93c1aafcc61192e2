#pragma once

// The two texts of a number: the files' shortest round trip, which reads
// back as the same double, and the console's six significant digits.

#include <string>

namespace lab {

// Shortest text that reads back as the same double.
std::string round_trip_text(double value);

// "%.6g" for the console.
std::string console_number(double value);

} // namespace lab
