#include "lab/experiment_runner.h"

#include "common/advection_frame.h"
#include "lab/experiment_check.h"
#include "lab/number_text.h"
#include "lab/time_integration.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace lab {

namespace {

// Between two questions whether to stop, the run makes about this many point
// updates, all schemes together: a few milliseconds' work, so that an
// interrupt, a Cancel or a Ctrl-C is obeyed at once, while the tasks that
// march the schemes of a block cost nothing beside it.
constexpr long long block_updates = 1 << 22;

// The exact solution at the domain's points at level n, and whether every
// value is finite. The shift is one rounded product, a t, with t = n dt one
// rounded product too.
bool sample_exact_in_parallel(const experiment& settings, const experiment_grid& grid, int n,
                              std::vector<double>& exact)
{
    const double time = static_cast<double>(n) * grid.time_step;
    const double shift = settings.speed * time;
    exact.resize(static_cast<std::size_t>(grid.domain_points));
    return fill_exact_level(settings.profile, *settings.boundary, grid.grid_spacing, shift, exact, entering_of(settings));
}

stage_choice stage_choice_of(const experiment& settings)
{
    return {.passes = settings.passes,
            .parameters = {.integrator = settings.integrator, .weno_epsilon = settings.weno_epsilon}};
}

int stages_of(const stage_choice& chosen, const lab_scheme& scheme)
{
    if (scheme.method_of_lines)
        return schemes::integrator_stages(chosen.parameters.integrator);
    return scheme.stages_are_passes ? chosen.passes : scheme.stages;
}

// A scheme run with other passes, another integrator or another epsilon than
// its record's is another scheme to the reader of a table or a figure:
// "MPDATA, 3 passes", "WENO5, RK4, epsilon = 1e-40".
std::string title_of(const experiment& settings, const lab_scheme& scheme)
{
    std::string title(scheme.title);
    if (scheme.stages_are_passes && settings.passes != scheme.stages)
        title += ", " + std::to_string(settings.passes) + " passes";
    if (!scheme.method_of_lines)
        return title;
    if (settings.integrator != time_integrators().front().integrator)
        title += ", " + std::string(time_integrator_of(settings.integrator).title);
    if (settings.weno_epsilon != schemes::default_weno_epsilon)
        title += ", epsilon = " + console_number(settings.weno_epsilon);
    return title;
}

// A varying speed's local Courant numbers, per point or per interface as the
// form takes them, with the level's ghosts, shared by every scheme of the
// run; none for one speed.
std::vector<double> local_courant_of(const experiment& settings, const experiment_grid& grid)
{
    if (!settings.varying_speed)
        return {};
    return local_courant_numbers(*settings.varying_speed, settings.form, grid.domain_points, schemes::ghost_points,
                                 grid.grid_spacing, grid.time_step, settings.boundary->wraps);
}

// A varying speed marches the scheme's variable-coefficient sweep on the
// local Courant numbers, and what enters at x = 0 comes at the speed a(0).
march_plan plan_for(const experiment& settings, const experiment_grid& grid, const lab_scheme& scheme,
                    const std::vector<double>& local_courant)
{
    march_plan plan = chosen_scheme_plan(scheme, stage_choice_of(settings), *settings.boundary, grid.domain_points,
                                         settings.courant_number, grid.steps, {});
    plan.inflow = settings.inflow;
    plan.time_step = grid.time_step;
    plan.spacing_time = grid.grid_spacing / settings.speed;
    if (settings.varying_speed && scheme.varying_sweep != nullptr) {
        plan.sweep = scheme.varying_sweep;
        const double* const courant = local_courant.data() + schemes::ghost_points;
        (settings.form == transport_form::advective ? plan.point_courant : plan.interface_courant) = courant;
        plan.spacing_time = grid.grid_spacing / (*settings.varying_speed)(0.0);
    }
    return plan;
}

// Where the domain wraps, the curve ends at x = 1 with the values of x = 0,
// the same point once round, so that it spans the whole period.
sampled_curve sample_curve(int n, double time, std::span<const double> u, std::span<const double> exact,
                           double grid_spacing, bool wraps)
{
    const std::array<std::span<const double>, 2> curves{u, exact};
    sampled_curve curve{.level = n, .time = time, .x = {}, .u = {}, .exact = {}};
    for (const int j : kept_points(curves, figure_points)) {
        curve.x.push_back(common::grid_position(j, grid_spacing));
        curve.u.push_back(u[static_cast<std::size_t>(j)]);
        curve.exact.push_back(exact[static_cast<std::size_t>(j)]);
    }
    if (wraps && !u.empty()) {
        curve.x.push_back(1.0);
        curve.u.push_back(u.front());
        curve.exact.push_back(exact.front());
    }
    return curve;
}

bool is_one_of(const std::vector<int>& levels, int n)
{
    return std::binary_search(levels.begin(), levels.end(), n);
}

// The output levels a diverged run never reached are reported as diverged.
void close_outcome(const experiment_grid& grid, scheme_outcome& outcome)
{
    while (outcome.outputs.size() < grid.output_levels.size()) {
        const int n = grid.output_levels[outcome.outputs.size()];
        level_measures measures{};
        measures.level = n;
        measures.time = static_cast<double>(n) * grid.time_step;
        measures.finite = false;
        outcome.outputs.push_back(measures);
    }
}

// The schemes of a run march side by side in batches, each batch in step from
// one visited level to the next, so that the exact solution at a level is
// computed once for all the schemes of a batch: a correctly rounded exp costs
// hundreds of point updates. A batch holds as many schemes as fit this much
// storage, since more at once would only compete for memory bandwidth.
constexpr std::size_t batch_storage_budget = 80u << 20;

std::size_t scheme_storage_bytes(const experiment& settings, const lab_scheme& scheme, const experiment_grid& grid)
{
    march_plan plan = chosen_scheme_plan(scheme, stage_choice_of(settings), *settings.boundary, grid.domain_points,
                                         settings.courant_number, grid.steps, {});
    return march_storage_bytes(plan);
}

// Consecutive schemes, as many to a batch as the storage budget allows and at
// least one.
std::vector<std::vector<const lab_scheme*>> batches_of(const experiment& settings, const experiment_grid& grid)
{
    std::vector<std::vector<const lab_scheme*>> batches;
    std::size_t bytes = 0;
    for (const lab_scheme* scheme : settings.schemes) {
        const std::size_t needed = scheme_storage_bytes(settings, *scheme, grid);
        if (batches.empty() || bytes + needed > batch_storage_budget) {
            batches.emplace_back();
            bytes = 0;
        }
        batches.back().push_back(scheme);
        bytes += needed;
    }
    return batches;
}

} // namespace

