#include "lab/palette.h"

#include <stdexcept>
#include <string>

namespace lab {

const scheme_line& line_of(const lab_scheme& scheme)
{
    for (const scheme_line& line : scheme_lines)
        if (line.scheme == scheme.name)
            return line;
    throw std::invalid_argument("no line in the palette for the scheme " + std::string(scheme.name));
}

std::string_view scheme_colour(const lab_scheme& scheme)
{
    return line_of(scheme).colour;
}

std::span<const double> dash_lengths(line_dash dash)
{
    // Long enough at a 2-pixel width to read as a dash, not a dotted line,
    // and unlike the exact solution's even dash.
    static constexpr std::array<double, 2> dashed{10.0, 4.0};
    static constexpr std::array<double, 4> dash_dot{10.0, 3.0, 2.0, 3.0};
    switch (dash) {
    case line_dash::dashed:
        return dashed;
    case line_dash::dash_dot:
        return dash_dot;
    case line_dash::solid:
        break;
    }
    return {};
}

} // namespace lab
