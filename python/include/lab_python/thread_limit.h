#pragma once

// How many threads a call from Python may run on: its threads= keyword, or
// else ADVECT_LAB_THREADS as the command line reads it, or else every core.
// The bits are the same on any number.

#include <oneapi/tbb/global_control.h>
#include <pybind11/pybind11.h>

#include <memory>

namespace lab_python {

// A limit that holds while it lives, or none for every core. `threads` is
// the keyword's value (None for the environment's); a value out of range, or
// an ADVECT_LAB_THREADS that does not read, raises OptionError naming the
// keyword or the variable, before any work starts.
std::unique_ptr<tbb::global_control> thread_limit(pybind11::handle threads, const char* function);

} // namespace lab_python
