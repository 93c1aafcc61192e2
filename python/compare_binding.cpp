// advect_lab.compare(): one experiment, every scheme against the exact
// solution, the command line's run with every point of each output level
// kept in numpy arrays.

#include "common/advection_frame.h"
#include "lab/comparison.h"
#include "lab/experiment_options.h"
#include "lab_python/bindings.h"
#include "lab_python/experiment_arrays.h"
#include "lab_python/interruptible_call.h"
#include "lab_python/option_error.h"
#include "lab_python/run_keywords.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lab_python {

namespace {

struct comparison {
    std::string caption;
    int steps;
    double time_step;
    double grid_spacing;
    double end_time;
    py::array_t<double> x;
    py::array_t<int> levels;
    py::array_t<double> times;
    py::dict titles;
    py::dict u;
    py::array_t<double> exact;
    py::dict measures;
    py::dict largest_error_curve;
    std::string csv; // comparison.csv's text
};

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Every measure of an output level as its own array, named as comparison.csv
// names its column; NaN where the level has diverged.
py::dict measures_of(const lab::scheme_outcome& outcome)
{
    std::vector<double> times;
    std::vector<bool> finite;
    for (const lab::level_measures& measures : outcome.outputs) {
        times.push_back(measures.time);
        finite.push_back(measures.finite);
    }
    py::dict named;
    named["time"] = array_of(times);
    py::array_t<bool> finite_array(static_cast<py::ssize_t>(finite.size()));
    std::copy(finite.begin(), finite.end(), finite_array.mutable_data());
    named["finite"] = finite_array;
    for (const lab::measure_column& column : lab::measure_columns) {
        std::vector<double> values;
        for (const lab::level_measures& measures : outcome.outputs)
            values.push_back(measures.finite ? measures.*column.cell : not_a_number);
        named[py::str(std::string(column.csv_name))] = array_of(values);
    }
    return named;
}

// The largest and the L1 error at the measured levels, as the figure of the
// errors against time draws them.
py::dict curve_of(const lab::scheme_outcome& outcome)
{
    std::vector<double> times;
    std::vector<double> largest;
    std::vector<double> l1;
    for (const lab::level_measures& measures : outcome.measured)
        if (std::isfinite(measures.largest_error) && std::isfinite(measures.l1_error)) {
            times.push_back(measures.time);
            largest.push_back(measures.largest_error);
            l1.push_back(measures.l1_error);
        }
    py::dict curve;
    curve["time"] = array_of(times);
    curve["largest_error"] = array_of(largest);
    curve["l1_error"] = array_of(l1);
    return curve;
}

py::object compare(const lab::experiment_options& options, const py::dict& given)
{
    lab::or_fault<lab::experiment> chosen = lab::choose_experiment(options);
    if (!chosen)
        raise_fault(chosen.why_not());
    take_callables(*chosen, given);
    const lab::experiment settings = std::move(*chosen);
    const lab::experiment_grid grid = lab::lay_out_grid(settings);
    warn_if_unstable(settings);
    // The command line's note on a T that steps of dt do not reach, on the
    // user's line.
    if (const std::optional<std::string> note = lab::end_time_note(settings, grid))
        if (PyErr_WarnEx(PyExc_UserWarning, note->c_str(), 2) != 0)
            throw py::error_already_set();

    // Every array is made before the run, and the run's thread writes each
    // level's row as it shows it; the rows it never shows, a scheme's after it
    // diverged, are NaN, filled once it has ended. So Python's thread, which
    // holds the GIL and hears no Ctrl-C until the run starts, touches none of
    // their pages first.
    const auto rows = static_cast<py::ssize_t>(grid.output_levels.size());
    const auto points = static_cast<py::ssize_t>(grid.domain_points);
    const std::size_t arrays = settings.schemes.size() + 1;
    check_memory(saturated_sum(lab::experiment_storage_bytes(settings, grid),
                               level_array_bytes(arrays, static_cast<std::size_t>(rows), static_cast<std::size_t>(points))));
    comparison result{.caption = lab::experiment_caption(settings, grid),
                      .steps = grid.steps,
                      .time_step = grid.time_step,
                      .grid_spacing = grid.grid_spacing,
                      .end_time = grid.end_time,
                      .x = py::array_t<double>(points),
                      .levels = array_of(grid.output_levels),
                      .times = py::array_t<double>(rows),
                      .titles = {},
                      .u = {},
                      .exact = py::array_t<double>({rows, points}),
                      .measures = {},
                      .largest_error_curve = {},
                      .csv = {}};
    for (py::ssize_t j = 0; j < points; ++j)
        result.x.mutable_at(j) = common::grid_position(static_cast<int>(j), grid.grid_spacing);
    for (py::ssize_t k = 0; k < rows; ++k)
        result.times.mutable_at(k) = static_cast<double>(grid.output_levels[static_cast<std::size_t>(k)]) * grid.time_step;
    std::vector<double*> scheme_rows;
    for (const lab::lab_scheme* scheme : settings.schemes) {
        py::array_t<double> levels({rows, points});
        scheme_rows.push_back(levels.mutable_data());
        result.u[py::str(std::string(scheme->name))] = levels;
    }
    double* const exact_rows = result.exact.mutable_data();
    // shown[s][k]: the run showed output k of scheme s; the last is the exact
    // solution's.
    std::vector<std::vector<char>> shown(arrays, std::vector<char>(static_cast<std::size_t>(rows), 0));

    lab::experiment_result run;
    call_interruptibly(lab::experiment_updates(settings, grid), [&](const std::atomic<bool>& stop) {
        lab::run_control control;
        control.stop_requested = [&stop] { return stop.load(std::memory_order_relaxed); };
        run = lab::run_experiment(
            settings, grid, control,
            [&](std::size_t s, std::size_t k, std::span<const double> u, std::span<const double> exact) {
                const std::size_t row = k * static_cast<std::size_t>(points);
                std::memcpy(scheme_rows[s] + row, u.data(), u.size_bytes());
                std::memcpy(exact_rows + row, exact.data(), exact.size_bytes());
                shown[s][k] = 1;
                shown.back()[k] = 1;
            });
    });
    check_run_end(run);
    const auto fill_unshown = [&](double* levels, const std::vector<char>& shown_rows) {
        for (std::size_t k = 0; k < shown_rows.size(); ++k)
            if (!shown_rows[k])
                std::fill_n(levels + k * static_cast<std::size_t>(points), points, not_a_number);
    };
    for (std::size_t s = 0; s < scheme_rows.size(); ++s)
        fill_unshown(scheme_rows[s], shown[s]);
    fill_unshown(exact_rows, shown.back());
    for (const lab::scheme_outcome& outcome : run.schemes) {
        const py::str name(outcome.name);
        result.titles[name] = outcome.title;
        result.measures[name] = measures_of(outcome);
        result.largest_error_curve[name] = curve_of(outcome);
    }
    result.csv = lab::format_comparison_csv(lab::run_kind::compare, run.schemes);
    return py::cast(std::move(result));
}

constexpr const char* compare_summary = R"(Run the chosen schemes on one experiment, each against the exact solution.

