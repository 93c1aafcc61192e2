// advect_lab.stability(): each scheme's Fourier analysis at a c, with the
// numbers of the command line's stability.csv, amplification.csv,
// data/stability_diagram.csv and dispersion.csv.

#include "lab/stability_analysis.h"
#include "lab_python/bindings.h"
#include "lab_python/experiment_arrays.h"
#include "lab_python/interruptible_call.h"
#include "lab_python/option_error.h"
#include "lab_python/run_keywords.h"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <tbb/parallel_for.h>

#include <complex>
#include <limits>

namespace py = pybind11;

namespace lab_python {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

struct stability_result {
    double courant = 0.0;
    int intervals = 0;
    int wavelength_points = 0;
    int steps = 0;
    double end_time = 0.0;
    py::list schemes = py::list();
    py::dict titles = py::dict();
    py::array_t<double> theta = py::array_t<double>();
    py::array_t<double> diagram_courant = py::array_t<double>();
    py::dict G = py::dict();
    py::dict amplification = py::dict();
    py::dict phase_speed = py::dict();
    py::dict diagram = py::dict();
    py::dict verdict = py::dict();
    py::dict largest_amplification = py::dict();
    py::dict at_theta = py::dict();
    py::dict stable_courant_max = py::dict();
    py::dict stable_range = py::dict();
    py::dict modified_equation = py::dict();
    py::dict dispersion = py::dict();
};

// G at each sampled theta: a two-level scheme's one root as a 1-D array, the
// two of a three-level scheme's quadratic as its columns, as the scheme's
// amplification gives them.
py::array_t<std::complex<double>> growth_factors(const lab::lab_scheme& scheme, double c)
{
    const std::span<const std::complex<double>> shifts = lab::sampled_shifts();
    const int roots = scheme.amplification(c, shifts.front()).count;
    py::array_t<std::complex<double>> G({static_cast<py::ssize_t>(shifts.size()), static_cast<py::ssize_t>(roots)});
    auto at = G.mutable_unchecked<2>();
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        const lab::amplification_roots factor = scheme.amplification(c, shifts[i]);
        for (int r = 0; r < roots; ++r)
            at(static_cast<py::ssize_t>(i), r) = factor.root[static_cast<std::size_t>(r)];
    }
    if (roots == 1)
        return G.reshape({static_cast<py::ssize_t>(shifts.size())});
    return G;
}

// dispersion.csv's row of a linear scheme, by its columns' names.
py::dict dispersion_of(const lab::dispersion_row& row)
{
    py::dict columns;
    columns["wavelength_points"] = row.wavelength_points;
    columns["theta"] = row.predicted.theta;
    columns["amplitude_exact"] = row.predicted.amplitude_exact;
    columns["amplitude_modified"] = row.predicted.amplitude_modified;
    columns["amplitude_measured"] = row.measured.amplitude;
    columns["phase_exact"] = row.predicted.phase_exact;
    columns["phase_modified"] = row.predicted.phase_modified;
    columns["phase_measured"] = row.measured.phase.value_or(not_a_number);
    columns["group_velocity_exact"] = row.predicted.group_velocity_exact;
    columns["group_velocity_modified"] = row.predicted.group_velocity_modified;
    columns["group_velocity_measured"] = row.packet_speed;
    return columns;
}

py::object stability(const lab::experiment_options& options, const py::dict&)
{
    const lab::or_fault<lab::dispersion_setting> chosen = lab::choose_dispersion_setting(options);
    if (!chosen)
        raise_fault(chosen.why_not());
    lab::dispersion_setting setting = *chosen;
    const std::vector<const lab::lab_scheme*> schemes = *lab::choose_schemes(options.schemes);

    // Each scheme's analysis is its own, so they go in parallel, without the
    // GIL; a Ctrl-C stops their measuring runs within a step, as it stops a
    // comparison between blocks. However short the analysis looks, its
    // sines on a large grid take long, so it is always watched.
    std::vector<lab::scheme_stability> analyses(schemes.size());
    call_interruptibly(short_work_updates, [&](const std::atomic<bool>& stop) {
        setting.stop_requested = [&stop] { return stop.load(std::memory_order_relaxed); };
        try {
            tbb::parallel_for(std::size_t{0}, schemes.size(),
                              [&](std::size_t s) { analyses[s] = lab::analyse_scheme(*schemes[s], setting); });
        } catch (const lab::measurement_stopped&) {
            // The interrupt that stopped it is raised once the work is over.
        }
    });

    stability_result result;
    result.courant = setting.c;
    result.intervals = setting.intervals;
    result.wavelength_points = setting.wavelength_points;
    result.steps = setting.grid.steps;
    result.end_time = setting.grid.end_time;
    std::vector<double> theta;
    for (int i = 1; i <= lab::theta_samples; ++i)
        theta.push_back(lab::sampled_theta(i));
    result.theta = array_of(theta);
    std::vector<double> courant;
    for (int k = 1; k <= lab::courant_samples; ++k)
        courant.push_back(lab::sampled_courant(k));
    result.diagram_courant = array_of(courant);
    for (const lab::scheme_stability& analysis : analyses) {
        const lab::lab_scheme& scheme = *analysis.scheme;
        const py::str name(std::string(scheme.name));
        result.schemes.append(name);
        result.titles[name] = analysis.title;
        result.verdict[name] = std::string(lab::verdict_of(analysis));
        result.stable_courant_max[name] = analysis.range.courant_max;
        result.stable_range[name] = lab::stable_range_text(analysis.range);
        if (!scheme.linear)
            continue;
        result.G[name] = growth_factors(scheme, setting.c);
        result.amplification[name] = array_of(analysis.curves.amplification);
        result.phase_speed[name] = array_of(analysis.curves.phase_speed);
        std::vector<double> diagram;
        for (const lab::largest_growth& growth : analysis.diagram)
            diagram.push_back(growth.amplification);
        result.diagram[name] = array_of(diagram);
        result.largest_amplification[name] = analysis.growth.amplification;
        result.at_theta[name] = analysis.growth.at_theta;
        py::dict equation;
        equation["mu2"] = analysis.equation.mu2;
        equation["mu3"] = analysis.equation.mu3;
        equation["mu4"] = analysis.equation.mu4;
        result.modified_equation[name] = equation;
        result.dispersion[name] = dispersion_of(*analysis.dispersion);
    }
    return py::cast(std::move(result));
}

