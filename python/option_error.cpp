#include "lab_python/option_error.h"

#include "lab/decimal_number.h"
#include "lab/experiment_options.h"
#include "lab_python/bindings.h"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace lab_python {

namespace {

// The class, defined once by the module's import and kept for as long as the
// process runs: a module is never unloaded.
PyObject* option_error_type = nullptr;

constexpr const char* option_error_source = R"(
class OptionError(ValueError):
    """A value that an option of the lab cannot take.

    option: the keyword at fault, as the function takes it ("courant",
            "mpdata_passes"); message: the lab's reason, as the command line
            gives it for the same value, its range in the keyword's name
            ("0 < courant <= 10" where the command line says C).
    """

    def __init__(self, option, message):
        super().__init__(option, message)
        self.option = option
        self.message = message

    def __str__(self):
        return f"{self.option}: {self.message}"
)";

} // namespace

std::string keyword_of(std::string_view option)
{
    while (option.starts_with('-'))
        option.remove_prefix(1);
    std::string keyword(option);
    for (char& c : keyword)
        if (c == '-')
            c = '_';
    return keyword;
}

void raise_option_error(std::string_view option, std::string_view message)
{
    const py::object error = py::reinterpret_borrow<py::object>(option_error_type)(
        py::str(option.data(), option.size()), py::str(message.data(), message.size()));
    PyErr_SetObject(option_error_type, error.ptr());
    throw py::error_already_set();
}

namespace {

// The library names an option's value by the command line's symbol ("the
// range 0 < C <= 10", "takes a P"); Python names it by its keyword.
std::string in_keyword_words(const lab::fault& why_not, const std::string& keyword)
{
    const lab::option_descriptor* option = lab::find_option(why_not.option);
    if (option == nullptr)
        return why_not.message;
    std::string message = why_not.message;
    const auto replace = [&message](const std::string& from, const std::string& to) {
        if (const std::size_t at = message.find(from); at != std::string::npos)
            message.replace(at, from.size(), to);
    };
    if (option->takes_number())
        replace(lab::range_text(option->range, option->value_name), lab::range_text(option->range, keyword));
    replace("takes a " + std::string(option->value_name) + ",", "takes a " + keyword + ",");
    return message;
}

} // namespace

void raise_fault(const lab::fault& why_not, std::string_view fallback)
{
    if (why_not.option.empty())
        raise_option_error(fallback, why_not.message);
    const std::string keyword = keyword_of(why_not.option);
    raise_option_error(keyword, in_keyword_words(why_not, keyword));
}

void add_option_error(py::module_& module)
{
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["__name__"] = module.attr("__name__");
    py::exec(option_error_source, scope);
    const py::object type = scope["OptionError"];
    option_error_type = type.inc_ref().ptr();
    module.attr("OptionError") = type;
}

} // namespace lab_python
