#pragma once

// The one grammar of every number the lab reads, from its command line, its
// page, its environment or a notebook's text: an optional sign, decimal
// digits with an optional fraction, an optional decimal exponent, and
// nothing else. "010" is ten, never eight; "+10" is ten; "1e2" a hundred;
// " 10", "0x10", "0x1p-3", "nan" and "inf" are no numbers. The value is the
// double nearest the decimal text.

#include "lab/fault.h"

#include <string>
#include <string_view>

namespace lab {

// The number, or why the text is none (a fault that names no option): not
// decimal, or beyond what a double holds, 1e400 as 1e-400.
or_fault<double> read_decimal(std::string_view text);

// The values an option or a variable may take: low < v or low <= v, and
// v <= high where high is finite; a whole number where `whole`.
struct number_range {
    double low;
    bool low_included;
    double high; // infinity: no upper end
    bool whole;
};

// "0 < C <= 10", "4 <= J <= 100000000", "T > 0", with the value's symbol.
std::string range_text(const number_range& range, std::string_view symbol);

// Whether the value lies in the range; the fault's message shows the value
// as `shown` ("'12.5' is not a whole number with 4 <= J <= 100000000"): the
// text as typed, where there was one.
or_fault<void> check_in_range(const number_range& range, std::string_view symbol, double value, std::string_view shown);

// The text's number, read and then checked against the range.
or_fault<double> read_in_range(const number_range& range, std::string_view symbol, std::string_view text);

// A value's text in a message where no typed text stands for it: a whole
// number in plain digits, any other by its shortest round trip ("nan",
// "inf" as they are).
std::string value_text(double value);

} // namespace lab
