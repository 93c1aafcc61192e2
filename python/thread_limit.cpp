#include "lab_python/thread_limit.h"

#include "lab/decimal_number.h"
#include "lab/environment.h"
#include "lab_python/option_error.h"
#include "lab_python/run_keywords.h"

#include <string>

namespace py = pybind11;

namespace lab_python {

std::unique_ptr<tbb::global_control> thread_limit(py::handle threads, const char* function)
{
    double limit = 0;
    if (threads.is_none()) {
        const lab::or_fault<double> variable = lab::read_environment_number(lab::thread_count_variable);
        if (!variable)
            raise_fault(variable.why_not());
        limit = *variable;
    } else {
        // The keyword's range in its own name, as the variable's is in N.
        limit = number_of(function, "threads", threads);
        if (const lab::or_fault<void> in_range =
                lab::check_in_range(lab::thread_count_variable.range, "threads", limit, std::string(py::str(threads)));
            !in_range)
            raise_option_error("threads", in_range.why_not().message);
    }
    if (limit < 1)
        return nullptr;
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<std::size_t>(limit));
}

} // namespace lab_python
