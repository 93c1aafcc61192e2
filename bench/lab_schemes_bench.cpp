// Time per point update of each lab scheme's march on the periodic domain at
// c = 0.8, in cache (J = 10^4) and in memory (J = 10^6), beside a streaming
// floor of the same length in the same run: one array read, another written,
// which is what a two-level step cannot do with less.

#include "lab/march.h"
#include "lab/scheme_catalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double courant_number = 0.8;

// About 10^8 updates an iteration, so that the march's allocation and the
// copy of its starting level are about one per cent of the time at J = 10^6.
int steps_for(int points)
{
    return 100'000'000 / points;
}

void set_per_update(benchmark::State& state, double updates)
{
    state.counters["per_update"] =
        benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The default experiment's gaussian-square, exp(-200 (x - 0.3)^2) plus 1 on
// 0.6 <= x <= 0.8: slopes everywhere but on top of the box, and two jumps.
// Timing data, so the C library's exp serves; it is computed once, as an
// exp costs some twenty point updates.
std::vector<double> gaussian_square(int points)
{
    std::vector<double> u(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j) {
        const double x = static_cast<double>(j) / points;
        const double box = 0.6 <= x && x <= 0.8 ? 1.0 : 0.0;
        u[static_cast<std::size_t>(j)] = std::exp(-200.0 * (x - 0.3) * (x - 0.3)) + box;
    }
    return u;
}

void lab_march(benchmark::State& state, const lab::lab_scheme* scheme)
{
    const int points = static_cast<int>(state.range(0));
    const int steps = steps_for(points);
    const std::vector<int> last_level{steps};
    const std::vector<double> start = gaussian_square(points);
    double checksum = 0.0;
    const lab::march_plan plan{
        .sweep = scheme->sweep,
        .time_levels = scheme->time_levels,
        .c = courant_number,
        .domain = lab::find_domain_rule("periodic"),
        .domain_points = points,
        .first_swept = 0,
        .last_swept = points - 1,
        .right_copy = right_copy_form::new_level,
        .first_level = scheme->time_levels - 2,
        .last_level = steps,
        .visited_levels = last_level,
    };
    const lab::march_hooks hooks{
        // Both starting levels of a three-level scheme alike: the timing
        // does not depend on the values being right.
        .fill_start = [&](int, std::span<double> u) { std::ranges::copy(start, u.begin()); },
        .visit =
            [&](int, std::span<const double> u) {
                checksum += u[u.size() / 2];
                return true;
            },
        .keep_going = nullptr,
    };
    for (auto _ : state) {
        if (lab::run_lab_march(plan, hooks) != lab::march_end::finished) {
            state.SkipWithError("the march did not finish");
            return;
        }
        benchmark::DoNotOptimize(checksum);
    }
    set_per_update(state, static_cast<double>(steps - plan.first_level) * points);
}

// The floor: each pass reads one array and writes the other, as many passes
// as the march makes steps. The factor keeps the copy from being elided.
void streaming_floor(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const int steps = steps_for(points);
    std::vector<double> a(static_cast<std::size_t>(points), 1.0);
    std::vector<double> b(static_cast<std::size_t>(points), 0.0);
    for (auto _ : state) {
        for (int n = 0; n < steps; ++n) {
            const double* from = a.data();
            double* to = b.data();
            for (int j = 0; j < points; ++j)
                to[j] = from[j] * 1.0000001;
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
            std::swap(a, b);
        }
    }
    set_per_update(state, static_cast<double>(steps) * points);
}

// The floor first at each length, then every scheme in the catalogue.
const bool registered = [] {
    for (const int points : {10'000, 1'000'000}) {
        benchmark::RegisterBenchmark("streaming_floor", streaming_floor)->Arg(points)->Unit(benchmark::kMillisecond);
        for (const lab::lab_scheme& scheme : lab::lab_schemes())
            benchmark::RegisterBenchmark(("lab_march/" + std::string(scheme.name)).c_str(), lab_march, &scheme)
                ->Arg(points)
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
