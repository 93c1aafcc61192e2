#pragma once

// The keywords of a run from Python: the options of the lab's table that the
// run takes, each spelt as Python spells a keyword ("--mpdata-passes" is
// mpdata_passes), with the record's defaults, the table's meanings in the
// docstring, and each value set and checked by the table's setter, as the
// command line's text is.

#include "lab/experiment_options.h"

#include <pybind11/pybind11.h>

#include <functional>
#include <string>
#include <vector>

namespace lab_python {

// The record set from the table's keywords, and every argument as given
// (None where left out), by name.
using run_with_options =
    std::function<pybind11::object(const lab::experiment_options&, const pybind11::dict& given)>;

// An argument of the function's own, beside the table's options: its name,
// its type as inspect.signature and the stubs show it (a Python expression
// of typing's names), and its default, or none where it must be given.
struct own_argument {
    const char* name;
    const char* annotation;
    pybind11::object fallback = {};
};

struct run_function {
    const char* name;
    std::vector<own_argument> positional; // before the keywords, as march's scheme and u0
    lab::option_uses run;                 // the options of the table it takes
    lab::experiment_options defaults;
    std::vector<own_argument> keywords;   // after the table's
    const char* returns_type;             // as the stubs show it
    std::string summary;                  // the docstring before the keywords
    std::string returns;                  // and after them
    run_with_options body;
};

// Adds the function to the module: a Python function of its positional
// arguments, then keyword-only parameters, one per option of the table that
// the run takes, then its own and threads=, so that a keyword the run does
// not take, or a positional argument too many, raises Python's own
// TypeError; its signature carries each keyword's type and default, and its
// docstring each keyword's default and meaning. It calls the body with the
// record set from the keywords given, on at most `threads` threads (or
// ADVECT_LAB_THREADS): None leaves an option at its default (the lab's own
// choice where it has one), a value of the wrong type raises TypeError and a
// value the option refuses OptionError.
void add_run_function(pybind11::module_& module, run_function function);

// A number: a Python int or float, or anything with __float__ or __index__
// (numpy's scalars), but not a bool, a str or bytes; otherwise TypeError
// naming the function's argument. A whole number is one of these whose value
// is whole, as the table's ranges check it: 10.0 is 10.
double number_of(const char* function, const std::string& keyword, pybind11::handle value);

// TypeError: "march() argument 'steps' must be a number, not str".
[[noreturn]] void wrong_type(const char* function, const std::string& keyword, const char* wanted,
                             pybind11::handle value);

} // namespace lab_python
