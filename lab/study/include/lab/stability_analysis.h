#pragma once

// One scheme's whole Fourier analysis at a c, as every front reports it: its
// largest growth and verdict, |G| and the phase speed against theta, its
// stability diagram and stable range, its modified equation, and the
// dispersion of a sine and of a wave packet on the periodic grid, predicted
// from G and from the modified equation and measured in runs.

#include "lab/dispersion.h"
#include "lab/experiment.h"
#include "lab/experiment_options.h"
#include "lab/fault.h"
#include "lab/modified_equation.h"
#include "lab/stability.h"

#include <optional>
#include <string_view>
#include <vector>

namespace lab {

// What the runs of the sine and the wave packet share.
struct dispersion_setting {
    double c;
    int intervals;          // J
    int wavelength_points;  // m
    experiment_grid grid;   // dx = 1/J, dt and the N steps to T
    double speed;           // a
    // A method-of-lines scheme's integrator, whose verdict and range it takes.
    schemes::time_integrator integrator = schemes::time_integrator::ssp_rk3;
    // Asked after every step of the measuring runs; true ends the analysis
    // by measurement_stopped (an interrupt).
    stop_check stop_requested = {};
};

// The setting the options describe: the options' c, J, T and a, the sine's
// grid laid out as any experiment's, m dividing J; or why not, checked as
// the experiment's options are.
or_fault<dispersion_setting> choose_dispersion_setting(const experiment_options& options);

struct measured_wavelength {
    int wavelength_points;
    mode_measurement measured;
};

struct scheme_stability {
    const lab_scheme* scheme;
    largest_growth growth;                // linear schemes only
    mode_curves curves;                   // linear schemes only
    std::vector<largest_growth> diagram;  // linear schemes only, at each sampled c
    stable_range range;                   // a nonlinear scheme's from its record
    modified_equation equation;           // linear schemes only
    std::optional<dispersion_row> dispersion; // linear schemes only, at the setting's m
    std::vector<mode_prediction> predicted;   // the dispersion figure's lines
    std::vector<measured_wavelength> measured; // its points, at the m that divide J
    // What holds of a nonlinear scheme, from its record, or for a
    // method-of-lines scheme from its integrator's.
    std::string_view nonlinear_verdict = {};
    // The scheme as the tables name it: a method-of-lines scheme with its
    // integrator where that is not the default one, "WENO5, RK4", as its
    // runs' tables name it, since the integrator sets its range and verdict.
    std::string title = {};
};

scheme_stability analyse_scheme(const lab_scheme& scheme, const dispersion_setting& setting);

// "stable", "neutral", "weakly unstable", "unstable", or the limited schemes' own verdict.
std::string_view verdict_of(const scheme_stability& analysis);

// The predicted curves of the dispersion figure: this many values of m,
// evenly spaced in log m from 3 to J, the i-th of them predicted_wavelength.
inline constexpr int predicted_wavelengths = 200;
double predicted_wavelength(int i, int intervals);

} // namespace lab
