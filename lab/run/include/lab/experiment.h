#pragma once

// One experiment of the lab: the schemes, the grid and the profile the user
// chose, marched side by side and measured against the exact solution; and
// the four programs' own cases, marched with their own frames.

#include "lab/march.h"
#include "lab/measurement.h"
#include "lab/profile.h"
#include "lab/scheme_catalogue.h"
#include "lab/speed.h"
#include "schemes/weno5.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lab {

// The largest-error curve is measured at about this many levels, or at every
// level when there are fewer, so that measuring never costs more than marching.
inline constexpr int measured_level_count = 500;

struct experiment {
    std::vector<const lab_scheme*> schemes;
    double courant_number = 0.8;
    int intervals = 100; // J: dx = 1/J on [0, 1]
    initial_profile profile;
    const boundary_rule* boundary = &default_boundary();
    // g(t), entering at x = 0 on a boundary that takes an inflow; without
    // one, 0 enters.
    std::optional<inflow_condition> inflow = std::nullopt;
    double end_time = 1.0; // as asked; the grid reaches the nearest whole step
    int outputs = 4;       // K
    double speed = 1.0;
    int passes = fewest_passes; // an iterated scheme's passes (MPDATA's)
    // A method-of-lines scheme's (WENO5's) time integrator and WENO's epsilon.
    schemes::time_integrator integrator = schemes::time_integrator::ssp_rk3;
    double weno_epsilon = schemes::default_weno_epsilon;
    // The largest error against time is measured at about this many levels
    // (0: at the output levels only, as a refinement study needs), or at the
    // count affordable_measured_levels chooses.
    int measured_levels = measured_level_count;
    // Curves kept for an animation, at about this many evenly spaced levels
    // (0: none).
    int frames = 0;
    // A speed that varies, a(x), and the form of its equation; `speed` is
    // then max|a| over the grid (set_largest_speed), which sets dt. Without
    // one, the speed is `speed` and both forms are the same run.
    std::optional<user_expression> varying_speed = std::nullopt;
    transport_form form = transport_form::advective;
};

// Of a varying speed: `speed` becomes max|a| over the points and interfaces
// of the settings' grid (largest_speed), so that dt = (c dx) / max|a| and the
// largest local Courant number is c; or the fault, for --speed, where a is
// not finite or 0 everywhere. Nothing changes for one speed.
or_fault<void> set_largest_speed(experiment& settings);

inline constexpr int fewest_measured_levels = 50;
inline constexpr int automatic_measured_levels = -1;

// The number of levels at which the exact solution and the largest error
// cost about what the march of the settings' schemes costs over `steps`
// steps, from the schemes' update costs and the profile's evaluation cost:
// never more than measured_level_count, never fewer than
// fewest_measured_levels (a run of fewer steps measures every level).
int affordable_measured_levels(const experiment& settings, int steps);

// A figure's curve keeps about this many points, whatever the grid.
inline constexpr int figure_points = 4000;

struct experiment_grid {
    double grid_spacing; // 1 / J
    double time_step;    // (c dx) / a
    int steps;           // N = round(T / dt)
    double end_time;     // N dt, which may differ from the T asked for
    int domain_points;   // the rule's points for J: J periodic, J + 1 inflow
    std::vector<int> output_levels;   // round(k N / K), k = 0..K
    std::vector<int> measured_levels; // evenly spaced, for the largest error against time
    std::vector<int> frame_levels;    // evenly spaced, for an animation
};

experiment_grid lay_out_grid(const experiment& settings);

// The inflow as the exact solution takes it: g, if any, and the speed that
// carries it in.
entering_inflow entering_of(const experiment& settings);

// T / dt, whose rounding is the number of steps; a run needs it to be finite
// and to round to at most most_steps.
double step_ratio(const experiment& settings);
inline constexpr double most_steps = 2147483647.0;

// Levels round(i * steps / count) for i = 0..count, without repeats.
std::vector<int> evenly_spaced_levels(int steps, int count);

// The levels of both increasing lists, increasing and without repeats.
std::vector<int> merged_levels(const std::vector<int>& a, const std::vector<int>& b);

// A curve as a figure draws it: the kept points' positions, the scheme's
// values and the exact solution's.
struct sampled_curve {
    int level;
    double time;
    std::vector<double> x;
    std::vector<double> u;
    std::vector<double> exact;
};

struct scheme_outcome {
    std::string name;  // the scheme's, or the program's for a program's case
    std::string title;
    double courant_number;
    std::vector<level_measures> outputs;  // at each output level; not finite once diverged
    std::vector<level_measures> measured; // at the measured levels, up to a divergence
    std::vector<sampled_curve> curves;   // at each output level reached with finite values
    std::vector<sampled_curve> frames;   // at each frame level reached with finite values
    std::optional<double> diverged_at;   // the first measured time with a value not finite
};

