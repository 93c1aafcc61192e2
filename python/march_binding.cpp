// advect_lab.march(): a scheme of the lab on the user's own array, with the
// lab's march and the boundary's rule, and nothing else: no profile, no
// exact solution, no measures.

#include "lab/boundary.h"
#include "lab/experiment_check.h"
#include "lab/experiment_options.h"
#include "lab/march.h"
#include "lab/number_text.h"
#include "lab/scheme_catalogue.h"
#include "lab/time_integration.h"
#include "lab_python/bindings.h"
#include "lab_python/experiment_arrays.h"
#include "lab_python/interruptible_call.h"
#include "lab_python/option_error.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lab_python {

namespace {

using any_float_array = py::array_t<double, py::array::forcecast>;

const lab::lab_scheme& chosen_scheme(const std::string& name)
{
    if (const lab::lab_scheme* scheme = lab::find_scheme(name))
        return *scheme;
    const lab::or_fault<std::vector<const lab::lab_scheme*>> chosen = lab::choose_schemes(name);
    raise_option_error("scheme", chosen ? "'" + name + "' names several schemes; the march takes one"
                                        : chosen.why_not().message);
}

// The options of the table that shape a march, set and checked by the
// table's setters as the command line's text is.
struct march_keywords {
    double courant;
    std::string boundary;
    int mpdata_passes;
    std::string time_integrator;
    double weno_epsilon;
};

lab::experiment_options march_options(const march_keywords& given)
{
    lab::experiment_options options;
    const auto set = [&options](std::string_view name, const auto& value) {
        if (const lab::or_fault<void> set = lab::set_option(options, *lab::find_option(name), value); !set)
            raise_fault(set.why_not());
    };
    set("--courant", given.courant);
    set("--boundary", std::string_view(given.boundary));
    set("--mpdata-passes", static_cast<double>(given.mpdata_passes));
    set("--time-integrator", std::string_view(given.time_integrator));
    set("--weno-epsilon", given.weno_epsilon);
    return options;
}

inline constexpr lab::number_range steps_range{.low = 1, .low_included = true, .high = lab::most_steps, .whole = true};

int checked_steps(long long steps)
{
    const auto value = static_cast<double>(steps);
    if (const lab::or_fault<void> in_range = lab::check_in_range(steps_range, "N", value, std::to_string(steps));
        !in_range)
        raise_option_error("steps", in_range.why_not().message);
    return static_cast<int>(steps);
}

// A level of the domain's points, one value per point.
int checked_points(const py::array& level, const char* keyword)
{
    if (level.ndim() != 1)
        raise_option_error(keyword, "a " + std::to_string(level.ndim())
                                        + "-D array; a level is a 1-D array of one value per point");
    if (level.shape(0) > std::numeric_limits<int>::max() / 2)
        raise_option_error(keyword, std::to_string(level.shape(0)) + " points are more than the march can hold");
    return static_cast<int>(level.shape(0));
}

// The scheme's stencil must fit inside the swept points, as on a grid of the
// lab's own.
void check_stencil_fits(const lab::lab_scheme& scheme, const lab::boundary_rule& rule, int points)
{
    const int stencil_points = scheme.reach_left + scheme.reach_right + 1;
    const int needed = lab::domain_points(rule, lab::fewest_intervals_sweeping(rule, stencil_points));
    if (points < needed)
        raise_option_error("u0", std::string(scheme.name) + " needs at least " + std::to_string(needed)
                                     + " points on the " + std::string(rule.name) + " domain; u0 has "
                                     + std::to_string(points));
}

std::vector<int> checked_levels(const std::optional<std::vector<long long>>& asked, int steps)
{
    if (!asked)
        return {steps};
    if (asked->empty())
        raise_option_error("levels", "no level asked for; give one or more of 0 to " + std::to_string(steps));
    std::vector<int> levels;
    for (const long long level : *asked) {
        if (level < 0 || level > steps)
            raise_option_error("levels", std::to_string(level) + " is not in range 0 to " + std::to_string(steps)
                                             + " (steps)");
        levels.push_back(static_cast<int>(level));
    }
    return levels;
}

std::optional<any_float_array> checked_second_level(const lab::lab_scheme& scheme,
                                                    const std::optional<any_float_array>& u1, int points)
{
    if (scheme.time_levels == 3 && !u1)
        raise_option_error("u1", std::string(scheme.name)
                                     + " is a three-level scheme: give its second starting level, level 1, as u1");
    if (scheme.time_levels == 2 && u1)
        raise_option_error("u1", std::string(scheme.name) + " starts from one level, u0; u1 is a three-level "
                                                            "scheme's second starting level");
    if (u1 && checked_points(*u1, "u1") != points)
        raise_option_error("u1", "u1 has " + std::to_string(u1->shape(0)) + " points and u0 "
                                     + std::to_string(points));
    return u1;
}

py::array_t<double> march(const std::string& scheme_name, const any_float_array& u0, long long steps,
                          const std::optional<std::vector<long long>>& levels, const std::optional<any_float_array>& u1,
                          const march_keywords& keywords)
{
    const lab::lab_scheme& scheme = chosen_scheme(scheme_name);
    const lab::experiment_options options = march_options(keywords);
    const lab::boundary_rule& rule = **lab::choose_boundary(options.boundary);
    const lab::stage_choice stages{
        .passes = options.passes,
        .parameters = {.integrator = lab::find_time_integrator(options.time_integrator)->integrator,
                       .weno_epsilon = options.weno_epsilon}};
    const int last_step = checked_steps(steps);
    const int points = checked_points(u0, "u0");
    check_stencil_fits(scheme, rule, points);
    const std::vector<int> asked = checked_levels(levels, last_step);
    const std::optional<any_float_array> second = checked_second_level(scheme, u1, points);
    warn_if_unstable(scheme, options.courant_number, stages.parameters.integrator);

    // The march visits each level asked for once, in increasing order; rows
    // are in the order asked.
    std::vector<int> visited = asked;
    std::ranges::sort(visited);
    visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
    const lab::march_plan plan =
        lab::chosen_scheme_plan(scheme, stages, rule, points, options.courant_number, visited.back(), visited);

    check_memory(saturated_sum(lab::march_storage_bytes(plan),
                               level_array_bytes(1, asked.size(), static_cast<std::size_t>(points))));
    py::array_t<double> rows({static_cast<py::ssize_t>(asked.size()), static_cast<py::ssize_t>(points)});
    double* const row_data = rows.mutable_data();
    const auto row_of = [&](std::size_t i) { return row_data + i * static_cast<std::size_t>(points); };

    // The starting levels are read in place, from the work's thread, while
    // the call holds them.
    std::vector<py::detail::unchecked_reference<double, 1>> start{u0.unchecked<1>()};
    if (second)
        start.push_back(second->unchecked<1>());

    lab::march_end end = lab::march_end::finished;
    const long long updates = static_cast<long long>(points) * visited.back();
    call_interruptibly(updates, [&](const std::atomic<bool>& stop) {
        const lab::march_hooks hooks{
            .fill_start =
                [&](int n, std::span<double> u) {
                    const auto& level = start[static_cast<std::size_t>(n)];
                    for (std::size_t j = 0; j < u.size(); ++j)
                        u[j] = level(static_cast<py::ssize_t>(j));
                },
            .visit =
                [&](int n, std::span<const double> u) {
                    for (std::size_t i = 0; i < asked.size(); ++i)
                        if (asked[i] == n)
                            std::memcpy(row_of(i), u.data(), u.size() * sizeof(double));
                    return true;
                },
            .keep_going = [&](int) { return !stop.load(std::memory_order_relaxed); },
        };
        end = lab::run_lab_march(plan, hooks);
    });
    if (end == lab::march_end::no_memory)
        throw std::bad_alloc();
    return rows;
}

constexpr const char* march_doc = R"(March a scheme of the lab on your own array.

