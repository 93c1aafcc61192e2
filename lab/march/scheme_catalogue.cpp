/*
 * Holds the fixed table of schemes the lab can march and finds rows in it by name or from a
 * comma-separated list. A linear row is generated from one generic point update, which supplies
 * both its sweep and its growth factor; the limited and staged rows are written out by hand and
 * have no growth factor. The table is a constant with static storage, and the lookups hand out
 * pointers into it, so nobody frees them and two pointers are equal exactly when they mean the
 * same row. A row with a null sweep sets a stage function instead, and the march goes in stages
 * wherever that function is set.
 */
#include "lab/scheme_catalogue.h"

#include "lab/time_integration.h"

#include "schemes/time_integrators.h"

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

// A linear scheme's row from its point update, named once in the row: `update`
// calls the scheme's template, whose instance on the lab's levels is the
// row's sweep and whose instance on a Fourier mode gives its G, so the two
// cannot be paired wrongly; the time levels the row joins choose G's form.
template <auto update>
double on_levels(const window& u, int j, int n, double c)
{
    return update(u, j, n, c);
}

// This instance works on complex values where on_levels works on doubles. The update lambdas take
// `const auto& u` for that reason: one that named the window type would compile for the sweep and
// fail here.
template <auto update>
std::complex<double> on_mode(const mode& u, int j, int n, double c)
{
    return update(u, j, n, c);
}

// Completes a row handed over by value. It writes linear, sweep and amplification itself, so
// setting those in the row's braces has no effect, while time_levels must already be set there
// because it is read below. Fields such as varying_sweep pass through untouched.
template <auto update>
constexpr lab_scheme linear_scheme(lab_scheme row)
{
    row.linear = true;
    row.sweep = schemes::sweep<on_levels<update>>;
    // Only 3 selects the three-level form; any other value takes the two-level one. Both arms are
    // compiled for every linear scheme whatever its levels, so each update must be valid in both.
    row.amplification =
        row.time_levels == 3 ? three_level_amplification<on_mode<update>> : two_level_amplification<on_mode<update>>;
    return row;
}

// WENO5 has no G: up to about this c a jump keeps its shape over 50 periods,
// and past it the weights damp it flat instead of letting it grow (its
// linear weights' G allows a little more: 1.434 with SSP-RK3, 1.731 with RK4,
// where the sine stays accurate).
constexpr std::string_view shu_osher_weno5_verdict = "nonlinear, stable for c up to about 1";
// The SSP-RK3 entry shares its verdict text with the WENO5 row, but the bound 1.0 is written in
// both places, so a change to one needs the same change to the other.
constexpr std::array weno5_stated{
    stated_under_integrator{.integrator = schemes::time_integrator::ssp_rk3, .verdict = shu_osher_weno5_verdict,
                            .courant_max = 1.0},
    stated_under_integrator{.integrator = schemes::time_integrator::rk4,
                            .verdict = "nonlinear, stable for c up to about 1.4", .courant_max = 1.4},
};

// Shared by the four limited rows, whose nonlinear_courant_max of 1.0 is the upper end of the
// range named here; the text and that number have to change together.
constexpr std::string_view total_variation_diminishing = "nonlinear, total-variation diminishing for 0 <= c <= 1";
// A sentence fragment ending in its verb, as the causes in the MPDATA and WENO5 rows do ("make"
// there, after a plural subject). Text joined after a cause has to carry the sentence on.
constexpr std::string_view flux_limiter = "its flux limiter makes";

