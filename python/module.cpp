// The compiled part of the package advect_lab, advect_lab._core: the lab's
// library from Python, with the bits of the command line. The package's
// __init__.py takes every public name from here.

#include "lab_python/bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The compiled part of the package advect_lab, whose help() tells what it holds.";
    lab_python::add_option_error(module);
    lab_python::add_catalogue(module);
    lab_python::add_march(module);
    lab_python::add_compare(module);
    lab_python::add_stability(module);
    lab_python::add_convergence(module);
    module.attr("__version__") = ADVECT_PYTHON_VERSION;
}
