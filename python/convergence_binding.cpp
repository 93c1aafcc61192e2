// advect_lab.convergence(): one experiment on grids refined by halves, each
// scheme's errors at the end time and the observed orders, with the numbers
// of the command line's convergence.csv.

#include "lab/convergence_study.h"
#include "lab_python/bindings.h"
#include "lab_python/experiment_arrays.h"
#include "lab_python/interruptible_call.h"
#include "lab_python/option_error.h"
#include "lab_python/run_keywords.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>

namespace py = pybind11;

namespace lab_python {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

struct convergence_result {
    std::string caption;
    py::list schemes = py::list();
    py::dict titles = py::dict();
    py::array_t<int> points = py::array_t<int>();
    py::array_t<double> grid_spacing = py::array_t<double>();
    py::array_t<double> courant_number = py::array_t<double>();
    py::array_t<int> steps = py::array_t<int>();
    py::array_t<double> end_time = py::array_t<double>();
    py::dict errors = py::dict();
    py::dict orders = py::dict();
};

py::object convergence(const lab::experiment_options& options, const py::dict& given)
{
    lab::or_fault<lab::experiment> chosen = lab::choose_study(options);
    if (!chosen)
        raise_fault(chosen.why_not());
    take_callables(*chosen, given);
    const lab::experiment& coarsest = *chosen;
    warn_if_unstable(coarsest);
    const std::vector<lab::study_grid> grids = lab::lay_out_study(coarsest, options.refinements, options.time_step_exponent);
    check_memory(lab::study_storage_bytes(grids));

    std::vector<lab::experiment_result> results;
    call_interruptibly(lab::study_updates(grids), [&](const std::atomic<bool>& stop) {
        lab::run_control control;
        control.stop_requested = [&stop] { return stop.load(std::memory_order_relaxed); };
        results = lab::run_study(grids, control);
    });
    for (const lab::experiment_result& result : results)
        check_run_end(result);

    convergence_result study;
    study.caption = lab::study_caption(grids, options.time_step_exponent);
    std::vector<int> points;
    std::vector<double> spacing;
    std::vector<double> courant;
    std::vector<int> steps;
    std::vector<double> end_time;
    for (const lab::study_grid& grid : grids) {
        points.push_back(grid.settings.intervals);
        spacing.push_back(grid.grid.grid_spacing);
        courant.push_back(grid.settings.courant_number);
        steps.push_back(grid.grid.steps);
        end_time.push_back(grid.grid.end_time);
    }
    study.points = array_of(points);
    study.grid_spacing = array_of(spacing);
    study.courant_number = array_of(courant);
    study.steps = array_of(steps);
    study.end_time = array_of(end_time);

    for (std::size_t s = 0; s < coarsest.schemes.size(); ++s) {
        const lab::scheme_outcome& outcome = results.front().schemes[s];
        const py::str name(outcome.name);
        study.schemes.append(name);
        study.titles[name] = outcome.title;
        std::vector<bool> finite;
        std::array<std::vector<double>, 3> errors;
        std::array<std::vector<double>, 3> orders;
        for (std::size_t g = 0; g < grids.size(); ++g) {
            const lab::level_measures& fine = results[g].schemes[s].outputs.back();
            finite.push_back(fine.finite);
            for (std::size_t n = 0; n < 3; ++n) {
                const lab::error_norm& norm = lab::error_norms[n];
                errors[n].push_back(fine.finite ? fine.*norm.error->cell : not_a_number);
                const std::optional<double> order =
                    g == 0 ? std::nullopt
                           : lab::observed_order(results[g - 1].schemes[s].outputs.back(), fine, norm);
                orders[n].push_back(order.value_or(not_a_number));
            }
        }
        py::dict named_errors;
        py::dict named_orders;
        py::array_t<bool> finite_array(static_cast<py::ssize_t>(finite.size()));
        std::copy(finite.begin(), finite.end(), finite_array.mutable_data());
        named_errors["finite"] = finite_array;
        for (std::size_t n = 0; n < 3; ++n) {
            // Named as convergence.csv names its columns.
            named_errors[py::str(std::string(lab::error_norms[n].error->csv_name))] = array_of(errors[n]);
            named_orders[py::str(std::string(lab::error_norms[n].order_csv_name))] = array_of(orders[n]);
        }
        study.errors[name] = named_errors;
        study.orders[name] = named_orders;
    }
    return py::cast(std::move(study));
}

constexpr const char* convergence_summary = R"(One experiment on grids refined by halves, and the observed orders.

    c = advect_lab.convergence(schemes=["upwind", "lax-wendroff"], points=40, refinements=6)
    plt.loglog(c.grid_spacing, c.errors["upwind"]["l2_error"])

The experiment runs on J0, 2 J0, .., 2^(K-1) J0 points (points is J0),
every grid and scheme in parallel, and each scheme's L1, L2 and largest
error at the end time are measured against the exact solution; the order
between neighbouring grids is log2(E(J) / E(2J)). The numbers are those of
advect_lab convergence's convergence.csv.)";

constexpr const char* convergence_returns = R"(Returns a Convergence:
    schemes, titles, caption
    points, grid_spacing, courant_number, steps, end_time
                   one value per grid; courant_number is each grid's c, the
                   given one on every grid unless time_step_exponent is not 1
    errors[name]   l1_error, l2_error, largest_error and finite, one value
                   per grid; NaN on a grid where the run diverged
    orders[name]   l1_order, l2_order, largest_order, one value per grid:
                   the order from the grid before; NaN on the coarsest
                   grid and where there is none (a run diverged, or an
                   error is 0))";

} // namespace

void add_convergence(py::module_& module)
{
    result_class<convergence_result>(module, "Convergence", "A refinement study, as advect_lab.convergence returns it.")
        .def_readonly("caption", &convergence_result::caption, "the experiment as the figure's title names it")
        .def_readonly("schemes", &convergence_result::schemes, "the schemes' names, in the order asked for")
        .def_readonly("titles", &convergence_result::titles, "each scheme's title")
        .def_readonly("points", &convergence_result::points, "J of each grid")
        .def_readonly("grid_spacing", &convergence_result::grid_spacing, "dx = 1/J of each grid")
        .def_readonly("courant_number", &convergence_result::courant_number,
                      "c of each grid: the coarsest grid's c times (dx / dx0)^(P - 1)")
        .def_readonly("steps", &convergence_result::steps, "N of each grid")
        .def_readonly("end_time", &convergence_result::end_time, "N dt of each grid, where its error is measured")
        .def_readonly("errors", &convergence_result::errors, "each scheme's errors at the end time on each grid")
        .def_readonly("orders", &convergence_result::orders, "each scheme's orders between neighbouring grids")
        .pickled()
        .def("__repr__", [](const convergence_result& study) {
            return "<Convergence of " + std::to_string(py::len(study.schemes)) + " schemes on "
                   + std::to_string(study.points.size()) + " grids: " + study.caption + ">";
        });

    add_run_function(module, {.name = "convergence",
                              .positional = {},
                              .run = lab::in_convergence,
                              .defaults = lab::convergence_defaults(),
                              .keywords = {},
                              .returns_type = "Convergence",
                              .summary = convergence_summary,
                              .returns = convergence_returns,
                              .body = convergence});
}

} // namespace lab_python