constexpr const char* stability_summary = R"(The Fourier analysis of each scheme at a Courant number.

    s = advect_lab.stability(courant=0.8)
    plt.plot(s.theta / np.pi, s.amplification["lax-wendroff"])

For each linear scheme the growth factor G of the mode e^{ij theta} per step
at 2048 values of theta in (0, pi], its largest |G| refined by Brent's
method, the verdict, the stable range of c on steps of 0.001 up to 3, the
modified equation at dx = 1/J, and a sine's and a wave packet's damping,
phase and group velocity after T, predicted and measured; for a nonlinear
scheme what the lab states of it. The numbers are those of advect_lab
stability's files.)";

constexpr const char* stability_returns = R"(Returns a Stability:
    schemes, titles        the schemes analysed, in the order asked for
    courant, intervals, wavelength_points, steps, end_time
    theta                  theta_i = i pi / 2048, i = 1..2048
    G[name]                G at each theta, shape (2048,); a three-level
                           scheme's two roots as columns, (2048, 2);
                           linear schemes only
    amplification[name]    the largest |G| of the roots at each theta
    phase_speed[name]      arg G / (-c theta) of the physical root
    diagram_courant        c_k = k / 1000, k = 1..3000
    diagram[name]          the largest |G| over theta at each c_k
    verdict[name]          "stable", "neutral", "weakly unstable",
                           "unstable", or a nonlinear scheme's own
    largest_amplification[name], at_theta[name]
    stable_courant_max[name], stable_range[name]
    modified_equation[name]  mu2, mu3 and mu4
    dispersion[name]       dispersion.csv's columns)";

} // namespace

void add_stability(py::module_& module)
{
    result_class<stability_result>(module, "Stability", "Each scheme's Fourier analysis, as advect_lab.stability returns it.")
        .def_readonly("courant", &stability_result::courant, "c")
        .def_readonly("intervals", &stability_result::intervals, "J of the modified equation's dx and of the runs")
        .def_readonly("wavelength_points", &stability_result::wavelength_points, "m of the sine and the wave packet")
        .def_readonly("steps", &stability_result::steps, "N, the runs' steps to T")
        .def_readonly("end_time", &stability_result::end_time, "N dt")
        .def_readonly("schemes", &stability_result::schemes, "the schemes' names, in the order asked for")
        .def_readonly("titles", &stability_result::titles, "each scheme's title")
        .def_readonly("theta", &stability_result::theta, "the sampled theta of (0, pi]")
        .def_readonly("G", &stability_result::G, "each linear scheme's roots G at each theta")
        .def_readonly("amplification", &stability_result::amplification, "the largest |G| at each theta")
        .def_readonly("phase_speed", &stability_result::phase_speed, "the physical mode's speed relative to a")
        .def_readonly("diagram_courant", &stability_result::diagram_courant, "the sampled c of (0, 3]")
        .def_readonly("diagram", &stability_result::diagram, "the largest |G| over theta at each sampled c")
        .def_readonly("verdict", &stability_result::verdict, "each scheme's verdict at c")
        .def_readonly("largest_amplification", &stability_result::largest_amplification, "the largest |G| at c")
        .def_readonly("at_theta", &stability_result::at_theta, "where the largest |G| is reached")
        .def_readonly("stable_courant_max", &stability_result::stable_courant_max, "the stable range's end")
        .def_readonly("stable_range", &stability_result::stable_range, "'0 < c <= 1', '0 < c < 1' or 'none'")
        .def_readonly("modified_equation", &stability_result::modified_equation, "mu2, mu3, mu4 at c, dx and a")
        .def_readonly("dispersion", &stability_result::dispersion, "the sine's and the wave packet's dispersion")
        .pickled()
        .def("__repr__", [](const stability_result& result) {
            return "<Stability of " + std::to_string(py::len(result.schemes)) + " schemes at c = "
                   + std::string(py::str(py::float_(result.courant))) + ">";
        });

    add_run_function(module, {.name = "stability",
                              .positional = {},
                              .run = lab::in_stability,
                              .defaults = lab::experiment_options{},
                              .keywords = {},
                              .returns_type = "Stability",
                              .summary = stability_summary,
                              .returns = stability_returns,
                              .body = stability});
}

} // namespace lab_python
