#pragma once

// The parts of the module advect_lab, each adding its functions and types to
// the module in the order help(advect_lab) shows them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <type_traits>
#include <vector>

namespace lab_python {

void add_option_error(pybind11::module_& module);
void add_catalogue(pybind11::module_& module);
void add_march(pybind11::module_& module);
void add_compare(pybind11::module_& module);
void add_stability(pybind11::module_& module);
void add_convergence(pybind11::module_& module);


// A field's type as Python names it, for the stubs.
template <class Field>
const char* python_type_name()
{
    if constexpr (std::is_same_v<Field, bool>)
        return "bool";
    else if constexpr (std::is_integral_v<Field>)
        return "int";
    else if constexpr (std::is_floating_point_v<Field>)
        return "float";
    else if constexpr (std::is_same_v<Field, std::string>)
        return "str";
    else if constexpr (std::is_same_v<Field, std::vector<int>>)
        return "List[int]";
    else if constexpr (std::is_base_of_v<pybind11::array, Field>)
        return "numpy.ndarray";
    else if constexpr (std::is_same_v<Field, pybind11::dict>)
        return "Dict[str, Any]";
    else if constexpr (std::is_same_v<Field, pybind11::list>)
        return "List[str]";
    else
        return "Any";
}

// A result's type, whose read-only attributes are also named with their
// types in the class's __annotations__, from which the build writes the
// stubs: each attribute is declared once, here.
template <class Result>
class result_class : public pybind11::class_<Result> {
public:
    result_class(pybind11::handle module, const char* name, const char* doc)
        : pybind11::class_<Result>(module, name, doc)
    {
        this->attr("__annotations__") = pybind11::dict();
    }

    template <class Field>
    result_class& def_readonly(const char* name, const Field Result::*field, const char* doc)
    {
        pybind11::class_<Result>::def_readonly(name, field, doc);
        this->attr("__annotations__")[name] = python_type_name<Field>();
        return *this;
    }
};

} // namespace lab_python