// A scheme whose values run further than this many times the profile's range
// from it, or that diverged, grows without bound: its errors and its
// animation get axes of their own, and the page warns of it. Judged from
// the outcome's levels recorded so far.
inline constexpr double growth_past_profile = 4.0;
bool grows_past_profile(const scheme_outcome& outcome);
// Whether a finite level's values run that far from level 0's range.
bool grown_past_profile(const level_measures& start, const level_measures& level);

// The bookkeeping of one visited level, the same for an experiment's schemes
// and for the programs' cases: its measures against the exact solution, with
// its level and time, the mass change since level 0 and the exact integral,
// kept among the outcome's measured levels while finite and among its
// outputs at an output level. The caller keeps the curves.
struct visited_level {
    int n;
    double time;
    std::span<const double> u;
    std::span<const double> exact;
    double exact_integral;
};
struct level_bookkeeping {
    double grid_spacing;
    bool variation_wraps;
    const std::vector<int>& measured_levels;
    const std::vector<int>& output_levels;
};
level_measures record_level_measures(const level_bookkeeping& book, const visited_level& level, double& starting_mass,
                                     scheme_outcome& outcome);

// Shared by the schemes that march at once: whether to stop, asked between
// blocks of steps on the thread that called the run, so that it may be a
// Python callback; and the point updates made so far, for a progress line.
struct run_control {
    std::function<bool()> stop_requested;
    std::atomic<long long> updates{0};
};

enum class run_end {
    finished,
    interrupted,
    no_memory,
    exact_not_finite, // the profile's exact solution or its integral at some level
};

// Why a run that could not go on ended, as every front says it: that the
// memory could not be obtained, or where the exact solution stopped being
// finite; empty for a run that finished or was stopped.
std::string run_end_message(run_end end, double fault_time);

struct experiment_result {
    run_end end;
    std::vector<scheme_outcome> schemes; // in the order asked for
    double fault_time = 0.0;             // where the exact solution stopped being finite
};

// The bytes the run will hold at its peak, to be checked before it starts.
std::size_t experiment_storage_bytes(const experiment& settings, const experiment_grid& grid);
long long experiment_updates(const experiment& settings, const experiment_grid& grid);

// What an experiment chooses of a scheme's stages: MPDATA's passes, and a
// method-of-lines scheme's (WENO5's) integrator and epsilon.
struct stage_parameters {
    schemes::time_integrator integrator = schemes::time_integrator::ssp_rk3;
    double weno_epsilon = schemes::default_weno_epsilon;
};

struct stage_choice {
    int passes = fewest_passes;
    stage_parameters parameters{};
};

// A scheme's march with the stages chosen, as an experiment's run marches
// it: scheme_plan's, with its stages and their parameters; also the march of
// a scheme on a user's own level.
march_plan chosen_scheme_plan(const lab_scheme& scheme, const stage_choice& chosen, const boundary_rule& rule,
                              int points, double c, int last_level, std::span<const int> visited);

// What a front that keeps every point of the output levels is shown of the
// run (the Python module's arrays): scheme s of the settings at output k,
// its values and the exact solution there, as the run passes the level. A
// scheme that has diverged before the level is not shown it.
using output_visitor = std::function<void(std::size_t scheme, std::size_t output, std::span<const double> u,
                                          std::span<const double> exact)>;

// The run to T: the schemes in batches, each batch an experiment_runner whose
// schemes march in parallel; each one's results are the same bits as on one
// thread, since no scheme's march depends on another's.
experiment_result run_experiment(const experiment& settings, const experiment_grid& grid, run_control& control,
                                 const output_visitor& show_output = {});

// "gaussian-square, periodic, J = 100, c = 0.8, T = 1": the experiment as
// figure titles and the console name it.
std::string experiment_caption(const experiment& settings, const experiment_grid& grid);

// A time that no whole number of steps reaches is replaced by the nearest one
// that is, and every front tells the user, since every result is at the new
// time: "T = 1.0005 is not a whole number of steps of dt = 0.008; the run ends
// at T = 1 (125 steps)". Nothing where N dt is T.
std::optional<std::string> end_time_note(const experiment& settings, const experiment_grid& grid);

// A profile's name as a caption gives it: a caption is a figure's title line,
// and a long expression would push the settings after it off the figure's
// edges, so one of more than 40 characters keeps its start and an ellipsis.
std::string caption_profile(const std::string& name);

} // namespace lab
