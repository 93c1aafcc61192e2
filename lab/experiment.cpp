#include "lab/experiment.h"

#include "common/advection_frame.h"
#include "lab/march.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lab {

namespace {

// Above this the march's levels no longer fit a core's share of the caches
// and memory bandwidth; more schemes at once would only compete for it.
constexpr std::size_t parallel_storage_budget = 64u << 20;

std::vector<int> merged_levels(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> levels;
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(levels));
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

// The exact solution at the domain's points at level n. The shift is one
// rounded product, a t, with t = n dt one rounded product too.
void sample_exact(const experiment& settings, const experiment_grid& grid, int n, std::vector<double>& exact)
{
    const double time = static_cast<double>(n) * grid.time_step;
    const double shift = settings.speed * time;
    const double tolerance = jump_tolerance * grid.grid_spacing;
    exact.resize(static_cast<std::size_t>(grid.domain_points));
    for (int j = 0; j < grid.domain_points; ++j)
        exact[static_cast<std::size_t>(j)] = exact_solution(settings.profile, settings.boundary,
                                                            grid_position(j, grid.grid_spacing), shift, tolerance);
}

sampled_curve sample_curve(int n, double time, std::span<const double> u, std::span<const double> exact,
                           double grid_spacing)
{
    const std::array<std::span<const double>, 2> curves{u, exact};
    sampled_curve curve{.level = n, .time = time, .x = {}, .u = {}, .exact = {}};
    for (const int j : kept_points(curves, figure_points)) {
        curve.x.push_back(grid_position(j, grid_spacing));
        curve.u.push_back(u[static_cast<std::size_t>(j)]);
        curve.exact.push_back(exact[static_cast<std::size_t>(j)]);
    }
    return curve;
}

// The exact solution at every visited level, shared by the schemes where it
// fits in memory: every scheme visits the same levels, and a correctly
// rounded transcendental costs far more than a point update.
constexpr std::size_t exact_cache_budget = 64u << 20;

struct exact_levels {
    std::vector<int> levels;
    std::vector<std::vector<double>> values; // empty where not cached

    const std::vector<double>* find(int n) const
    {
        if (values.empty())
            return nullptr;
        const auto at = std::ranges::lower_bound(levels, n);
        return at != levels.end() && *at == n ? &values[static_cast<std::size_t>(at - levels.begin())] : nullptr;
    }
};

exact_levels cache_exact_levels(const experiment& settings, const experiment_grid& grid, const std::vector<int>& visited)
{
    exact_levels cache{.levels = visited, .values = {}};
    const std::size_t bytes = visited.size() * static_cast<std::size_t>(grid.domain_points) * sizeof(double);
    if (settings.schemes.size() < 2 || bytes > exact_cache_budget)
        return cache;
    cache.values.resize(visited.size());
    tbb::parallel_for(std::size_t{0}, visited.size(),
                      [&](std::size_t i) { sample_exact(settings, grid, visited[i], cache.values[i]); });
    return cache;
}

scheme_outcome march_one_scheme(const experiment& settings, const experiment_grid& grid, const lab_scheme& scheme,
                                const std::vector<int>& visited, const exact_levels& cache, run_control& control,
                                run_end& end)
{
    scheme_outcome outcome{.name = std::string(scheme.name), .title = std::string(scheme.title),
                           .courant_number = settings.courant_number, .outputs = {}, .measured = {}, .curves = {},
                           .frames = {}, .diverged_at = std::nullopt};
    const bool periodic = settings.boundary == boundary_kind::periodic;
    const int points = grid.domain_points;
    const march_plan plan{
        .sweep = scheme.sweep,
        .time_levels = scheme.time_levels,
        .c = settings.courant_number,
        .edges = periodic ? edge_form::periodic : edge_form::inflow,
        .domain_points = points,
        // Inflow: point 0 holds the inflow value and point J the outflow copy.
        .first_swept = periodic ? 0 : 1,
        .last_swept = periodic ? points - 1 : points - 2,
        .right_copy = right_copy_form::new_level,
        .first_level = scheme.time_levels - 2,
        .last_level = grid.steps,
        .visited_levels = visited,
    };

    std::vector<double> own_exact;
    const auto exact_at = [&](int n) -> const std::vector<double>& {
        if (const std::vector<double>* cached = cache.find(n))
            return *cached;
        sample_exact(settings, grid, n, own_exact);
        return own_exact;
    };
    double starting_mass = 0.0;
    std::size_t next_output = 0;
    std::size_t next_measured = 0;
    std::size_t next_frame = 0;
    march_hooks hooks;
    // A three-level scheme starts from the exact solution at t = 0 and t = dt.
    hooks.fill_start = [&](int n, std::span<double> u) {
        sample_exact(settings, grid, n, own_exact);
        std::ranges::copy(own_exact, u.begin());
    };
    hooks.visit = [&](int n, std::span<const double> u) {
        const std::vector<double>& exact = exact_at(n);
        level_figures figures = measure_level(u, exact, grid.grid_spacing, periodic);
        figures.level = n;
        figures.time = static_cast<double>(n) * grid.time_step;
        if (n == 0)
            starting_mass = figures.mass;
        figures.mass_change = figures.mass - starting_mass;
        figures.exact_integral = exact_integral(settings.profile, settings.boundary, settings.speed * figures.time);
        if (next_measured < grid.measured_levels.size() && grid.measured_levels[next_measured] == n) {
            ++next_measured;
            if (figures.finite)
                outcome.measured.push_back(figures);
        }
        if (next_output < grid.output_levels.size() && grid.output_levels[next_output] == n) {
            ++next_output;
            outcome.outputs.push_back(figures);
            if (figures.finite)
                outcome.curves.push_back(sample_curve(n, figures.time, u, exact, grid.grid_spacing));
        }
        if (next_frame < grid.frame_levels.size() && grid.frame_levels[next_frame] == n) {
            ++next_frame;
            if (figures.finite)
                outcome.frames.push_back(sample_curve(n, figures.time, u, exact, grid.grid_spacing));
        }
        if (!figures.finite)
            outcome.diverged_at = figures.time;
        return figures.finite;
    };
    hooks.keep_going = [&](int) {
        control.updates.fetch_add(plan.last_swept - plan.first_swept + 1, std::memory_order_relaxed);
        return !(control.stop_requested && control.stop_requested());
    };

    switch (run_lab_march(plan, hooks)) {
    case march_end::finished:
    case march_end::stopped_by_visitor:
        break;
    case march_end::interrupted:
        end = run_end::interrupted;
        break;
    case march_end::no_memory:
        end = run_end::no_memory;
        break;
    }
    // The levels a diverged run never reached are reported as diverged.
    while (outcome.outputs.size() < grid.output_levels.size()) {
        const int n = grid.output_levels[outcome.outputs.size()];
        level_figures figures{};
        figures.level = n;
        figures.time = static_cast<double>(n) * grid.time_step;
        figures.finite = false;
        outcome.outputs.push_back(figures);
    }
    return outcome;
}

} // namespace

