#pragma once

// What the command line says of an option its subcommand does not take: the
// subcommands that do take it, or the option the user most likely meant.

#include "lab/fault.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string_view>

namespace advect_lab {

// Of a word left over by the parse ("--cournat", "--profile=sine") given to
// the command, a subcommand of lab: "compare takes no --cournat; did you mean
// --courant?", "stability takes no --profile; compare and convergence take
// it", "compare takes no --version; it comes before the subcommand:
// advect_lab --version"; nothing for a word that is no option, or one far from every option.
std::optional<lab::fault> option_mistake(const CLI::App& lab, const CLI::App& command, std::string_view word);

} // namespace advect_lab
