#pragma once

// One colour per scheme, by its place in the catalogue, for every figure the
// command line draws and for the page: a scheme keeps its colour whichever
// others it is drawn with. Black is the exact solution's and the |G| = 1
// line's, both dashed, and the background is white. The colours lie at
// least 20 apart in CIEDE2000 for full colour vision, every pair and each
// from black, and 25 from white; for a deuteranope (Machado, Oliveira and
// Fernandes's simulation at full severity) every pair lies at least 16
// apart, and each 20 from black and 25 from white. A deuteranope sees the
// colours on a surface of lightness and blue against yellow alone, which
// holds no sixteen colours 20 apart that also keep that far from black and
// from the white background; beyond 16 the curves are also told apart by
// their widths and point shapes.

#include "lab/scheme_catalogue.h"

#include <array>
#include <string_view>

namespace lab {

inline constexpr std::array<std::string_view, 16> scheme_palette{
    "#ee3400", "#0600cb", "#49e061", "#b75afe", "#864600", "#1867c0", "#00d5ff", "#6b0e5e",
    "#097f82", "#a2535c", "#feff19", "#444d47", "#b48bab", "#99a386", "#590500", "#00003c",
};

// "#rrggbb" of a scheme of the catalogue.
std::string_view scheme_colour(const lab_scheme& scheme);

} // namespace lab
