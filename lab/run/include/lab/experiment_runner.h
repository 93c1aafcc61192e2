#pragma once

// One experiment run a piece at a time: every scheme marched side by side
// from the exact solution at t = 0, and measured against the exact solution
// at each level the grid visits (the outputs, the measured levels, the
// frames) as the run passes it, the same bits however the run is cut into
// pieces. The command line runs it to T in one call; the page and the Python
// module step it to the levels their users ask for, look at the level
// reached, and may stop it between blocks of steps.

#include "lab/experiment.h"
#include "lab/experiment_options.h"
#include "lab/fault.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lab {

class experiment_runner {
public:
    // The run of every scheme of `settings` on `grid`, lay_out_grid(settings)
    // or a grid laid out for more schemes than these (a batch of them). The
    // settings are ones check_experiment accepts; start_experiment checks
    // them for a caller that has not.
    experiment_runner(experiment settings, experiment_grid grid);

    experiment_runner(experiment_runner&&) noexcept;
    experiment_runner& operator=(experiment_runner&&) noexcept;
    ~experiment_runner();

    // Gives every scheme its starting levels, the exact solution at t = 0
    // and, for a three-level scheme, also at t = dt, and measures level 0.
    // no_memory where the levels could not be obtained, exact_not_finite
    // where a starting level is not finite; nothing else works then.
    run_end start();

    // Marches every scheme that has not diverged on to level min(n, N),
    // measuring each visited level on the way. Between blocks of steps, each
    // a few milliseconds' work, it asks control.stop_requested, on the
    // calling thread, and returns interrupted at the end of a block when it
    // says stop: every scheme is then at level(), and a later call goes on
    // from there. A level at or below level() marches nothing. The point
    // updates made are added to control.updates as the schemes march.
    run_end advance_to(long long n, run_control& control);
    run_end advance_to(long long n);

    // The level every scheme that has not diverged has reached, its time
    // n dt, and N.
    int level() const { return level_; }
    double time() const;
    int steps() const { return grid_.steps; }
    // The share of the steps to T made, 0 to 1.
    double share_done() const;
    // The level nearest to time t, within 0..N: where a run with another c
    // takes up the time a run was showing.
    int level_nearest(double time) const;

    const experiment& settings() const { return settings_; }
    const experiment_grid& grid() const { return grid_; }
    std::size_t scheme_count() const;

    // A scheme's values at the level reached, its domain's points, or for
    // one that has diverged at the visited level where it did. The values
    // are the march's own levels: a later advance_to moves them.
    std::span<const double> values(std::size_t scheme) const;

    // The exact solution at the level reached and its integral over the
    // domain, computed once per level when first asked for. Where either is
    // not finite the run ends with exact_not_finite.
    std::span<const double> exact_solution();
    double exact_integral();

    // Every measure of a scheme at the level reached, against the exact
    // solution there, the mass change from level 0 included; not finite for
    // a scheme that has diverged or whose values at this level are not
    // finite.
    level_measures measures(std::size_t scheme);

    // What the run has recorded of a scheme so far: its name and title, its
    // measures at the visited levels passed (outputs and measured levels),
    // its curves and frames, and where it diverged: the first visited time
    // with a value not finite, as the command line reports it.
    const scheme_outcome& outcome(std::size_t scheme) const;
    // The largest of the scheme's largest errors at the measured levels
    // passed, 0 before any.
    double largest_measured_error(std::size_t scheme) const;

    // finished while the run can go on or has reached N; else why it ended.
    run_end end() const { return end_; }
    // The time at which the exact solution stopped being finite.
    double fault_time() const { return fault_time_; }

    // The run to T as run_experiment gives it, each output level it never
    // reached marked diverged; interrupted where the run has not reached N.
    experiment_result finish() &&;

private:
    struct scheme_run;

    void march_block(int last, run_control& control);
    bool reach_exact(int n);
    void visit(int n);
    bool every_scheme_diverged() const;

    experiment settings_;
    experiment_grid grid_;
    std::vector<int> visited_; // the outputs, the measured levels and the frames, increasing
    // A varying speed's local Courant numbers, which every scheme's plan
    // points into (a move keeps the array where it is).
    std::vector<double> local_courant_;
    std::size_t next_visit_ = 0;
    std::vector<scheme_run> schemes_;
    std::vector<double> exact_;
    double exact_integral_ = 0.0;
    int exact_level_ = -1; // the level exact_ holds
    int level_ = 0;
    int steps_per_block_ = 1;
    bool started_ = false;
    run_end end_ = run_end::finished;
    double fault_time_ = 0.0;
};

// The experiment checked as every front checks it and its run started at
// level 0; or the check's fault that says why it cannot run, or, with no
// option at fault, why it could not start (run_end_message).
or_fault<experiment_runner> start_experiment(experiment settings);
// The same from the options record, as choose_experiment reads it.
or_fault<experiment_runner> start_experiment(const experiment_options& options);

} // namespace lab
