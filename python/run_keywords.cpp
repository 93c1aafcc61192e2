#include "lab_python/run_keywords.h"

#include "lab_python/option_error.h"
#include "lab_python/thread_limit.h"

#include <algorithm>
#include <vector>

namespace py = pybind11;

namespace lab_python {

namespace {

std::vector<const lab::option_descriptor*> options_of(lab::option_uses run)
{
    std::vector<const lab::option_descriptor*> taken;
    for (const lab::option_descriptor& option : lab::experiment_option_table)
        if (option.offered(run, lab::in_python))
            taken.push_back(&option);
    return taken;
}

bool is_scheme_list(const lab::option_descriptor& option)
{
    return option.text == &lab::experiment_options::schemes;
}

// A profile or an inflow may also be a Python callable, which the run takes
// from the arguments as given (take_callables).
bool takes_callable(const lab::option_descriptor& option)
{
    return option.text == &lab::experiment_options::profile || option.text == &lab::experiment_options::inflow;
}

// The default as Python holds it: None where the lab chooses (every scheme,
// the affordable measured levels).
py::object default_of(const lab::experiment_options& defaults, const lab::option_descriptor& option)
{
    if (option.number != nullptr)
        return py::float_(defaults.*option.number);
    if (option.whole_number != nullptr) {
        if (!option.automatic.empty() && defaults.*option.whole_number == lab::automatic_measured_levels)
            return py::none();
        return py::int_(defaults.*option.whole_number);
    }
    const std::string& text = defaults.*option.text;
    if (is_scheme_list(option) && text.empty())
        return py::none();
    return py::str(text);
}

// A text; the schemes also as a list or tuple of names.
std::string text_of(const char* function, const std::string& keyword, const lab::option_descriptor& option,
                    py::handle value)
{
    if (py::isinstance<py::str>(value))
        return value.cast<std::string>();
    if (!is_scheme_list(option) || !(py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)))
        wrong_type(function, keyword, is_scheme_list(option) ? "a str or a list of names" : "a str", value);
    std::string list;
    for (const py::handle name : value) {
        if (!py::isinstance<py::str>(name))
            wrong_type(function, keyword, "a list of str", name);
        if (!list.empty())
            list += ',';
        list += name.cast<std::string>();
    }
    return list;
}

void set_from_python(lab::experiment_options& options, const lab::option_descriptor& option, py::handle value,
                     const char* function)
{
    const std::string keyword = keyword_of(option.name);
    // A number that may be an expression (the speed) takes a str as the
    // command line takes its text.
    const bool as_number = option.takes_number() && !(option.expression != nullptr && py::isinstance<py::str>(value));
    const lab::or_fault<void> set = as_number
                                        ? lab::set_option(options, option, number_of(function, keyword, value))
                                        : lab::set_option(options, option, text_of(function, keyword, option, value));
    if (!set)
        raise_fault(set.why_not());
}

// The words of `text`, in lines of at most `width` characters after
// `indent`.
std::string wrapped(const std::string& text, const std::string& indent, std::size_t width)
{
    std::string lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return lines + indent + line + "\n";
}

// The keyword's type as a signature shows it.
std::string annotation_of(const lab::option_descriptor& option)
{
    if (is_scheme_list(option))
        return "Union[str, Sequence[str], None]";
    if (takes_callable(option))
        return "Union[str, Callable[[numpy.ndarray], numpy.typing.ArrayLike]]";
    if (option.number != nullptr)
        return "float";
    if (option.whole_number != nullptr)
        return option.automatic.empty() ? "int" : "Optional[int]";
    return "str";
}

std::string docstring_of(const run_function& function, const std::vector<const lab::option_descriptor*>& taken)
{
    std::string doc = function.summary + "\n\nKeywords, the command line's options of the same names:\n";
    for (const lab::option_descriptor* option : taken) {
        const py::object fallback = default_of(function.defaults, *option);
        doc += "\n    " + keyword_of(option->name) + "=" + std::string(py::repr(fallback)) + "\n"
               + wrapped(lab::option_help(*option), "        ", 68);
    }
    doc += "\n    threads=None\n"
           + wrapped("at most this many threads for the call; None: ADVECT_LAB_THREADS's number, or every core "
                     "where it is unset. The bits are the same on any number.",
                     "        ", 68);
    if (!function.returns.empty())
        doc += "\n" + function.returns;
    return doc;
}

} // namespace

[[noreturn]] void wrong_type(const char* function, const std::string& keyword, const char* wanted, py::handle value)
{
    throw py::type_error(std::string(function) + "() argument '" + keyword + "' must be " + wanted + ", not "
                         + std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

double number_of(const char* function, const std::string& keyword, py::handle value)
{
    if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        wrong_type(function, keyword, "a number", value);
    const double number = PyFloat_AsDouble(value.ptr());
    if (number == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        PyErr_Clear();
        wrong_type(function, keyword, "a number", value);
    }
    return number;
}

void add_run_function(py::module_& module, run_function function)
{
    const std::vector<const lab::option_descriptor*> taken = options_of(function.run);
    py::list defaults;
    const auto parameter = [&defaults](const std::string& name, const std::string& annotation, py::object fallback) {
        std::string text = name + ": " + annotation;
        if (fallback) {
            text += " = _defaults[" + std::to_string(defaults.size()) + "]";
            defaults.append(std::move(fallback));
        }
        return text;
    };
    std::string parameters;
    for (const own_argument& argument : function.positional)
        parameters += parameter(argument.name, argument.annotation, argument.fallback) + ", ";
    parameters += "*";
    for (const lab::option_descriptor* option : taken)
        parameters += ", " + parameter(keyword_of(option->name), annotation_of(*option), default_of(function.defaults, *option));
    for (const own_argument& argument : function.keywords)
        parameters += ", " + parameter(argument.name, argument.annotation, argument.fallback);
    parameters += ", " + parameter("threads", "Optional[int]", py::none());

    const std::string doc = docstring_of(function, taken);
    const py::cpp_function run(
        [name = function.name, defaults = function.defaults, taken, body = function.body](const py::dict& given) {
            lab::experiment_options options = defaults;
            for (const lab::option_descriptor* option : taken) {
                const py::object value = given[py::str(keyword_of(option->name))];
                if (!value.is_none() && !(takes_callable(*option) && PyCallable_Check(value.ptr()) != 0))
                    set_from_python(options, *option, value, name);
            }
            const std::unique_ptr<tbb::global_control> limit = thread_limit(given["threads"], name);
            return body(options, given);
        });

    // A Python function, so that Python itself checks its arguments, and
    // help(), inspect.signature, the stubs and a notebook's completion show
    // them.
    // The annotations stay the text written here, which the stubs repeat.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["__name__"] = module.attr("__name__");
    scope["_defaults"] = py::tuple(defaults);
    scope["_run"] = run;
    const py::module_ builtins = py::module_::import("builtins");
    const std::string source = std::string("from __future__ import annotations\nfrom typing import Callable, Optional, Sequence, Union\nimport numpy\nimport numpy.typing\n")
                               + "def " + function.name + "(" + parameters + ") -> " + function.returns_type
                               + ":\n    return _run(locals())\n";
    builtins.attr("exec")(builtins.attr("compile")(source, "<advect_lab>", "exec"), scope);
    py::object defined = scope[function.name];
    defined.attr("__doc__") = doc;
    module.attr(function.name) = defined;
}

} // namespace lab_python
