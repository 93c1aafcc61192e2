// advect_lab stability: how much each Fourier mode grows per step under each
// linear scheme and how fast it travels, at the user's c, and the range of c
// over which no mode grows.

#include "advect_lab/commands.h"
#include "advect_lab/result_texts.h"
#include "advect_lab/run_support.h"
#include "advect_lab/stability_texts.h"
#include "lab/dispersion.h"
#include "lab_output/console.h"
#include "lab_output/interruption.h"

namespace advect_lab {

namespace {

constexpr const char* stability_description =
    "For each linear scheme, the growth factor G(theta) per step of the Fourier mode e^{ij theta}, at 2048 points\n"
    "theta = i pi / 2048 of (0, pi] (both roots of a three-level scheme's quadratic), the largest refined by Brent's\n"
    "method between the samples beside it, and reports: the largest |G| and the theta where it is reached; the\n"
    "verdict, stable where |G| <= 1 + 1e-12 at every theta, neutral where also |G| >= 1 - 1e-12, weakly unstable\n"
    "where no |G| exceeds that but two roots meet on |G| = 1 (a mode grows like n G^n), else unstable; and the range\n"
    "of c up to 3, on steps of 0.001, over which the scheme is stable. The phase speed of the physical mode (the\n"
    "root that tends to 1 as theta -> 0) relative to a is arg G / (-c theta).\n"
    "\n"
    "The modified equation u_t + a u_x = mu2 u_xx + mu3 u_xxx + mu4 u_xxxx, which the scheme solves to higher\n"
    "order, at c, dx = 1/J and a, from the expansion ln G = -i c theta + sum alpha_k (i theta)^k of the physical\n"
    "root, mu_k = alpha_k dx^k / dt: mu2 > 0 damps (numerical diffusion) and mu2 < 0 amplifies; mu3 makes a mode of\n"
    "wavenumber k travel at a + mu3 k^2 (dispersion); mu4 < 0 damps the short waves.\n"
    "\n"
    "For the sine of m points per wavelength on the periodic grid of J points after T, its amplitude factor and\n"
    "its phase lead over the exact solution: from G (|G|^N and N arg G), from the modified equation, and measured\n"
    "by a least-squares fit of A sin(2 pi (x - s) / (m dx)) to the run's last level; and the group velocity\n"
    "d omega / dk from G against the speed of the centroid of u^2 of a wave packet of that wavenumber. m must\n"
    "divide J, so that the grid holds a whole number of wavelengths. The limited schemes are nonlinear and have no\n"
    "G. Prints the tables and writes, in DIR:\n"
    "  stability.csv                   the first table with the modified equation's mu2, mu3, mu4, full precision\n"
    "  dispersion.csv                  the sine's and the wave packet's predictions and measurements\n"
    "  amplification.csv               theta, then |G| and the relative phase speed of each linear scheme\n"
    "  data/stability_diagram.csv      c, then the largest |G| of each linear scheme, 0 < c <= 3\n"
    "  data/dispersion_predicted.csv   m, then each scheme's amplitude and phase lead from G and the modified equation\n"
    "  data/dispersion_measured.csv    m dividing J, then each scheme's measured amplitude and phase lead\n"
    "  figures.gp                      the gnuplot script that draws the figures\n"
    "  figures/amplification.png       |G| against theta\n"
    "  figures/phase_speed.png         the relative phase speed against theta\n"
    "  figures/stability_diagram.png   the largest |G| against c, with the line |G| = 1\n"
    "  figures/dispersion.png          amplitude error and phase lead against m, predicted and measured\n"
    "The figures need gnuplot with its pngcairo terminal (Debian: gnuplot-nox).";

} // namespace

void warn_if_unstable(const lab::lab_scheme& scheme, double c, schemes::time_integrator integrator)
{
    if (const std::optional<std::string> warning = instability_warning(scheme, c, integrator))
        lab_output::warn(*warning);
}

CLI::App* add_stability_command(CLI::App& lab, stability_options& options)
{
    CLI::App* command = lab.add_subcommand("stability", "the growth and phase speed of each scheme's Fourier modes");
    command->footer(stability_description);
    add_experiment_options(*command, options.experiment, lab::in_stability);
    add_results_option(*command, options.results_directory);
    return command;
}

lab::or_fault<void> check_stability_command(const stability_options& options)
{
    if (const lab::or_fault<lab::dispersion_setting> setting = lab::choose_dispersion_setting(options.experiment);
        !setting)
        return setting.why_not();
    return {};
}

stability_record run_stability(const stability_options& settings)
{
    const lab::experiment_options& options = settings.experiment;
    const std::vector<const lab::lab_scheme*> schemes = *lab::choose_schemes(options.schemes);
    const double c = options.courant_number;
    stability_record record{.courant_number = c, .every_scheme = options.schemes.empty(),
                            .setting = *lab::choose_dispersion_setting(options),
                            .analyses = {}, .files = {}};
    // The measuring runs of a large grid take long: an interrupt ends them
    // within a step, as it ends a comparison's march.
    lab_output::catch_interrupting_signals();
    record.setting.stop_requested = [] { return lab_output::interrupting_signal() != 0; };
    try {
        for (const lab::lab_scheme* scheme : schemes)
            record.analyses.push_back(lab::analyse_scheme(*scheme, record.setting));
    } catch (const lab::measurement_stopped&) {
        lab_output::end_by_interrupting_signal();
    }
    lab_output::print(stability_console_text(record, options));
    add_stability_files(record, options);
    return record;
}

int run_stability_command(const stability_options& options)
{
    lab_output::result_set results(options.results_directory);
    if (!claim_results_directory(results))
        return 1;
    return command_status(write_run_files(results, run_stability(options).files));
}

} // namespace advect_lab
