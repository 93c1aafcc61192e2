#pragma once

// The time integrators a method-of-lines scheme (WENO5) marches with, one
// record each: its name and title, the times its stages stand for, and what
// it makes of a linear space operator, its growth factor R(z) for u' = L u
// with z = dt L on a Fourier mode. The scheme's stage (schemes/weno5.h)
// writes each integrator's stages; the growth factor here follows the same
// stage formulas, read on the mode.

#include "lab/amplification.h"
#include "schemes/level_window.h"

#include <array>
#include <complex>
#include <span>
#include <string>
#include <string_view>

namespace lab {

struct time_integrator_record {
    schemes::time_integrator integrator;
    std::string_view name;  // as --time-integrator takes it
    std::string_view title; // as tables and figures name it
    // The time each stage's values stand for, as a fraction of dt past level
    // n: the boundary gives each stage's level its values at that time.
    std::array<double, 4> stage_times;
    // The stage's growth on a mode whose space operator is dt L = z: the
    // stages' formulas on complex values, each operation rounded on its own.
    std::complex<double> (*growth)(std::complex<double> z);
    // What the stability analysis states of WENO5 marched with it, which has
    // no G: up to about this c a jump keeps its shape over 50 periods, and
    // past it the weights damp it flat instead of letting it grow (the
    // linear weights' G allows a little more: 1.434 with SSP-RK3, 1.731 with
    // RK4, where the sine stays accurate).
    std::string_view weno5_verdict;
    double weno5_courant_max;
};

inline constexpr std::string_view shu_osher_weno5_verdict = "nonlinear, stable for c up to about 1";

// In the order the help lists them; the first is the default.
std::span<const time_integrator_record> time_integrators();
const time_integrator_record* find_time_integrator(std::string_view name);
const time_integrator_record& time_integrator_of(schemes::time_integrator integrator);

// "ssp-rk3 or rk4", for the option's help and its message.
std::string time_integrator_name_list();

// WENO5 with its linear weights, the fifth-order upwind-biased scheme that
// the weights give wherever the data are smooth and epsilon outweighs the
// smoothness indicators, marched with the integrator: G = R(z) with
// z = -c (1 - e^{-i theta}) q(theta), q the interface value's symbol
// (2 e^{-2i theta} - 13 e^{-i theta} + 47 + 27 e^{i theta} - 3 e^{2i theta}) / 60.
// Its stable range is the one the nonlinear scheme keeps on smooth data.
template <schemes::time_integrator integrator>
amplification_roots weno5_linear_amplification(double c, std::complex<double> shift);

// The same, for the integrator chosen at run time.
amplification_function weno5_linear_amplification_for(schemes::time_integrator integrator);

} // namespace lab