std::vector<int> evenly_spaced_levels(int steps, int count)
{
    std::vector<int> levels;
    const long long n = steps;
    const long long k = std::max(1, count);
    for (long long i = 0; i <= k; ++i) {
        // round(i n / k), halves upwards, in integers.
        const int level = static_cast<int>((2 * i * n + k) / (2 * k));
        if (levels.empty() || levels.back() != level)
            levels.push_back(level);
    }
    return levels;
}

experiment_grid lay_out_grid(const experiment& settings)
{
    experiment_grid grid{};
    grid.grid_spacing = 1.0 / static_cast<double>(settings.intervals);
    // dt = (c dx) / a, so that a dt / dx gives back c to rounding; the
    // schemes take the c asked for itself.
    const double distance = settings.courant_number * grid.grid_spacing;
    grid.time_step = distance / settings.speed;
    grid.steps = static_cast<int>(std::llround(settings.end_time / grid.time_step));
    grid.end_time = static_cast<double>(grid.steps) * grid.time_step;
    grid.domain_points = settings.boundary == boundary_kind::periodic ? settings.intervals : settings.intervals + 1;
    grid.output_levels = evenly_spaced_levels(grid.steps, settings.outputs);
    if (settings.measured_levels > 0)
        grid.measured_levels = evenly_spaced_levels(grid.steps, std::min(grid.steps, settings.measured_levels));
    if (settings.frames > 0)
        grid.frame_levels = evenly_spaced_levels(grid.steps, std::min(grid.steps, settings.frames));
    return grid;
}

std::size_t experiment_storage_bytes(const experiment& settings, const experiment_grid& grid)
{
    std::size_t bytes = 0;
    for (const lab_scheme* scheme : settings.schemes) {
        // The levels, the exact solution beside them, and the kept curves.
        bytes += march_storage_bytes(scheme->time_levels, grid.domain_points);
        bytes += static_cast<std::size_t>(grid.domain_points) * sizeof(double);
        const std::size_t curves = grid.output_levels.size() + grid.frame_levels.size();
        bytes += curves * 3 * static_cast<std::size_t>(std::min(grid.domain_points, 2 * figure_points)) * sizeof(double);
    }
    const std::size_t visited = grid.output_levels.size() + grid.measured_levels.size() + grid.frame_levels.size();
    const std::size_t cache = visited * static_cast<std::size_t>(grid.domain_points) * sizeof(double);
    if (settings.schemes.size() > 1 && cache <= exact_cache_budget)
        bytes += cache;
    return bytes;
}

long long experiment_updates(const experiment& settings, const experiment_grid& grid)
{
    const long long swept = settings.boundary == boundary_kind::periodic ? grid.domain_points : grid.domain_points - 2;
    long long updates = 0;
    for (const lab_scheme* scheme : settings.schemes)
        updates += swept * (grid.steps - (scheme->time_levels - 2));
    return updates;
}

experiment_result run_experiment(const experiment& settings, const experiment_grid& grid, run_control& control)
{
    const std::vector<int> visited =
        merged_levels(merged_levels(grid.output_levels, grid.measured_levels), grid.frame_levels);
    const std::size_t count = settings.schemes.size();
    experiment_result result{.end = run_end::finished, .schemes = std::vector<scheme_outcome>(count)};
    std::vector<run_end> ends(count, run_end::finished);

    const std::size_t per_scheme = std::max<std::size_t>(1, experiment_storage_bytes(settings, grid) / std::max<std::size_t>(1, count));
    const int by_memory = static_cast<int>(std::clamp<std::size_t>(parallel_storage_budget / per_scheme, 1, 1024));
    const exact_levels cache = cache_exact_levels(settings, grid, visited);
    tbb::task_arena arena(std::min(by_memory, tbb::this_task_arena::max_concurrency()));
    arena.execute([&] {
        tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
            result.schemes[i] = march_one_scheme(settings, grid, *settings.schemes[i], visited, cache, control, ends[i]);
        });
    });
    for (const run_end end : ends)
        if (end != run_end::finished)
            result.end = end;
    return result;
}

} // namespace lab