march_plan chosen_scheme_plan(const lab_scheme& scheme, const stage_choice& chosen, const boundary_rule& rule,
                              int points, double c, int last_level, std::span<const int> visited)
{
    march_plan plan = scheme_plan(scheme, rule, points, c, last_level, visited);
    plan.stages = stages_of(chosen, scheme);
    if (scheme.method_of_lines) {
        plan.integrator = chosen.parameters.integrator;
        plan.operator_constant = chosen.parameters.weno_epsilon;
    }
    return plan;
}

struct experiment_runner::scheme_run {
    scheme_run(const experiment& settings, const experiment_grid& grid, const lab_scheme& scheme,
               const std::vector<double>& local_courant)
        : plan(plan_for(settings, grid, scheme, local_courant)), march(plan),
          outcome{.name = std::string(scheme.name), .title = title_of(settings, scheme),
                  .courant_number = settings.courant_number, .outputs = {}, .measured = {}, .curves = {},
                  .frames = {}, .diverged_at = std::nullopt}
    {
    }

    march_plan plan;
    lab_march march;
    scheme_outcome outcome;
    double starting_mass = 0.0;
    bool diverged = false;
};

experiment_runner::experiment_runner(experiment settings, experiment_grid grid)
    : settings_(std::move(settings)), grid_(std::move(grid)),
      visited_(merged_levels(merged_levels(grid_.output_levels, grid_.measured_levels), grid_.frame_levels)),
      local_courant_(local_courant_of(settings_, grid_))
{
    schemes_.reserve(settings_.schemes.size());
    for (const lab_scheme* scheme : settings_.schemes)
        schemes_.emplace_back(settings_, grid_, *scheme, local_courant_);
    const long long swept = last_swept_point(*settings_.boundary, grid_.domain_points)
                            - first_swept_point(*settings_.boundary) + 1;
    const long long per_step = std::max(1LL, swept * static_cast<long long>(std::max<std::size_t>(1, schemes_.size())));
    steps_per_block_ = static_cast<int>(std::clamp(block_updates / per_step, 1LL, static_cast<long long>(most_steps)));
}

