#include "lab/stability_analysis.h"

#include "lab/correctly_rounded.h"
#include "lab/time_integration.h"

#include <string>

namespace lab {

namespace {

// The measured points of the dispersion figure: at most this many of the m
// that divide J, evenly spread among them.
constexpr std::size_t most_measured_wavelengths = 16;

std::vector<int> swept_wavelengths(int intervals)
{
    const std::vector<int> all = fitting_wavelengths(intervals);
    if (all.size() <= most_measured_wavelengths)
        return all;
    std::vector<int> chosen;
    for (std::size_t i = 0; i < most_measured_wavelengths; ++i)
        chosen.push_back(all[(i * (all.size() - 1)) / (most_measured_wavelengths - 1)]);
    return chosen;
}

} // namespace

or_fault<dispersion_setting> choose_dispersion_setting(const experiment_options& options)
{
    experiment_options sine = options;
    sine.profile = "sine";
    // Its runs are measured at T alone.
    sine.outputs = 1;
    // J is in range before m is asked to divide it.
    const or_fault<experiment> chosen = choose_experiment(sine);
    if (!chosen)
        return chosen.why_not();
    if (options.intervals % options.wavelength_points != 0)
        return fault{.option = "--wavelength-points",
                     .message = "m = " + std::to_string(options.wavelength_points) + " does not divide J = "
                                + std::to_string(options.intervals)
                                + ", so the periodic grid holds no whole number of its wavelengths"};
    return dispersion_setting{.c = options.courant_number,
                              .intervals = options.intervals,
                              .wavelength_points = options.wavelength_points,
                              .grid = lay_out_grid(*chosen),
                              .speed = options.speed,
                              .integrator = chosen->integrator};
}

double predicted_wavelength(int i, int intervals)
{
    const double span = correctly_rounded_log(static_cast<double>(intervals) / 3.0);
    return 3.0 * correctly_rounded_exp((span * static_cast<double>(i)) / static_cast<double>(predicted_wavelengths - 1));
}

scheme_stability analyse_scheme(const lab_scheme& scheme, const dispersion_setting& setting)
{
    const double c = setting.c;
    scheme_stability analysis{.scheme = &scheme, .growth = {}, .curves = {}, .diagram = {},
                              .range = {.courant_max = scheme.nonlinear_courant_max, .includes_end = true},
                              .equation = {}, .dispersion = std::nullopt, .predicted = {}, .measured = {},
                              .nonlinear_verdict = scheme.nonlinear_verdict, .title = std::string(scheme.title)};
    if (!scheme.linear) {
        const stated_stability stated = stated_nonlinear_stability(scheme, setting.integrator);
        analysis.range.courant_max = stated.courant_max;
        analysis.nonlinear_verdict = stated.verdict;
    }
    if (scheme.method_of_lines && setting.integrator != time_integrators().front().integrator)
        analysis.title += ", " + std::string(time_integrator_of(setting.integrator).title);
    if (!scheme.linear)
        return analysis;
    analysis.growth = find_largest_growth(scheme.amplification, c);
    analysis.curves = trace_modes(scheme.amplification, c);
    analysis.diagram = stability_diagram(scheme.amplification);
    analysis.range = stable_courant_range(analysis.diagram);
    analysis.equation = modified_equation_of(scheme, c, setting.grid.grid_spacing, setting.speed);
    const int steps = setting.grid.steps;
    analysis.dispersion =
        measure_dispersion(scheme, c, setting.intervals, setting.wavelength_points, steps, setting.stop_requested);
    for (int i = 0; i < predicted_wavelengths; ++i)
        analysis.predicted.push_back(predict_mode(scheme, c, predicted_wavelength(i, setting.intervals), steps));
    const std::vector<int> wavelengths = swept_wavelengths(setting.intervals);
    const std::vector<mode_measurement> measured =
        measure_sine_modes(scheme, c, setting.intervals, wavelengths, steps, setting.stop_requested);
    for (std::size_t i = 0; i < wavelengths.size(); ++i)
        analysis.measured.push_back({.wavelength_points = wavelengths[i], .measured = measured[i]});
    return analysis;
}

std::string_view verdict_of(const scheme_stability& analysis)
{
    return analysis.scheme->linear ? verdict_text(analysis.growth.verdict) : analysis.nonlinear_verdict;
}

} // namespace lab
