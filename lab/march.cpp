#include "lab/march.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace lab {

namespace {

struct free_block {
    void operator()(double* block) const { std::free(block); }
};

// The ghosts of the periodic domain repeat the points at the other end, so
// that every point, the first and last included, is swept with one update.
void wrap_ghosts(double* level, int points)
{
    for (int g = 1; g <= ghost_points; ++g) {
        level[-g] = level[points - g];
        level[points - 1 + g] = level[g - 1];
    }
}

void give_edges(const march_plan& plan, const double* current, double* next)
{
    const int last = plan.domain_points - 1;
    switch (plan.edges) {
    case edge_form::periodic:
        wrap_ghosts(next, plan.domain_points);
        return;
    case edge_form::inflow:
        // The ghosts left of point 0 were zeroed with the block and are never
        // written, so 0 enters wherever a stencil reaches past x = 0.
        next[0] = 0.0;
        next[last] = next[last - 1];
        return;
    case edge_form::program:
        next[0] = 0.0;
        if (plan.right_copy == right_copy_form::lagged)
            next[last] = current[last - 1];
        else if (plan.right_copy == right_copy_form::new_level)
            next[last] = next[last - 1];
        return;
    }
}

// The current-level copy changes level n itself before the step reads it.
void prepare_current_level(const march_plan& plan, double* current)
{
    if (plan.edges == edge_form::program && plan.right_copy == right_copy_form::current_level) {
        const int last = plan.domain_points - 1;
        current[last] = current[last - 1];
    }
}

} // namespace

std::size_t march_storage_bytes(int time_levels, int domain_points)
{
    return static_cast<std::size_t>(time_levels) * (static_cast<std::size_t>(domain_points) + 2 * ghost_points)
           * sizeof(double);
}

march_end run_lab_march(const march_plan& plan, const march_hooks& hooks)
{
    const std::size_t stride = static_cast<std::size_t>(plan.domain_points) + 2 * ghost_points;
    const std::unique_ptr<double[], free_block> block{
        static_cast<double*>(std::calloc(stride * static_cast<std::size_t>(plan.time_levels), sizeof(double)))};
    if (!block)
        return march_end::no_memory;
    // levels[0] is the one being written, levels[1] level n, levels[2] level n - 1.
    std::array<double*, 3> levels{};
    for (int i = 0; i < plan.time_levels; ++i)
        levels[static_cast<std::size_t>(i)] = block.get() + static_cast<std::size_t>(i) * stride + ghost_points;
    if (plan.time_levels == 2)
        levels[2] = levels[1];

    std::size_t next_visit = 0;
    const auto visit = [&](int n, const double* level) {
        if (next_visit < plan.visited_levels.size() && plan.visited_levels[next_visit] == n) {
            ++next_visit;
            return hooks.visit(n, {level, static_cast<std::size_t>(plan.domain_points)});
        }
        return true;
    };

    for (int n = 0; n <= plan.first_level; ++n) {
        if (plan.time_levels == 3)
            std::swap(levels[2], levels[1]);
        std::swap(levels[1], levels[0]);
        hooks.fill_start(n, {levels[1], static_cast<std::size_t>(plan.domain_points)});
        if (plan.edges == edge_form::periodic)
            wrap_ghosts(levels[1], plan.domain_points);
        if (!visit(n, levels[1]))
            return march_end::stopped_by_visitor;
    }

    for (int n = plan.first_level; n < plan.last_level; ++n) {
        prepare_current_level(plan, levels[1]);
        const level_window window{.current = levels[1], .previous = levels[2], .n = n};
        plan.sweep(window, levels[0], plan.first_swept, plan.last_swept, plan.c);
        give_edges(plan, levels[1], levels[0]);
        if (plan.time_levels == 3)
            std::swap(levels[2], levels[1]);
        std::swap(levels[1], levels[0]);
        if (!visit(n + 1, levels[1]))
            return march_end::stopped_by_visitor;
        if (hooks.keep_going && !hooks.keep_going(n + 1 - plan.first_level))
            return march_end::interrupted;
    }
    return march_end::finished;
}

} // namespace lab