experiment_runner::experiment_runner(experiment_runner&&) noexcept = default;
experiment_runner& experiment_runner::operator=(experiment_runner&&) noexcept = default;
experiment_runner::~experiment_runner() = default;

double experiment_runner::time() const
{
    return static_cast<double>(level_) * grid_.time_step;
}

double experiment_runner::share_done() const
{
    return grid_.steps > 0 ? static_cast<double>(level_) / static_cast<double>(grid_.steps) : 1.0;
}

int experiment_runner::level_nearest(double time) const
{
    const double ratio = time / grid_.time_step;
    if (!(ratio > 0.0))
        return 0;
    if (ratio >= static_cast<double>(grid_.steps))
        return grid_.steps;
    return static_cast<int>(std::llround(ratio));
}

std::size_t experiment_runner::scheme_count() const
{
    return schemes_.size();
}

const scheme_outcome& experiment_runner::outcome(std::size_t scheme) const
{
    return schemes_.at(scheme).outcome;
}

double experiment_runner::largest_measured_error(std::size_t scheme) const
{
    double largest = 0.0;
    for (const level_measures& measures : outcome(scheme).measured)
        largest = std::max(largest, measures.largest_error);
    return largest;
}

std::span<const double> experiment_runner::values(std::size_t scheme) const
{
    const scheme_run& run = schemes_.at(scheme);
    // A three-level scheme holds its second starting level from the start;
    // its level 0 is the one before it.
    if (run.march.level() > level_ && !run.diverged)
        return run.march.previous();
    return run.march.current();
}

// The exact solution at level n and its integral, or false where either is
// not finite: a fault of the profile, not of any scheme, so no scheme is
// reported as diverged for it, and the run ends.
bool experiment_runner::reach_exact(int n)
{
    if (end_ == run_end::exact_not_finite)
        return false;
    if (exact_level_ == n)
        return true;
    const bool finite = sample_exact_in_parallel(settings_, grid_, n, exact_);
    const double time = static_cast<double>(n) * grid_.time_step;
    exact_integral_ =
        lab::exact_integral(settings_.profile, *settings_.boundary, settings_.speed * time, entering_of(settings_));
    exact_level_ = n;
    if (std::isfinite(exact_integral_) && finite)
        return true;
    end_ = run_end::exact_not_finite;
    fault_time_ = time;
    return false;
}

std::span<const double> experiment_runner::exact_solution()
{
    reach_exact(level_);
    return exact_;
}

double experiment_runner::exact_integral()
{
    reach_exact(level_);
    return exact_integral_;
}

level_measures experiment_runner::measures(std::size_t scheme)
{
    const scheme_run& run = schemes_.at(scheme);
    level_measures measures{};
    if (!run.diverged && reach_exact(level_)) {
        measures = measure_level(values(scheme), exact_, grid_.grid_spacing, settings_.boundary->wraps);
        measures.mass_change = measures.mass - run.starting_mass;
        measures.exact_integral = exact_integral_;
    }
    measures.level = level_;
    measures.time = time();
    return measures;
}

run_end experiment_runner::start()
{
    if (started_)
        return end_;
    started_ = true;
    for (const scheme_run& scheme : schemes_)
        if (!scheme.march.has_storage())
            return end_ = run_end::no_memory;
    // Every scheme starts from the exact solution at t = 0, and a three-level
    // one also at t = dt; level 0 is measured before level 1 takes its place.
    if (!reach_exact(0))
        return end_;
    const auto copy_exact = [this](int, std::span<double> u) { std::copy(exact_.begin(), exact_.end(), u.begin()); };
    for (scheme_run& scheme : schemes_)
        scheme.march.start_level(copy_exact);
    visit(0);
    if (std::any_of(schemes_.begin(), schemes_.end(), [](const scheme_run& scheme) { return scheme.plan.first_level == 1; })) {
        if (!reach_exact(1))
            return end_;
        for (scheme_run& scheme : schemes_)
            if (scheme.plan.first_level == 1)
                scheme.march.start_level(copy_exact);
    }
    return end_;
}

