#pragma once

// The schemes the lab runs: one record each, with its name, its stencil, the
// number of time levels it joins, its step and, for a linear scheme, its
// growth factor per Fourier mode, taken from the same point update. Adding a
// scheme adds its header with its point update (or its space operator), and
// one row to the catalogue.

#include "lab/amplification.h"
#include "lab/fault.h"
#include "schemes/level_window.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// What the stability analysis states of a nonlinear method-of-lines scheme
// marched with one integrator: its behaviour and the c up to which it holds.
struct stated_under_integrator {
    schemes::time_integrator integrator;
    std::string_view verdict;
    double courant_max;
};

struct lab_scheme {
    std::string_view name;  // as the command line takes it
    std::string_view title; // as tables and figures show it
    int time_levels;        // 2: from level n; 3: from levels n and n - 1
    int reach_left;         // the update reads points j - reach_left ..
    int reach_right;        // .. j + reach_right
    // Whether a Fourier mode is its own image, a one-stage scheme's step (none
    // for one of stages) and a linear scheme's G (none for a nonlinear one):
    // a linear row takes all three from its point update (linear_scheme).
    bool linear = false;
    schemes::sweep_function sweep = nullptr;
    amplification_function amplification = nullptr;
    // The time of one point update against upwind's, measured by
    // bench/lab_schemes_bench at J = 10^6; it weighs the march against the
    // measuring of a run (see affordable_measured_levels).
    double update_cost = 1.0;
    // A scheme of several stages in a step (Runge-Kutta stages, corrective
    // passes): its stage, taken `stages` times, each stage's level completed
    // by the boundary; its reach is a stage's. Where the stages are passes
    // that the user chooses, the experiment's count overrides `stages`.
    schemes::stage_function stage = nullptr;
    int stages = 1;
    bool stages_are_passes = false;
    // A method-of-lines scheme, a space operator whose `stage` the
    // experiment's time integrator marches (`stages` is the default
    // integrator's): its operator's constant, which the experiment's
    // --weno-epsilon sets, and what the analysis states of it under each
    // integrator, where it is nonlinear.
    bool method_of_lines = false;
    double operator_constant = 0.0;
    std::span<const stated_under_integrator> stated_by_integrator = {};
    // What the stability analysis states of a nonlinear scheme, which has no
    // G to find it from: its behaviour, the c up to which it holds, and the
    // words that name what makes each step depend on u ("its flux limiter
    // makes"), for the report's prose.
    std::string_view nonlinear_verdict = {};
    double nonlinear_courant_max = 0.0;
    std::string_view nonlinear_cause = {};
    // Where the speed varies: the sweep of the scheme's variable-coefficient
    // forms, which reads the local Courant numbers the march hands it, per
    // point (advective form) or per interface (conservative form), and
    // upwinds by their sign; none for a scheme whose form is not built, which
    // a varying speed refuses. Such a sweep may read one point further on the
    // side a negative speed comes from than `reach_right` says.
    schemes::sweep_function varying_sweep = nullptr;
};

// The corrective passes of an iterated scheme, the first pass included.
inline constexpr int fewest_passes = 2;
inline constexpr int most_passes = 4;

std::span<const lab_scheme> lab_schemes();

// The scheme of that name, or nothing.
const lab_scheme* find_scheme(std::string_view name);

// The schemes named in a comma-separated list (all of them for an empty one),
// or the fault, for --schemes, naming the unknown one and the valid names.
or_fault<std::vector<const lab_scheme*>> choose_schemes(std::string_view list);

// "ftcs, leapfrog, ..." for messages that list the valid names.
std::string scheme_name_list();

} // namespace lab
