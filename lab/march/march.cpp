#include "lab/march.h"

#include "lab/scheme_catalogue.h"

#include "schemes/time_integrators.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace lab {

namespace {

// A program's own frame makes its right-boundary copy where the program's
// march makes it, before or after the sweep; its ghosts were zeroed with the
// block and are never written.
void copy_right_boundary(const march_plan& plan, double* current, double* next)
{
    const common::right_boundary_copy copy = choose_right_boundary_copy(
        plan.right_copy, plan.domain_points - 1, [=](int j, int level) { return (level == 0 ? current : next) + j; });
    *copy.target = *copy.source;
}

// A step of many points is swept in blocks on every core. Each new value is
// computed from the levels before it alone, and a sweep gives each point the
// bits of its point update wherever its block starts (the limited schemes'
// blocked sweep included), so the level has the bits of one sweep on one
// thread. Below a few blocks' worth, one sweep costs less than the tasks.
constexpr int task_block_points = 1 << 14;

// What every sweep and stage of the plan is handed beside its levels.
schemes::sweep_parameters sweep_parameters_of(const march_plan& plan)
{
    return {.c = plan.c, .point_courant = plan.point_courant, .interface_courant = plan.interface_courant,
            .operator_constant = plan.operator_constant};
}

void sweep_step(const march_plan& plan, const schemes::level_window& window, double* next)
{
    const int first = plan.first_swept;
    const int end = plan.last_swept + 1;
    const schemes::sweep_parameters parameters = sweep_parameters_of(plan);
    if (end - first < 4 * task_block_points) {
        plan.sweep(window, next, first, end - 1, parameters);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int>(first, end, task_block_points),
                      [&](const tbb::blocked_range<int>& block) {
                          plan.sweep(window, next, block.begin(), block.end() - 1, parameters);
                      });
}

// The blocks a stage of a scheme of several stages is swept in, on every
// core where there are a few: block k is points first + k B .. first +
// (k + 1) B - 1. The blocks are the same at every stage, and each keeps its
// own interface values, first - 1/2 .. last + 1/2 of its points, in its own
// part of the interface array: the interface between two blocks is then
// computed by both, from the same values to the same bits, and each reads
// at the next stage what it wrote itself, so no two tasks write one element.
int stage_blocks(int swept)
{
    return swept < 4 * task_block_points ? 1 : (swept + task_block_points - 1) / task_block_points;
}

void sweep_stage(const march_plan& plan, const schemes::stage_window& window, double* interfaces, double* next)
{
    const int first = plan.first_swept;
    const int end = plan.last_swept + 1;
    const int blocks = stage_blocks(end - first);
    const schemes::sweep_parameters parameters = sweep_parameters_of(plan);
    const auto sweep_one_block = [&](int k) {
        const int block_first = blocks == 1 ? first : first + k * task_block_points;
        const int block_end = blocks == 1 ? end : std::min(end, block_first + task_block_points);
        // Element 0 of block k's part, which starts k (B + 1) in, is its
        // interface block_first - 1/2.
        double* const part = interfaces + static_cast<std::ptrdiff_t>(k) * (task_block_points + 1);
        schemes::stage_window own = window;
        own.interfaces = part - (block_first - 1);
        plan.stage(own, next, block_first, block_end - 1, parameters);
    };
    if (blocks == 1) {
        sweep_one_block(0);
        return;
    }
    tbb::parallel_for(0, blocks, sweep_one_block);
}

void before_sweep(const march_plan& plan, double* current, double* next)
{
    if (plan.edges == edge_policy::program_frame && !copies_after_sweep(plan.right_copy))
        copy_right_boundary(plan, current, next);
}

// What enters through x = 0 at the time a level or a stage stands for.
entering_values entering_at(const march_plan& plan, double time)
{
    return {.inflow = plan.inflow ? &*plan.inflow : nullptr, .time = time, .spacing_time = plan.spacing_time};
}

// t_n = n dt, one rounded product, as the runner takes a level's time.
double level_time(const march_plan& plan, int n)
{
    return static_cast<double>(n) * plan.time_step;
}

// The time of stage s of the step from level n: the level's after it where
// the stage stands for the whole step (every pass of an iterated scheme),
// t_n + f dt otherwise, f from the integrator's stage rule.
double stage_time(const march_plan& plan, int n, int s)
{
    const double fraction =
        plan.method_of_lines ? schemes::integrator_rule_of(plan.integrator).stage[static_cast<std::size_t>(s)].time
                             : 1.0;
    return fraction == 1.0 ? level_time(plan, n + 1) : level_time(plan, n) + fraction * plan.time_step;
}

void after_sweep(const march_plan& plan, double* current, double* next, double time)
{
    switch (plan.edges) {
    case edge_policy::boundary_rule:
        complete_level(*plan.boundary, next, plan.domain_points, schemes::ghost_points, entering_at(plan, time));
        return;
    case edge_policy::program_frame:
        next[0] = 0.0;
        if (copies_after_sweep(plan.right_copy))
            copy_right_boundary(plan, current, next);
        return;
    }
}

} // namespace