// Every scheme's bookkeeping of visited level n, with the exact solution
// there; the caller has it.
void experiment_runner::visit(int n)
{
    const level_bookkeeping book{.grid_spacing = grid_.grid_spacing,
                                 .variation_wraps = settings_.boundary->wraps,
                                 .measured_levels = grid_.measured_levels,
                                 .output_levels = grid_.output_levels};
    const double time = static_cast<double>(n) * grid_.time_step;
    const bool wraps = settings_.boundary->wraps;
    tbb::parallel_for(std::size_t{0}, schemes_.size(), [&](std::size_t i) {
        scheme_run& scheme = schemes_[i];
        if (scheme.diverged)
            return;
        const std::span<const double> u = scheme.march.current();
        scheme_outcome& outcome = scheme.outcome;
        const visited_level level{.n = n, .time = time, .u = u, .exact = exact_, .exact_integral = exact_integral_};
        const level_measures measures = record_level_measures(book, level, scheme.starting_mass, outcome);
        if (!measures.finite) {
            scheme.diverged = true;
            outcome.diverged_at = measures.time;
            return;
        }
        if (is_one_of(grid_.output_levels, n))
            outcome.curves.push_back(sample_curve(n, time, u, exact_, grid_.grid_spacing, wraps));
        if (is_one_of(grid_.frame_levels, n))
            outcome.frames.push_back(sample_curve(n, time, u, exact_, grid_.grid_spacing, wraps));
    });
    while (next_visit_ < visited_.size() && visited_[next_visit_] <= n)
        ++next_visit_;
}

bool experiment_runner::every_scheme_diverged() const
{
    return std::all_of(schemes_.begin(), schemes_.end(), [](const scheme_run& scheme) { return scheme.diverged; });
}

// Each scheme that has not diverged on to level `last`, side by side; no
// scheme's march depends on another's, so the bits are one thread's.
void experiment_runner::march_block(int last, run_control& control)
{
    tbb::parallel_for(std::size_t{0}, schemes_.size(), [&](std::size_t i) {
        scheme_run& scheme = schemes_[i];
        if (scheme.diverged || scheme.march.level() >= last)
            return;
        const long long swept = scheme.plan.last_swept - scheme.plan.first_swept + 1;
        scheme.march.advance_to(last, [&](int) {
            control.updates.fetch_add(swept, std::memory_order_relaxed);
            return true;
        });
    });
}

run_end experiment_runner::advance_to(long long n, run_control& control)
{
    if (!started_ && start() != run_end::finished)
        return end_;
    if (end_ != run_end::finished)
        return end_;
    const int last = static_cast<int>(std::clamp<long long>(n, level_, grid_.steps));
    while (level_ < last) {
        // Once every scheme has diverged nothing is left to march or to
        // measure, and no exact solution is needed on the way.
        if (every_scheme_diverged()) {
            level_ = last;
            break;
        }
        const int next = next_visit_ < visited_.size() ? std::min(visited_[next_visit_], last) : last;
        while (level_ < next) {
            if (control.stop_requested && control.stop_requested())
                return run_end::interrupted;
            const int block_end = static_cast<int>(std::min<long long>(next, static_cast<long long>(level_) + steps_per_block_));
            march_block(block_end, control);
            level_ = block_end;
        }
        if (next_visit_ < visited_.size() && visited_[next_visit_] == level_) {
            if (!reach_exact(level_))
                return end_;
            visit(level_);
        }
    }
    return end_;
}

run_end experiment_runner::advance_to(long long n)
{
    run_control control;
    return advance_to(n, control);
}

experiment_result experiment_runner::finish() &&
{
    experiment_result result{.end = end_, .schemes = {}, .fault_time = fault_time_};
    if (result.end == run_end::finished && (!started_ || level_ < grid_.steps))
        result.end = run_end::interrupted;
    for (scheme_run& scheme : schemes_) {
        if (result.end == run_end::finished)
            close_outcome(grid_, scheme.outcome);
        result.schemes.push_back(std::move(scheme.outcome));
    }
    return result;
}

