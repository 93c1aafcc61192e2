#pragma once

// Each scheme's line, by its name, for every figure the command line draws
// and for the page: a scheme keeps its line whichever others it is drawn
// with and wherever the catalogue lists it. Black is the exact solution's
// and the |G| = 1 line's, both dashed, and the background is white. Every
// colour has a contrast of at least 3:1 on white (WCAG 2's relative
// luminance), which leaves too narrow a band of lightness for fifteen hues
// far apart, so the lines are told apart by hue, lightness and dash: the five
// of one dash lie at least 29 apart in CIEDE2000 for full colour vision and 21
// for a deuteranope (Machado, Oliveira and Fernandes's simulation at full
// severity), any two at least 14 and 8, and each at least 30 and 28 from black.

#include "lab/scheme_catalogue.h"

#include <array>
#include <span>
#include <string_view>

namespace lab {

enum class line_dash { solid, dashed, dash_dot };

struct scheme_line {
    std::string_view scheme; // the scheme's name in the catalogue
    std::string_view colour; // "#rrggbb"
    line_dash dash;
};

inline constexpr std::array scheme_lines{
    scheme_line{.scheme = "ftcs", .colour = "#ff1e96", .dash = line_dash::solid},
    scheme_line{.scheme = "upwind", .colour = "#0f693c", .dash = line_dash::solid},
    scheme_line{.scheme = "lax-wendroff", .colour = "#4b78e1", .dash = line_dash::solid},
    scheme_line{.scheme = "beam-warming", .colour = "#b4690f", .dash = line_dash::solid},
    scheme_line{.scheme = "weno5", .colour = "#3c0087", .dash = line_dash::solid},
    scheme_line{.scheme = "leapfrog", .colour = "#0f5a96", .dash = line_dash::dashed},
    scheme_line{.scheme = "rhombus", .colour = "#e14bf0", .dash = line_dash::dashed},
    scheme_line{.scheme = "lax-friedrichs", .colour = "#785a0f", .dash = line_dash::dashed},
    scheme_line{.scheme = "maccormack", .colour = "#3c8778", .dash = line_dash::dashed},
    scheme_line{.scheme = "fromm", .colour = "#ff4b5a", .dash = line_dash::dashed},
    scheme_line{.scheme = "minmod", .colour = "#87000f", .dash = line_dash::dash_dot},
    scheme_line{.scheme = "superbee", .colour = "#ff4b00", .dash = line_dash::dash_dot},
    scheme_line{.scheme = "mc", .colour = "#0000ff", .dash = line_dash::dash_dot},
    scheme_line{.scheme = "van-leer", .colour = "#9678a5", .dash = line_dash::dash_dot},
    scheme_line{.scheme = "mpdata", .colour = "#787869", .dash = line_dash::dash_dot},
};

// The line of a scheme of the catalogue; throws std::invalid_argument for a
// scheme that has none.
const scheme_line& line_of(const lab_scheme& scheme);

// "#rrggbb" of a scheme of the catalogue.
std::string_view scheme_colour(const lab_scheme& scheme);

// A dash as lengths drawn and left, in pixels of a line 2 pixels wide; none
// for a solid line.
std::span<const double> dash_lengths(line_dash dash);

} // namespace lab
