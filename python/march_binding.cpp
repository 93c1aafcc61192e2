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
#include "lab_python/run_keywords.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lab_python {

namespace {

// Read in place where C-ordered float64, as numpy makes a level.
using any_float_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

const lab::lab_scheme& chosen_scheme(const std::string& name)
{
    if (const lab::lab_scheme* scheme = lab::find_scheme(name))
        return *scheme;
    const lab::or_fault<std::vector<const lab::lab_scheme*>> chosen = lab::choose_schemes(name);
    raise_option_error("scheme", chosen ? "'" + name + "' names several schemes; the march takes one"
                                        : chosen.why_not().message);
}

inline constexpr lab::number_range steps_range{.low = 1, .low_included = true, .high = lab::most_steps, .whole = true};

int checked_steps(py::handle steps)
{
    const double value = number_of("march", "steps", steps);
    if (const lab::or_fault<void> in_range = lab::check_in_range(steps_range, "steps", value, std::string(py::str(steps)));
        !in_range)
        raise_option_error("steps", in_range.why_not().message);
    return static_cast<int>(value);
}

// A level of floats, read in place where it is float64 on an 8-byte
// boundary, copied where it is not (a view at an odd offset into a buffer:
// numpy calls it float64 and C-ordered all the same, and reading a double
// off its boundary is undefined); TypeError naming the argument for what is
// no array of numbers.
any_float_array float_array_of(py::handle given, const char* argument)
{
    if (PyUnicode_Check(given.ptr()) || PyBytes_Check(given.ptr()))
        wrong_type("march", argument, "an array of numbers", given);
    any_float_array array = any_float_array::ensure(given);
    if (!array)
        wrong_type("march", argument, "an array of numbers", given);
    if (reinterpret_cast<std::uintptr_t>(array.data()) % alignof(double) != 0) {
        any_float_array aligned(std::vector<py::ssize_t>(array.shape(), array.shape() + array.ndim()));
        std::memcpy(aligned.mutable_data(), array.data(), static_cast<std::size_t>(array.nbytes()));
        return aligned;
    }
    return array;
}

// A level of the domain's points, one value per point, or a stack of such
// levels, one a row, each marched on its own.
int checked_points(const py::array& level, const char* keyword)
{
    if (level.ndim() != 1 && level.ndim() != 2)
        raise_option_error(keyword, "a " + std::to_string(level.ndim())
                                        + "-D array; a level is a 1-D array of one value per point, and a stack "
                                          "of levels a 2-D array of one level a row");
    const py::ssize_t points = level.shape(level.ndim() - 1);
    if (points > std::numeric_limits<int>::max() / 2)
        raise_option_error(keyword, std::to_string(points) + " points are more than the march can hold");
    return static_cast<int>(points);
}

std::size_t stacked_levels(const py::array& level)
{
    return level.ndim() == 2 ? static_cast<std::size_t>(level.shape(0)) : 1;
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

std::vector<int> checked_levels(py::handle asked, int steps)
{
    if (asked.is_none())
        return {steps};
    if (PyUnicode_Check(asked.ptr()) || !py::isinstance<py::sequence>(asked))
        wrong_type("march", "levels", "a list of whole numbers", asked);
    std::vector<int> levels;
    for (const py::handle given : asked) {
        const double level = number_of("march", "levels", given);
        if (!(level >= 0 && level <= steps && std::trunc(level) == level))
            raise_option_error("levels", std::string(py::str(given)) + " is not a level of 0 to "
                                             + std::to_string(steps) + " (steps)");
        levels.push_back(static_cast<int>(level));
    }
    if (levels.empty())
        raise_option_error("levels", "no level asked for; give one or more of 0 to " + std::to_string(steps));
    return levels;
}

std::optional<any_float_array> checked_second_level(const lab::lab_scheme& scheme, py::handle given,
                                                    const any_float_array& u0, int points)
{
    std::optional<any_float_array> u1;
    if (!given.is_none())
        u1 = float_array_of(given, "u1");
    if (scheme.time_levels == 3 && !u1)
        raise_option_error("u1", std::string(scheme.name)
                                     + " is a three-level scheme: give its second starting level, level 1, as u1");
    if (scheme.time_levels == 2 && u1)
        raise_option_error("u1", std::string(scheme.name) + " starts from one level, u0; u1 is a three-level "
                                                            "scheme's second starting level");
    if (u1 && (checked_points(*u1, "u1") != points || u1->ndim() != u0.ndim() || stacked_levels(*u1) != stacked_levels(u0)))
        raise_option_error("u1", "u1 has shape " + std::string(py::str(py::tuple(py::cast(u1->request().shape))))
                                     + " and u0 " + std::string(py::str(py::tuple(py::cast(u0.request().shape))))
                                     + "; they are alike");
    return u1;
}

// g(t) entering at x = 0 of the inflow domain, at the times of a run of the
// lab's on the same points: dx = 1 / (P - 1), dt = (c dx) / a with a = 1.
void enter_inflow(lab::march_plan& plan, const lab::experiment_options& options, const py::dict& given,
                  const lab::boundary_rule& rule, int points)
{
    std::optional<lab::inflow_condition> inflow = callable_inflow(given);
    if (!inflow && !options.inflow.empty())
        inflow = *lab::inflow_condition::from_text(options.inflow);
    if (!inflow)
        return;
    if (!rule.takes_inflow)
        raise_option_error("inflow", "'" + inflow->text() + "' cannot enter: the " + std::string(rule.name)
                                         + " boundary has no inflow edge");
    const int intervals = points - rule.points_past_intervals;
    const double grid_spacing = 1.0 / static_cast<double>(intervals);
    const double speed = 1.0;
    plan.inflow = std::move(inflow);
    plan.time_step = (options.courant_number * grid_spacing) / speed;
    plan.spacing_time = grid_spacing / speed;
}

py::object march(const lab::experiment_options& options, const py::dict& given)
{
    if (!py::isinstance<py::str>(given["scheme"]))
        wrong_type("march", "scheme", "a str", given["scheme"]);
    const lab::lab_scheme& scheme = chosen_scheme(given["scheme"].cast<std::string>());
    const any_float_array u0 = float_array_of(given["u0"], "u0");
    const lab::boundary_rule& rule = **lab::choose_boundary(options.boundary);
    const lab::stage_choice stages{
        .passes = options.passes,
        .parameters = {.integrator = lab::find_time_integrator(options.time_integrator)->integrator,
                       .weno_epsilon = options.weno_epsilon}};
    const int last_step = checked_steps(given["steps"]);
    const int points = checked_points(u0, "u0");
    check_stencil_fits(scheme, rule, points);
    const std::vector<int> asked = checked_levels(given["levels"], last_step);
    const std::optional<any_float_array> second = checked_second_level(scheme, given["u1"], u0, points);
    warn_if_unstable(scheme, options.courant_number, stages.parameters.integrator);

    // The march visits each level asked for once, in increasing order; rows
    // are in the order asked.
    std::vector<int> visited = asked;
    std::ranges::sort(visited);
    visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
    lab::march_plan plan =
        lab::chosen_scheme_plan(scheme, stages, rule, points, options.courant_number, visited.back(), visited);
    enter_inflow(plan, options, given, rule, points);

    const std::size_t stack = stacked_levels(u0);
    const auto width = static_cast<std::size_t>(points);
    check_memory(saturated_sum(lab::march_storage_bytes(plan), level_array_bytes(stack, asked.size(), width)));
    py::array_t<double> rows({static_cast<py::ssize_t>(stack * asked.size()), static_cast<py::ssize_t>(points)});
    double* const row_data = rows.mutable_data();

    // The starting levels are read in place, from the work's thread, while
    // the call holds them; a stack's rows are marched one after another, each
    // as a level alone is.
    std::vector<const double*> start{u0.data()};
    if (second)
        start.push_back(second->data());

    lab::march_end end = lab::march_end::finished;
    const long long updates = static_cast<long long>(points) * visited.back() * static_cast<long long>(stack);
    call_interruptibly(updates, [&](const std::atomic<bool>& stop) {
        for (std::size_t r = 0; r < stack && end == lab::march_end::finished; ++r) {
            const lab::march_hooks hooks{
                .fill_start =
                    [&](int n, std::span<double> u) {
                        std::memcpy(u.data(), start[static_cast<std::size_t>(n)] + r * width, u.size_bytes());
                    },
                .visit =
                    [&](int n, std::span<const double> u) {
                        for (std::size_t i = 0; i < asked.size(); ++i)
                            if (asked[i] == n)
                                std::memcpy(row_data + (r * asked.size() + i) * width, u.data(), u.size_bytes());
                        return true;
                    },
                .keep_going = [&](int) { return !stop.load(std::memory_order_relaxed); },
            };
            end = lab::run_lab_march(plan, hooks);
        }
    });
    if (end == lab::march_end::no_memory)
        throw std::bad_alloc();
    if (u0.ndim() == 2)
        return rows.reshape({static_cast<py::ssize_t>(stack), static_cast<py::ssize_t>(asked.size()),
                             static_cast<py::ssize_t>(points)});
    return rows;
}

constexpr const char* march_summary = R"(March a scheme of the lab on your own array.

    u = advect_lab.march("lax-wendroff", u0, courant=0.5, steps=100, boundary="periodic")

u0 is a level of the domain's points, a 1-D array of floats, or a stack of
levels, a 2-D array of one level a row, each marched on its own (read in
place when C-ordered float64). The march takes the scheme's point update with the
lab's operation order, the boundary's edges and ghost points, and gives the
bits the lab gives; it knows no profile and no exact solution.

scheme         a name of advect_lab.schemes()
u0             level 0: on the periodic domain the points x_j = j/P of
               [0, 1), j = 0..P-1, u wrapping around; on the inflow domain
               x_j = j/(P-1), j = 0..P-1, the inflow g(t) (0 without one)
               flowing in at x = 0 at t = n dt, dt = c / (P - 1), and the
               last point copying its neighbour
steps          the march's length N, 1 <= steps <= 2147483647
levels         the levels to return, each of 0..N, in any order (default:
               [N])
u1             a three-level scheme's (leapfrog's, rhombus's) second
               starting level, level 1; no other scheme takes one)";

constexpr const char* march_returns = R"(Returns an array of shape (len(levels), P): row k is the level levels[k];
for a stack of R levels, (R, len(levels), P).
A large level is marched on every core, or on as many threads as threads=
allows; the GIL is released meanwhile, and Ctrl-C stops the march between
two steps. A value out of range raises OptionError,
a level whose memory cannot be had MemoryError before the march starts.)";

} // namespace

void add_march(py::module_& module)
{
    add_run_function(module, {.name = "march",
                              .positional = {{.name = "scheme", .annotation = "str"},
                                             {.name = "u0", .annotation = "numpy.typing.ArrayLike"}},
                              .run = lab::in_march,
                              .defaults = lab::experiment_options{},
                              .keywords = {{.name = "steps", .annotation = "int"},
                                           {.name = "levels", .annotation = "Optional[Sequence[int]]",
                                            .fallback = py::none()},
                                           {.name = "u1", .annotation = "Optional[numpy.typing.ArrayLike]",
                                            .fallback = py::none()}},
                              .returns_type = "numpy.ndarray",
                              .summary = march_summary,
                              .returns = march_returns,
                              .body = march});
}

} // namespace lab_python
