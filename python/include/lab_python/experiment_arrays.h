#pragma once

// What the module's runs share: their arrays, the warnings and the ends of a
// run, as a Python user meets them.

#include "lab/experiment.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace lab_python {

// A RuntimeWarning for each scheme that some Fourier mode grows under at the
// experiment's c, as the command line warns on standard error; the run goes
// on, since that is an experiment too.
void warn_if_unstable(const lab::experiment& settings);

// The same for one scheme marched at c with the integrator given, as a march
// on the user's own array is.
void warn_if_unstable(const lab::lab_scheme& scheme, double courant_number, schemes::time_integrator integrator);

// Raises MemoryError, with the lab's reason, where a run of `bytes`, its
// arrays included, cannot have its memory: before the run starts, and before
// its arrays are made.
void check_memory(std::size_t bytes);

// A new one-dimensional numpy array holding a copy of `values`.
template <class T>
pybind11::array_t<T> array_of(const std::vector<T>& values)
{
    pybind11::array_t<T> array(static_cast<pybind11::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// The profile and the inflow where the call gave them as Python callables,
// f(x) and g(t) on numpy arrays of positions and times, in place of the
// defaults their options held meanwhile; the experiment is then checked again
// with them, as a text is checked, and a callable that fails raises its own
// exception from the call.
void take_callables(lab::experiment& settings, const pybind11::dict& given);

// The inflow where the call gave it as a callable g(t), or nothing.
std::optional<lab::inflow_condition> callable_inflow(const pybind11::dict& given);

// a + b, or the largest size where that is more.
std::size_t saturated_sum(std::size_t a, std::size_t b);

// The bytes of `arrays` arrays of `rows` levels of the domain's points.
std::size_t level_array_bytes(std::size_t arrays, std::size_t rows, std::size_t points);

// Returns for a run that finished; raises MemoryError for one whose memory
// could not be had, OptionError on the profile for an exact solution that
// stopped being finite. An interrupted run has raised KeyboardInterrupt
// already.
void check_run_end(const lab::experiment_result& result);

} // namespace lab_python
