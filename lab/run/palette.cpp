#include "lab/palette.h"

#include <stdexcept>
#include <string>

namespace lab {

std::string_view scheme_colour(const lab_scheme& scheme)
{
    const std::span<const lab_scheme> catalogue = lab_schemes();
    for (std::size_t place = 0; place < catalogue.size() && place < scheme_palette.size(); ++place)
        if (&catalogue[place] == &scheme)
            return scheme_palette[place];
    throw std::invalid_argument("no colour for a scheme outside the catalogue's first 16: " + std::string(scheme.name));
}

} // namespace lab