// The four programs' schemes, the point updates the programs run, here on
// the lab's grid with the user's c; then the textbook schemes, first the linear ones,
// then the limited ones, which differ only in their limiter, then the ones
// of several stages.
constexpr std::array catalogue{
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::ftcs::point_update(u, j, n, c); }>(
        {.name = "ftcs", .title = "FTCS", .time_levels = 2,
         .reach_left = 1, .reach_right = 1, .update_cost = 1.0}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::leapfrog::point_update(u, j, n, c); }>(
        {.name = "leapfrog", .title = "leapfrog", .time_levels = 3,
         .reach_left = 1, .reach_right = 1, .update_cost = 2.0}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::upwind::point_update(u, j, n, c); }>(
        {.name = "upwind", .title = "upwind", .time_levels = 2,
         .reach_left = 1, .reach_right = 0, .update_cost = 1.0,
         .varying_sweep = schemes::widest_sweep<schemes::upwind::sweep_varying>}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::rhombus::point_update(u, j, n, c); }>(
        {.name = "rhombus", .title = "rhombus", .time_levels = 3,
         .reach_left = 1, .reach_right = 0, .update_cost = 1.8}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::lax_friedrichs::point_update(u, j, n, c); }>(
        {.name = "lax-friedrichs", .title = "Lax-Friedrichs", .time_levels = 2,
         .reach_left = 1, .reach_right = 1, .update_cost = 1.0}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::lax_wendroff::point_update(u, j, n, c); }>(
        {.name = "lax-wendroff", .title = "Lax-Wendroff", .time_levels = 2,
         .reach_left = 1, .reach_right = 1, .update_cost = 1.7}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::maccormack::point_update(u, j, n, c); }>(
        {.name = "maccormack", .title = "MacCormack", .time_levels = 2,
         .reach_left = 1, .reach_right = 1, .update_cost = 2.0}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::beam_warming::point_update(u, j, n, c); }>(
        {.name = "beam-warming", .title = "Beam-Warming", .time_levels = 2,
         .reach_left = 2, .reach_right = 0, .update_cost = 2.1}),
    linear_scheme<[](const auto& u, int j, int n, double c) { return schemes::fromm::point_update(u, j, n, c); }>(
        {.name = "fromm", .title = "Fromm", .time_levels = 2,
         .reach_left = 2, .reach_right = 1, .update_cost = 2.1}),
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
               .method_of_lines = true, .operator_constant = schemes::default_weno_epsilon,
               .stated_by_integrator = weno5_stated,
               .nonlinear_verdict = shu_osher_weno5_verdict, .nonlinear_courant_max = 1.0,
               .nonlinear_cause = "its reconstruction's weights, formed from u, make"},
};

} // namespace

// The view keeps the table's order, which is also the order of the name list and of the selection
// made from an empty list. The array's size is deduced, so a new row needs no count changed.
std::span<const lab_scheme> lab_schemes()
{
    return catalogue;
}

// Matches the whole name exactly, case included: "mc" finds a row, while its title "MC" gives
// null. Were two rows to share a name, the first would be found and the second could not be
// reached by name.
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
        // The separator goes in front of each name but the first, so none trails. Testing the text
        // for emptiness works because no row has an empty name.
        if (!names.empty())
            names += ", ";
        names += scheme.name;
    }
    return names;
}

// Keeps the order of the list, not of the table, and drops repeats: "upwind,ftcs,upwind" gives
// upwind, then ftcs. One unknown name turns the whole result into a fault, whatever was chosen
// before it.
or_fault<std::vector<const lab_scheme*>> choose_schemes(std::string_view list)
{
    std::vector<const lab_scheme*> chosen;
    // An empty list selects every scheme. Without this branch the loop below would run once with
    // an empty name and report it as unknown.
    if (list.empty()) {
        for (const lab_scheme& scheme : lab_schemes())
            chosen.push_back(&scheme);
        return chosen;
    }
    std::size_t start = 0;
    // The comparison includes equality so that an empty name after a trailing comma is still
    // looked up. For "ftcs," the second pass starts at 5, the list's size, finds the name '' and
    // faults; with a strict comparison the comma would be dropped silently.
    while (start <= list.size()) {
        // With no comma left, find returns npos, the largest size_t; capping it at the list's size
        // keeps comma + 1 from wrapping to 0 and restarting the loop. For "ftcs,mc" the commas are
        // 4 and then 7, the names "ftcs" and "mc", and start ends at 8, past the size of 7.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        // Blanks are not trimmed, so in "ftcs, mc" the second name is " mc", which is unknown.
        const std::string_view name = list.substr(start, comma - start);
        const lab_scheme* scheme = find_scheme(name);
        if (!scheme)
            return fault{.option = "--schemes",
                         .message = "unknown scheme '" + std::string(name) + "'; the schemes are " + scheme_name_list()};
        // Comparing addresses is enough, since find_scheme returns the same element for the same
        // name.
        if (std::find(chosen.begin(), chosen.end(), scheme) == chosen.end())
            chosen.push_back(scheme);
        start = comma + 1;
    }
    return chosen;
}

} // namespace lab