std::size_t experiment_storage_bytes(const experiment& settings, const experiment_grid& grid)
{
    // The largest batch's levels, one level's exact solution, and the kept
    // curves and measures of every scheme; in 64 bits, and no more than a size_t holds,
    // so that on a 32-bit target (the page, -m32) a run too large for it
    // does not wrap round to one that seems to fit.
    unsigned long long largest_batch = 0;
    for (const std::vector<const lab_scheme*>& batch : batches_of(settings, grid)) {
        unsigned long long bytes = 0;
        for (const lab_scheme* scheme : batch)
            bytes += scheme_storage_bytes(settings, *scheme, grid);
        largest_batch = std::max(largest_batch, bytes);
    }
    const unsigned long long schemes = settings.schemes.size();
    const unsigned long long curves = (grid.output_levels.size() + grid.frame_levels.size()) * schemes;
    const unsigned long long curve_points = std::min(grid.domain_points, 2 * figure_points);
    const unsigned long long exact_points = grid.domain_points;
    // Each output and measured level's measures, kept for every scheme.
    const unsigned long long measured = (grid.output_levels.size() + grid.measured_levels.size()) * schemes;
    const unsigned long long bytes = largest_batch + exact_points * sizeof(double)
                                     + curves * (3 * curve_points * sizeof(double) + sizeof(sampled_curve))
                                     + measured * sizeof(level_measures);
    return static_cast<std::size_t>(std::min<unsigned long long>(bytes, std::numeric_limits<std::size_t>::max()));
}

long long experiment_updates(const experiment& settings, const experiment_grid& grid)
{
    const long long swept =
        last_swept_point(*settings.boundary, grid.domain_points) - first_swept_point(*settings.boundary) + 1;
    long long updates = 0;
    for (const lab_scheme* scheme : settings.schemes)
        updates += swept * (grid.steps - (scheme->time_levels - 2));
    return updates;
}

namespace {

// The batch's runner stops at each output level to show it; a run that ends
// on the way (an interrupt) shows no more.
void show_outputs(experiment_runner& runner, std::size_t first, run_control& control,
                  const output_visitor& show_output)
{
    const std::vector<int>& outputs = runner.grid().output_levels;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (runner.advance_to(outputs[k], control) != run_end::finished || runner.level() != outputs[k])
            return;
        for (std::size_t s = 0; s < runner.scheme_count(); ++s) {
            const std::optional<double>& diverged_at = runner.outcome(s).diverged_at;
            if (!diverged_at || *diverged_at >= runner.time())
                show_output(first + s, k, runner.values(s), runner.exact_solution());
        }
    }
}

} // namespace

experiment_result run_experiment(const experiment& settings, const experiment_grid& grid, run_control& control,
                                 const output_visitor& show_output)
{
    experiment_result result{.end = run_end::finished, .schemes = {}};
    for (std::vector<const lab_scheme*>& batch : batches_of(settings, grid)) {
        const std::size_t first = result.schemes.size();
        experiment batch_settings = settings;
        batch_settings.schemes = std::move(batch);
        experiment_runner runner(std::move(batch_settings), grid);
        if (show_output)
            show_outputs(runner, first, control, show_output);
        runner.advance_to(grid.steps, control);
        experiment_result part = std::move(runner).finish();
        result.end = part.end;
        result.fault_time = part.fault_time;
        if (result.end != run_end::finished)
            return result;
        std::move(part.schemes.begin(), part.schemes.end(), std::back_inserter(result.schemes));
    }
    return result;
}

std::string run_end_message(run_end end, double fault_time)
{
    switch (end) {
    case run_end::finished:
    case run_end::interrupted:
        return "";
    case run_end::no_memory:
        return "cannot obtain the memory for the run";
    case run_end::exact_not_finite:
        return "the exact solution or its integral is not finite at t = " + console_number(fault_time)
               + ": u0 must be a finite number everywhere on [0, 1], and an inflow's g(t) at every time of the run";
    }
    return "";
}

or_fault<experiment_runner> start_experiment(experiment settings)
{
    if (const or_fault<void> checked = check_experiment(settings); !checked)
        return checked.why_not();
    experiment_grid grid = lay_out_grid(settings);
    experiment_runner runner(std::move(settings), std::move(grid));
    if (const run_end end = runner.start(); end != run_end::finished)
        return fault{.option = {}, .message = run_end_message(end, runner.fault_time())};
    return runner;
}

or_fault<experiment_runner> start_experiment(const experiment_options& options)
{
    or_fault<experiment> chosen = choose_experiment(options);
    if (!chosen)
        return chosen.why_not();
    return start_experiment(std::move(*chosen));
}

} // namespace lab
