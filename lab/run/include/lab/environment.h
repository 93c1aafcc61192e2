#pragma once

// The lab's settings from its environment, the ADVECT_LAB_* variables, read
// with one policy: unset or empty, a variable takes its default; any other
// text must be what the variable reads (a number in the lab's one grammar,
// in the variable's range, or a name it knows), or the run is a usage error
// that names the variable, found before any work starts.

#include "lab/decimal_number.h"
#include "lab/fault.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace lab {

struct environment_number {
    std::string_view name;   // "ADVECT_LAB_THREADS"
    std::string_view symbol; // as the range names the value
    number_range range;
    double fallback; // where unset or empty
};

inline constexpr double unlimited = std::numeric_limits<double>::infinity();

// ADVECT_LAB_THREADS=N runs the lab on at most N threads (the results are
// the same bits on any number); unset, on every core (0). More than 1024
// is refused before anything is made: each thread takes its stack and its
// malloc arena, and a billion of them take all the memory there is.
inline constexpr environment_number thread_count_variable{
    .name = "ADVECT_LAB_THREADS", .symbol = "N",
    .range = {.low = 1, .low_included = true, .high = 1024, .whole = true}, .fallback = 0};
// ADVECT_LAB_GNUPLOT_TIMEOUT=S gives gnuplot S seconds to draw a set's
// figures before it is killed; 60 by default.
inline constexpr environment_number gnuplot_timeout_variable{
    .name = "ADVECT_LAB_GNUPLOT_TIMEOUT", .symbol = "S",
    .range = {.low = 1, .low_included = true, .high = 2147483647, .whole = true}, .fallback = 60};
// ADVECT_LAB_PROGRESS_AFTER=S shows a long run's progress line once it has
// taken S seconds (2 by default), so that a test sees the line without a
// run that long on every machine.
inline constexpr environment_number progress_after_variable{
    .name = "ADVECT_LAB_PROGRESS_AFTER", .symbol = "S",
    .range = {.low = 0, .low_included = true, .high = unlimited, .whole = false}, .fallback = 2};

inline constexpr std::array environment_numbers{thread_count_variable, gnuplot_timeout_variable,
                                                progress_after_variable};

// The variable's text, or nothing where it is unset or empty.
std::optional<std::string> environment_text(std::string_view name);

// The variable's value, its fallback where unset or empty, or the fault that
// names it.
or_fault<double> read_environment_number(const environment_number& variable);

// The value where it reads, and otherwise the fallback: for the parts of the
// lab that read a variable once check_environment has passed it.
double environment_value(const environment_number& variable);

// Every ADVECT_LAB_* variable read as the lab will read it, ADVECT_LAB_ISA
// among them: the first that does not read, or nothing.
or_fault<void> check_environment();

} // namespace lab
