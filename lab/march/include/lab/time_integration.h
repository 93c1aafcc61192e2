#pragma once

// The time integrators an experiment offers a method-of-lines scheme, one
// record each: its name and title, and what it makes of a linear space
// operator, its growth factor R(z) for u' = L u with z = dt L on a Fourier
// mode. The stage rules themselves, with the times their stages stand for,
// are schemes/time_integrators.h's, which the march follows; the growth
// factor here evaluates the same rules on the mode.

#include "lab/amplification.h"
#include "schemes/level_window.h"

#include <complex>
#include <span>
#include <string>
#include <string_view>

namespace lab {

struct time_integrator_record {
    schemes::time_integrator integrator;
    std::string_view name;  // as --time-integrator takes it
    std::string_view title; // as tables and figures name it
};

// The step's growth on a mode whose space operator is dt L = z: the stage
// rules' formulas on complex values, each operation rounded on its own.
std::complex<double> integrator_growth(schemes::time_integrator integrator, std::complex<double> z);

// In the order the help lists them; the first is the default. Forward Euler
// is a rule of the layer for any operator, but not offered here: every
// operator the catalogue marches by the method of lines grows under it at
// every c.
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
