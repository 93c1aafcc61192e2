#include "lab_python/experiment_arrays.h"

#include "lab/experiment_check.h"
#include "lab/number_text.h"
#include "lab/run_memory.h"
#include "lab/stability.h"
#include "lab_python/option_error.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace py = pybind11;

namespace lab_python {

namespace {

std::string name_of(py::handle function)
{
    return py::hasattr(function, "__qualname__") ? py::str(function.attr("__qualname__")).cast<std::string>()
                                                 : py::repr(function).cast<std::string>();
}

// The callable on an array of the variable's values, taken as its array of
// values (a number stands for each), from any thread: each call holds the GIL
// while it runs. The callable itself is released under the GIL too, by
// whichever thread drops the last copy of the function.
lab::expression_function vectorised(py::handle function, std::string keyword)
{
    const std::shared_ptr<py::object> held(new py::object(py::reinterpret_borrow<py::object>(function)),
                                           [](py::object* callable) {
                                               const py::gil_scoped_acquire acquire;
                                               delete callable;
                                           });
    return [held, keyword](std::span<const double> x, std::span<double> values) {
        const py::gil_scoped_acquire acquire;
        const py::array_t<double> at(static_cast<py::ssize_t>(x.size()), x.data());
        const auto got = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure((*held)(at));
        if (!got || (got.ndim() != 0 && static_cast<std::size_t>(got.size()) != x.size()))
            raise_option_error(keyword, "'" + name_of(*held) + "' returned "
                                            + (got ? std::to_string(got.size()) + " values" : std::string("no numbers"))
                                            + " for an array of " + std::to_string(x.size())
                                            + "; a callable takes a numpy array and returns one value for each");
        if (got.ndim() == 0)
            std::fill(values.begin(), values.end(), *got.data());
        else
            std::copy_n(got.data(), x.size(), values.begin());
    };
}

bool given_callable(const py::dict& given, const char* keyword)
{
    return given.contains(keyword) && PyCallable_Check(py::object(given[keyword]).ptr()) != 0;
}

} // namespace

std::optional<lab::inflow_condition> callable_inflow(const py::dict& given)
{
    if (!given_callable(given, "inflow"))
        return std::nullopt;
    return lab::inflow_condition::from_function(name_of(given["inflow"]), vectorised(given["inflow"], "inflow"));
}

void take_callables(lab::experiment& settings, const py::dict& given)
{
    const bool profile = given_callable(given, "profile");
    std::optional<lab::inflow_condition> inflow = callable_inflow(given);
    if (profile)
        settings.profile = lab::initial_profile::from_function(name_of(given["profile"]), vectorised(given["profile"], "profile"));
    if (inflow)
        settings.inflow = std::move(inflow);
    if (!profile && !settings.inflow)
        return;
    lab::or_fault<void> checked;
    {
        const py::gil_scoped_release release;
        checked = lab::check_experiment(settings);
    }
    if (!checked)
        raise_fault(checked.why_not());
}

void warn_if_unstable(const lab::lab_scheme& scheme, double courant_number, schemes::time_integrator integrator)
{
    if (const std::optional<std::string> warning = lab::instability_warning(scheme, courant_number, integrator))
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning->c_str(), 2) != 0)
            throw py::error_already_set();
}

void warn_if_unstable(const lab::experiment& settings)
{
    for (const lab::lab_scheme* scheme : settings.schemes)
        warn_if_unstable(*scheme, settings.courant_number, settings.integrator);
}

std::size_t saturated_sum(std::size_t a, std::size_t b)
{
    return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max() : a + b;
}

void check_memory(std::size_t bytes)
{
    if (const lab::or_fault<void> memory = lab::check_run_memory(bytes); !memory) {
        PyErr_SetString(PyExc_MemoryError, memory.why_not().message.c_str());
        throw py::error_already_set();
    }
}

std::size_t level_array_bytes(std::size_t arrays, std::size_t rows, std::size_t points)
{
    // Saturated rather than wrapped: a product past the address space is
    // refused as the size it is.
    const std::size_t most = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (rows != 0 && points > most / rows)
        return std::numeric_limits<std::size_t>::max();
    const std::size_t per_array = rows * points;
    if (arrays != 0 && per_array > most / arrays)
        return std::numeric_limits<std::size_t>::max();
    return arrays * per_array * sizeof(double);
}

void check_run_end(const lab::experiment_result& result)
{
    switch (result.end) {
    case lab::run_end::finished:
    case lab::run_end::interrupted:
        return;
    case lab::run_end::no_memory:
        throw std::bad_alloc();
    case lab::run_end::exact_not_finite:
        raise_option_error("profile", "the profile's exact solution is not finite at t = "
                                          + lab::console_number(result.fault_time)
                                          + ": u0 must be a finite number everywhere on [0, 1]");
    }
}

} // namespace lab_python
