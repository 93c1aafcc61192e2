// advect_lab.schemes(): the lab's scheme catalogue, one record per scheme.

#include "lab/scheme_catalogue.h"
#include "lab/stability.h"
#include "lab_python/bindings.h"

#include <pybind11/stl.h>

#include <tbb/parallel_for.h>

#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

namespace lab_python {

namespace {

struct scheme_entry {
    std::string name;
    std::string title;
    std::vector<int> stencil; // the offsets a point update reads, j - reach_left .. j + reach_right
    int levels;
    bool linear;
    int stages;
    double stable_courant_max;
    bool stable_includes_end;
    std::string stable_range;
    std::string verdict; // a nonlinear scheme's own; empty for a linear one, whose verdict depends on c
};

// A linear scheme's range is that of its stability diagram, c on steps of
// 0.001 up to 3, which costs some 6 million growth factors: it is worked out
// once, on every core, the first time it is asked for.
const std::vector<scheme_entry>& catalogue_entries()
{
    static std::once_flag once;
    static std::vector<scheme_entry> entries;
    std::call_once(once, [] {
        const std::span<const lab::lab_scheme> schemes = lab::lab_schemes();
        entries.resize(schemes.size());
        tbb::parallel_for(std::size_t{0}, schemes.size(), [&](std::size_t i) {
            const lab::lab_scheme& scheme = schemes[i];
            std::vector<int> stencil;
            for (int offset = -scheme.reach_left; offset <= scheme.reach_right; ++offset)
                stencil.push_back(offset);
            lab::stable_range range{.courant_max = scheme.nonlinear_courant_max, .includes_end = true};
            if (scheme.linear)
                range = lab::stable_courant_range(lab::stability_diagram(scheme.amplification));
            entries[i] = scheme_entry{.name = std::string(scheme.name), .title = std::string(scheme.title),
                                      .stencil = std::move(stencil), .levels = scheme.time_levels,
                                      .linear = scheme.linear, .stages = scheme.stages,
                                      .stable_courant_max = range.courant_max,
                                      .stable_includes_end = range.includes_end,
                                      .stable_range = lab::stable_range_text(range),
                                      .verdict = std::string(scheme.nonlinear_verdict)};
        });
    });
    return entries;
}

} // namespace

void add_catalogue(py::module_& module)
{
    result_class<scheme_entry>(module, "Scheme", "One scheme of the lab's catalogue.")
        .def_readonly("name", &scheme_entry::name, "the name every function takes, as --schemes does")
        .def_readonly("title", &scheme_entry::title, "the name tables and figures show")
        .def_readonly("stencil", &scheme_entry::stencil,
                      "the offsets of the points a point update reads: [-1, 0] reads u[j-1] and u[j]; a scheme of "
                      "several stages reads that much at each stage")
        .def_readonly("levels", &scheme_entry::levels,
                      "the time levels an update joins: 2 (from level n) or 3 (from levels n and n-1)")
        .def_readonly("linear", &scheme_entry::linear,
                      "whether a Fourier mode is its own image, so that the scheme has a growth factor G")
        .def_readonly("stages", &scheme_entry::stages, "the stages of a step (MPDATA's passes, Runge-Kutta's stages)")
        .def_readonly("stable_courant_max", &scheme_entry::stable_courant_max,
                      "the largest c of the stable range (0: none)")
        .def_readonly("stable_includes_end", &scheme_entry::stable_includes_end,
                      "whether the range includes stable_courant_max itself")
        .def_readonly("stable_range", &scheme_entry::stable_range,
                      "the stable range as the stability table gives it: '0 < c <= 1', '0 < c < 1' or 'none'; for a "
                      "linear scheme from G on steps of c of 0.001 up to 3, for a nonlinear one what is known of it")
        .def_readonly("verdict", &scheme_entry::verdict,
                      "a nonlinear scheme's stability as the lab states it; empty for a linear one, whose verdict "
                      "at a c advect_lab.stability gives")
        .pickled()
        .def("__repr__", [](const scheme_entry& entry) {
            return "Scheme(name='" + entry.name + "', title='" + entry.title + "', levels="
                   + std::to_string(entry.levels) + ", linear=" + (entry.linear ? "True" : "False")
                   + ", stable_range='" + entry.stable_range + "')";
        });

    module.def(
        "schemes",
        [] {
            const py::gil_scoped_release release;
            return catalogue_entries();
        },
        R"(The lab's schemes, in the catalogue's order.

Each Scheme has its name (as every function takes it), title, stencil, levels
(2 or 3), whether it is linear, its stages, and its stable range of c:

    [s.name for s in advect_lab.schemes() if s.linear and s.stable_courant_max >= 1]
)");
}

} // namespace lab_python