// A plan marched in stages: one of several, or a space operator under any
// integrator, forward Euler's one stage too.
bool in_stages(const march_plan& plan)
{
    return plan.stage != nullptr;
}

int march_arrays(int time_levels, int stages)
{
    // Stage s + 1 reads stage s and writes a level that stage s + 2 may
    // overwrite; the last stage writes the new level itself.
    const int stage_levels = stages <= 1 ? 0 : (stages == 2 ? 1 : 2);
    return time_levels + stage_levels;
}

// The interface array: each block's part holds one more interface than the
// block has points, and at most all P points are swept.
std::size_t interface_values(bool staged, int domain_points)
{
    if (!staged)
        return 0;
    const int blocks = stage_blocks(domain_points);
    return static_cast<std::size_t>(domain_points) + static_cast<std::size_t>(blocks);
}

// The running sum an integrator keeps holds one value per domain point.
std::size_t kept_values(bool keeps_point_values, bool staged, int domain_points)
{
    return keeps_point_values && staged ? static_cast<std::size_t>(domain_points) : 0;
}

std::size_t storage_bytes(int time_levels, int stages, bool staged, int domain_points, bool keeps_point_values)
{
    // In 64 bits, and no more than a size_t holds: on a 32-bit target (the
    // page, -m32) a large grid's storage would otherwise wrap round to a
    // size that seems to fit.
    const unsigned long long stride = static_cast<unsigned long long>(domain_points) + 2 * schemes::ghost_points;
    const unsigned long long bytes =
        (static_cast<unsigned long long>(march_arrays(time_levels, stages)) * stride
         + interface_values(staged, domain_points) + kept_values(keeps_point_values, staged, domain_points))
        * sizeof(double);
    return static_cast<std::size_t>(std::min<unsigned long long>(bytes, std::numeric_limits<std::size_t>::max()));
}

std::size_t march_storage_bytes(int time_levels, int stages, int domain_points, bool keeps_point_values)
{
    return storage_bytes(time_levels, stages, stages > 1, domain_points, keeps_point_values);
}

std::size_t march_storage_bytes(const march_plan& plan)
{
    return storage_bytes(plan.time_levels, plan.stages, in_stages(plan), plan.domain_points,
                         plan.method_of_lines && schemes::integrator_keeps_point_values(plan.integrator));
}

lab_march::lab_march(const march_plan& plan) : plan_(plan)
{
    const std::size_t stride = static_cast<std::size_t>(plan.domain_points) + 2 * schemes::ghost_points;
    const int arrays = march_arrays(plan.time_levels, plan.stages);
    const bool staged = in_stages(plan);
    const bool keeps = plan.method_of_lines && schemes::integrator_keeps_point_values(plan.integrator);
    const std::size_t interfaces = interface_values(staged, plan.domain_points);
    const std::size_t values = stride * static_cast<std::size_t>(arrays) + interfaces
                               + kept_values(keeps, staged, plan.domain_points);
    storage_.reset(static_cast<double*>(std::calloc(values, sizeof(double))));
    if (!storage_)
        return;
    std::array<double*, 5> array{};
    for (int i = 0; i < arrays; ++i)
        array[static_cast<std::size_t>(i)] = storage_.get() + static_cast<std::size_t>(i) * stride + schemes::ghost_points;
    for (int i = 0; i < plan.time_levels; ++i)
        levels_[static_cast<std::size_t>(i)] = array[static_cast<std::size_t>(i)];
    if (plan.time_levels == 2)
        levels_[2] = levels_[1];
    if (staged) {
        stage_levels_ = {array[static_cast<std::size_t>(plan.time_levels)],
                         array[static_cast<std::size_t>(plan.stages == 2 ? plan.time_levels : plan.time_levels + 1)]};
        interfaces_ = storage_.get() + static_cast<std::size_t>(arrays) * stride;
        if (keeps)
            kept_ = interfaces_ + interfaces;
    }
}