    r = advect_lab.compare(schemes=["upwind", "lax-wendroff"], courant=0.8, points=200,
                           profile="sine", until=1, outputs=4)

The run is advect_lab compare's, to the bit: r.u and r.exact hold every
point of each output level that data/<scheme>_profiles.csv samples, and
r.to_csv() is comparison.csv. The march releases the GIL and uses every
core; Ctrl-C stops it between two blocks of steps.

profile and inflow also take a vectorised callable, f(x) or g(t) on a numpy
array, returning one value each: its exact solution is its own values at
the feet of the characteristics, to its own rounding.)";

constexpr const char* compare_returns = R"(Returns a Comparison:
    x                    the domain's points x_j = j dx
    levels, times        the output levels round(k N / K) and their times
    u[name]              each scheme's values, shape (outputs + 1, points);
                         NaN from the first output after it diverged
    exact                the exact solution at the output levels
    measures[name]       every measure at each output time, each a numpy
                         array named as comparison.csv's column, with time
                         and finite
    largest_error_curve[name]
                         time, largest_error and l1_error at the measured
                         levels, as figures/largest_error.png draws them
    titles, caption, steps, time_step, grid_spacing, end_time
    to_csv()             comparison.csv's text)";

} // namespace

void add_compare(py::module_& module)
{
    result_class<comparison>(module, "Comparison", "One experiment's run, as advect_lab.compare returns it.")
        .def_readonly("caption", &comparison::caption, "the experiment as the figures' titles name it")
        .def_readonly("steps", &comparison::steps, "N, the steps to the end time")
        .def_readonly("time_step", &comparison::time_step, "dt = (c dx) / a")
        .def_readonly("grid_spacing", &comparison::grid_spacing, "dx = 1 / J")
        .def_readonly("end_time", &comparison::end_time, "N dt, which may differ from the until asked for")
        .def_readonly("x", &comparison::x, "the domain's points")
        .def_readonly("levels", &comparison::levels, "the output levels")
        .def_readonly("times", &comparison::times, "the output times")
        .def_readonly("titles", &comparison::titles, "each scheme's title, as tables and figures show it")
        .def_readonly("u", &comparison::u, "each scheme's values at the output levels, shape (outputs + 1, points)")
        .def_readonly("exact", &comparison::exact, "the exact solution at the output levels")
        .def_readonly("measures", &comparison::measures, "every measure of each scheme at each output time")
        .def_readonly("largest_error_curve", &comparison::largest_error_curve,
                      "the largest and the L1 error of each scheme at the measured levels")
        .keeps(&comparison::csv)
        .pickled()
        .def(
            "to_csv",
            [](const comparison& result) { return result.csv; },
            "comparison.csv's text: one row per scheme and output time, every number in full precision")
        .def("__repr__", [](const comparison& result) {
            return "<Comparison of " + std::to_string(result.titles.size()) + " schemes: " + result.caption + ">";
        });

    add_run_function(module, {.name = "compare",
                              .positional = {},
                              .run = lab::in_comparison,
                              .defaults = lab::experiment_options{},
                              .keywords = {},
                              .returns_type = "Comparison",
                              .summary = compare_summary,
                              .returns = compare_returns,
                              .body = compare});
}

} // namespace lab_python
