#pragma once

// The parts of the module advect_lab, each adding its functions and types to
// the module in the order help(advect_lab) shows them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <functional>
#include <stdexcept>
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
// stubs, and are its state when pickled or copied: each attribute is
// declared once, here, and a result is its attributes, so that its pickle
// holds every bit of it. Once the last attribute is declared, pickled()
// gives it __getstate__ and __setstate__.
template <class Result>
class result_class : public pybind11::class_<Result> {
public:
    result_class(pybind11::handle module, const char* name, const char* doc)
        : pybind11::class_<Result>(module, name, doc)
    {
        this->attr("__annotations__") = pybind11::dict();
    }

    template <class Field>
    result_class& def_readonly(const char* name, Field Result::*field, const char* doc)
    {
        pybind11::class_<Result>::def_readonly(name, field, doc);
        this->attr("__annotations__")[name] = python_type_name<Field>();
        return keeps(field);
    }

    // A field of the state that is no attribute (the text a method gives).
    template <class Field>
    result_class& keeps(Field Result::*field)
    {
        state_.push_back({.get =
                              [field](const Result& result) {
                                  if constexpr (std::is_base_of_v<pybind11::handle, Field>)
                                      return pybind11::object(result.*field);
                                  else
                                      return pybind11::cast(result.*field);
                              },
                          .set = [field](Result& result, pybind11::handle value) {
                              result.*field = value.cast<Field>();
                          }});
        return *this;
    }

    result_class& pickled()
    {
        this->def(pybind11::pickle(
            [state = state_](const Result& result) {
                pybind11::tuple values(state.size());
                for (std::size_t i = 0; i < state.size(); ++i)
                    values[i] = state[i].get(result);
                return values;
            },
            [state = state_](const pybind11::tuple& values) {
                if (values.size() != state.size())
                    throw std::runtime_error("a pickled result of another version of advect_lab");
                Result result{};
                for (std::size_t i = 0; i < state.size(); ++i)
                    state[i].set(result, values[i]);
                return result;
            }));
        return *this;
    }

private:
    struct field_state {
        std::function<pybind11::object(const Result&)> get;
        std::function<void(Result&, pybind11::handle)> set;
    };
    std::vector<field_state> state_;
};

} // namespace lab_python
