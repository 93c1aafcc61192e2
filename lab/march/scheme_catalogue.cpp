#include "lab/scheme_catalogue.h"

#include "lab/time_integration.h"

#include "schemes/beam_warming.h"
#include "schemes/flux_limited.h"
#include "schemes/fromm.h"
#include "schemes/ftcs.h"
#include "schemes/lax_friedrichs.h"
#include "schemes/lax_wendroff.h"
#include "schemes/leapfrog.h"
#include "schemes/maccormack.h"
#include "schemes/mpdata.h"
#include "schemes/rhombus.h"
#include "schemes/upwind.h"
#include "schemes/weno5.h"

#include <algorithm>
#include <array>

namespace lab {

namespace {

// A point update as the march sweeps it, on a level, and as it gives G, on a Fourier mode.
using window = schemes::level_window;
using mode = schemes::fourier_mode;

constexpr std::string_view total_variation_diminishing = "nonlinear, total-variation diminishing for 0 <= c <= 1";
constexpr std::string_view flux_limiter = "its flux limiter makes";

// The four programs' schemes, the point updates the programs run, here on
// the lab's grid with the user's c; then the textbook schemes, first the linear ones,
// then the limited ones, which differ only in their limiter, then the ones
// of several stages.
constexpr std::array catalogue{
    lab_scheme{.name = "ftcs", .title = "FTCS", .time_levels = 2, .reach_left = 1, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::ftcs::point_update<window>>,
               .amplification = two_level_amplification<schemes::ftcs::point_update<mode>>, .update_cost = 1.0},
    lab_scheme{.name = "leapfrog", .title = "leapfrog", .time_levels = 3, .reach_left = 1, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::leapfrog::point_update<window>>,
               .amplification = three_level_amplification<schemes::leapfrog::point_update<mode>>, .update_cost = 2.0},
    lab_scheme{.name = "upwind", .title = "upwind", .time_levels = 2, .reach_left = 1, .reach_right = 0,
               .linear = true, .sweep = schemes::sweep<schemes::upwind::point_update<window>>,
               .amplification = two_level_amplification<schemes::upwind::point_update<mode>>, .update_cost = 1.0},
    lab_scheme{.name = "rhombus", .title = "rhombus", .time_levels = 3, .reach_left = 1, .reach_right = 0,
               .linear = true, .sweep = schemes::sweep<schemes::rhombus::point_update<window>>,
               .amplification = three_level_amplification<schemes::rhombus::point_update<mode>>, .update_cost = 1.8},
    lab_scheme{.name = "lax-friedrichs", .title = "Lax-Friedrichs", .time_levels = 2, .reach_left = 1, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::lax_friedrichs::point_update<window>>,
               .amplification = two_level_amplification<schemes::lax_friedrichs::point_update<mode>>, .update_cost = 1.0},
    lab_scheme{.name = "lax-wendroff", .title = "Lax-Wendroff", .time_levels = 2, .reach_left = 1, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::lax_wendroff::point_update<window>>,
               .amplification = two_level_amplification<schemes::lax_wendroff::point_update<mode>>, .update_cost = 1.7},
    lab_scheme{.name = "maccormack", .title = "MacCormack", .time_levels = 2, .reach_left = 1, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::maccormack::point_update<window>>,
               .amplification = two_level_amplification<schemes::maccormack::point_update<mode>>, .update_cost = 2.0},
    lab_scheme{.name = "beam-warming", .title = "Beam-Warming", .time_levels = 2, .reach_left = 2, .reach_right = 0,
               .linear = true, .sweep = schemes::sweep<schemes::beam_warming::point_update<window>>,
               .amplification = two_level_amplification<schemes::beam_warming::point_update<mode>>, .update_cost = 2.1},
    lab_scheme{.name = "fromm", .title = "Fromm", .time_levels = 2, .reach_left = 2, .reach_right = 1,
               .linear = true, .sweep = schemes::sweep<schemes::fromm::point_update<window>>,
               .amplification = two_level_amplification<schemes::fromm::point_update<mode>>, .update_cost = 2.1},
    lab_scheme{.name = "minmod", .title = "minmod", .time_levels = 2, .reach_left = 2, .reach_right = 1,
               .linear = false, .sweep = schemes::flux_limited::sweep<schemes::limiters::minmod>, .amplification = nullptr,
               .update_cost = 5.4, .nonlinear_verdict = total_variation_diminishing, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = flux_limiter},
    lab_scheme{.name = "superbee", .title = "superbee", .time_levels = 2, .reach_left = 2, .reach_right = 1,
               .linear = false, .sweep = schemes::flux_limited::sweep<schemes::limiters::superbee>, .amplification = nullptr,
               .update_cost = 7.8, .nonlinear_verdict = total_variation_diminishing, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = flux_limiter},
    lab_scheme{.name = "mc", .title = "MC", .time_levels = 2, .reach_left = 2, .reach_right = 1,
               .linear = false, .sweep = schemes::flux_limited::sweep<schemes::limiters::mc>, .amplification = nullptr,
               .update_cost = 8.2, .nonlinear_verdict = total_variation_diminishing, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = flux_limiter},
    lab_scheme{.name = "van-leer", .title = "van Leer", .time_levels = 2, .reach_left = 2, .reach_right = 1,
               .linear = false, .sweep = schemes::flux_limited::sweep<schemes::limiters::van_leer>, .amplification = nullptr,
               .update_cost = 7.5, .nonlinear_verdict = total_variation_diminishing, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = flux_limiter},
    lab_scheme{.name = "mpdata", .title = "MPDATA", .time_levels = 2, .reach_left = 1, .reach_right = 1,
               .linear = false, .sweep = nullptr, .amplification = nullptr, .update_cost = 4.9,
               .stage = schemes::widest_stage<schemes::mpdata::pass>,
               .stages = fewest_passes, .stages_are_passes = true,
               .nonlinear_verdict = "nonlinear, positive for 0 <= c <= 1", .nonlinear_courant_max = 1.0,
               .nonlinear_cause = "its antidiffusive Courant numbers, formed from u, make"},
    lab_scheme{.name = "weno5", .title = "WENO5", .time_levels = 2, .reach_left = 3, .reach_right = 2,
               .linear = false, .sweep = nullptr, .amplification = nullptr, .update_cost = 16.5,
               .stage = schemes::widest_stage<schemes::weno5::stage>,
               .stages = schemes::integrator_stages(schemes::time_integrator::ssp_rk3), .stages_are_passes = false,
               .method_of_lines = true,
               .nonlinear_verdict = shu_osher_weno5_verdict, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = "its reconstruction's weights, formed from u, make"},
};

} // namespace

std::span<const lab_scheme> lab_schemes()
{
    return catalogue;
}

const lab_scheme* find_scheme(std::string_view name)
{
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [name](const lab_scheme& scheme) { return scheme.name == name; });
    return found == catalogue.end() ? nullptr : &*found;
}

std::string scheme_name_list()
{
    std::string names;
    for (const lab_scheme& scheme : catalogue) {
        if (!names.empty())
            names += ", ";
        names += scheme.name;
    }
    return names;
}

or_fault<std::vector<const lab_scheme*>> choose_schemes(std::string_view list)
{
    std::vector<const lab_scheme*> chosen;
    if (list.empty()) {
        for (const lab_scheme& scheme : lab_schemes())
            chosen.push_back(&scheme);
        return chosen;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = list.substr(start, comma - start);
        const lab_scheme* scheme = find_scheme(name);
        if (!scheme)
            return fault{.option = "--schemes",
                         .message = "unknown scheme '" + std::string(name) + "'; the schemes are " + scheme_name_list()};
        if (std::find(chosen.begin(), chosen.end(), scheme) == chosen.end())
            chosen.push_back(scheme);
        start = comma + 1;
    }
    return chosen;
}

} // namespace lab