void lab_march::rotate()
{
    if (plan_.time_levels == 3)
        std::swap(levels_[2], levels_[1]);
    std::swap(levels_[1], levels_[0]);
}

// Each stage's level is completed by the boundary as a new level is, so the
// next stage reads ghosts and edges of the stage before, not of level n.
void lab_march::step_in_stages()
{
    const double* latest = levels_[1];
    for (int s = 0; s < plan_.stages; ++s) {
        double* const next = s == plan_.stages - 1 ? levels_[0] : stage_levels_[static_cast<std::size_t>(s % 2)];
        const schemes::stage_window window{.start = levels_[1], .latest = latest, .interfaces = nullptr, .stage = s,
                                           .kept = kept_, .integrator = plan_.integrator};
        sweep_stage(plan_, window, interfaces_, next);
        after_sweep(plan_, levels_[1], next, stage_time(plan_, level_, s));
        latest = next;
    }
}

void lab_march::start_level(const std::function<void(int n, std::span<double> u)>& fill)
{
    rotate();
    ++level_;
    fill(level_, {levels_[1], static_cast<std::size_t>(plan_.domain_points)});
    // A starting level is the exact solution at every domain point, edges
    // included; only its ghosts are the rule's.
    if (plan_.edges == edge_policy::boundary_rule)
        plan_.boundary->fill_ghosts(levels_[1], plan_.domain_points, schemes::ghost_points,
                                    entering_at(plan_, level_time(plan_, level_)));
}

bool lab_march::advance_to(int last, const std::function<bool(int steps)>& keep_going)
{
    for (int n = level_; n < last; ++n) {
        before_sweep(plan_, levels_[1], levels_[0]);
        if (in_stages(plan_)) {
            step_in_stages();
        } else {
            const schemes::level_window window{.current = levels_[1], .previous = levels_[2], .n = n};
            sweep_step(plan_, window, levels_[0]);
            after_sweep(plan_, levels_[1], levels_[0], level_time(plan_, n + 1));
        }
        rotate();
        level_ = n + 1;
        if (keep_going && !keep_going(level_ - plan_.first_level))
            return false;
    }
    return true;
}

march_plan scheme_plan(const lab_scheme& scheme, const boundary_rule& rule, int points, double c, int last_level,
                       std::span<const int> visited)
{
    return march_plan{
        .sweep = scheme.sweep,
        .time_levels = scheme.time_levels,
        .c = c,
        .edges = edge_policy::boundary_rule,
        .boundary = &rule,
        .domain_points = points,
        .first_swept = first_swept_point(rule),
        .last_swept = last_swept_point(rule, points),
        .right_copy = common::right_copy_form::new_level,
        .first_level = scheme.time_levels - 2,
        .last_level = last_level,
        .visited_levels = visited,
        .stage = scheme.stage,
        .stages = scheme.stages,
        .operator_constant = scheme.operator_constant,
        .method_of_lines = scheme.method_of_lines,
    };
}

march_end run_lab_march(const march_plan& plan, const march_hooks& hooks)
{
    lab_march march(plan);
    if (!march.has_storage())
        return march_end::no_memory;
    std::size_t next_visit = 0;
    const auto visit = [&] {
        if (next_visit < plan.visited_levels.size() && plan.visited_levels[next_visit] == march.level()) {
            ++next_visit;
            return hooks.visit(march.level(), march.current());
        }
        return true;
    };
    for (int n = 0; n <= plan.first_level; ++n) {
        march.start_level(hooks.fill_start);
        if (!visit())
            return march_end::stopped_by_visitor;
    }
    for (int n = plan.first_level; n < plan.last_level; ++n) {
        if (!march.advance_to(n + 1, hooks.keep_going))
            return march_end::interrupted;
        if (!visit())
            return march_end::stopped_by_visitor;
    }
    return march_end::finished;
}

} // namespace lab
