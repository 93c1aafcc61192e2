#pragma once

// The catalogue's scheme of that name, for tests whose tables name schemes:
// a name the catalogue lacks fails the test that asks, not the build.

#include "lab/scheme_catalogue.h"

#include <stdexcept>
#include <string>
#include <string_view>

inline const lab::lab_scheme& scheme_named(std::string_view name)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme)
        throw std::invalid_argument("no scheme " + std::string(name));
    return *scheme;
}