    u = advect_lab.march("lax-wendroff", u0, courant=0.5, steps=100, boundary="periodic")

u0 is a level of the domain's points, a 1-D array of floats (read in place
when it is float64). The march takes the scheme's point update with the
lab's operation order, the boundary's edges and ghost points, and gives the
bits the lab gives; it knows no profile and no exact solution.

scheme         a name of advect_lab.schemes()
u0             level 0: on the periodic domain the points x_j = j/P of
               [0, 1), j = 0..P-1, u wrapping around; on the inflow domain
               x_j = j/(P-1), j = 0..P-1, 0 flowing in at x = 0 and the last
               point copying its neighbour
courant        c = a dt / dx, 0 < c <= 10
steps          the march's length N, 1 <= N <= 2147483647
boundary       "periodic" or "inflow"
levels         the levels to return, each of 0..N, in any order (default:
               [N])
u1             a three-level scheme's (leapfrog's, rhombus's) second
               starting level, level 1; no other scheme takes one
mpdata_passes  MPDATA's passes, the first, upwind one included: 2 to 4
time_integrator, weno_epsilon
               WENO5's time integrator and its epsilon, as
               advect_lab.compare takes them

Returns an array of shape (len(levels), P): row k is the level levels[k].
Every core marches a large level; the GIL is released meanwhile, and Ctrl-C
stops the march between two steps. A value out of range raises OptionError,
a level whose memory cannot be had MemoryError before the march starts.)";

} // namespace

void add_march(py::module_& module)
{
    const lab::experiment_options defaults;
    module.def(
        "march",
        [](const std::string& scheme, const any_float_array& u0, double courant, long long steps,
           const std::string& boundary, const std::optional<std::vector<long long>>& levels,
           const std::optional<any_float_array>& u1, int mpdata_passes, const std::string& time_integrator,
           double weno_epsilon) {
            return march(scheme, u0, steps, levels, u1,
                         {.courant = courant, .boundary = boundary, .mpdata_passes = mpdata_passes,
                          .time_integrator = time_integrator, .weno_epsilon = weno_epsilon});
        },
        march_doc, py::arg("scheme"), py::arg("u0"), py::kw_only(), py::arg("courant") = defaults.courant_number,
        py::arg("steps"), py::arg("boundary") = defaults.boundary, py::arg("levels") = py::none(),
        py::arg("u1") = py::none(), py::arg("mpdata_passes") = defaults.passes,
        py::arg("time_integrator") = defaults.time_integrator, py::arg("weno_epsilon") = defaults.weno_epsilon);
}

} // namespace lab_python
