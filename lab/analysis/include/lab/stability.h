#pragma once

// Von Neumann analysis of the lab's linear schemes: how much each Fourier
// mode e^{ij theta} grows per step and how fast it travels, sampled on a
// fixed grid of theta in (0, pi] and of c in (0, 3].

#include "lab/amplification.h"
#include "lab/scheme_catalogue.h"

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// theta_i = (i pi) / theta_samples for i = 1..theta_samples: pi / 2 at
// i = theta_samples / 2 and pi at the last, both exactly the doubles
// nearest them, since the division is by a power of two.
inline constexpr int theta_samples = 2048;
double sampled_theta(int i);

// e^{-i theta_i} from the correctly rounded cosine and sine, element i - 1
// for theta_i; worked out once and shared.
std::span<const std::complex<double>> sampled_shifts();

// c_k = k / courant_divisions for k = 1..courant_samples: 0.001 to 3, with 1
// and 2 among them exactly.
inline constexpr int courant_divisions = 1000;
inline constexpr int courant_samples = 3 * courant_divisions;
double sampled_courant(int k);

// A mode counts as growing where |G| > 1 + growth_tolerance, as kept where
// |G| >= 1 - growth_tolerance.
inline constexpr double growth_tolerance = 1e-12;

// Two roots closer than this count as one double root. A double root splits
// by the square root of a perturbation of the discriminant, so roots that
// rounding has moved apart lie about sqrt(1e-16) apart: the square root of
// the growth tolerance leaves room for that.
inline constexpr double coincidence_tolerance = 1e-6;

enum class stability_verdict {
    stable,          // |G| <= 1 + tolerance at every theta
    neutral,         // stable, and |G| >= 1 - tolerance at every theta
    weakly_unstable, // no |G| > 1, but a double root on |G| = 1: a mode grows like n G^n
    unstable,        // some mode grows
};
std::string_view verdict_text(stability_verdict verdict);

// A nonlinear scheme, having no G, is reported as its catalogue record says.

// The largest |G| over theta and over both roots of a three-level scheme: the
// largest of the samples, then refined by Brent's method between the samples
// either side of it, so that a growth between two samples is not missed.
struct largest_growth {
    double amplification;
    double at_theta; // where it is reached: the refined theta, or the first sample that reaches it
    stability_verdict verdict;
};
largest_growth find_largest_growth(amplification_function amplification, double c);

// Whether the verdict lets no mode grow, not even like n G^n.
bool is_stable(stability_verdict verdict);

// At each sampled theta: the largest |G| of the roots, and the relative phase
// speed arg G / (-c theta) of the physical mode. For a three-level scheme the
// physical root is the one nearest 1 at theta_1, then at each theta the one
// nearest the previous theta's physical root, which follows it through the
// cut where the two roots trade places.
struct mode_curves {
    std::vector<double> amplification;
    std::vector<double> phase_speed;
};
mode_curves trace_modes(amplification_function amplification, double c);

// The amplification curve of trace_modes alone, without the phase speed,
// whose correctly rounded arg costs far more than G: what a display that
// follows c as it is dragged redraws.
std::vector<double> trace_growth(amplification_function amplification, double c);

// The largest growth over theta at each c_k, k = 1..courant_samples (element k - 1).
std::vector<largest_growth> stability_diagram(amplification_function amplification);

// The range of c, from 0, over which every sampled c is stable: up to and
// including c_k where c_{k+1} lets a mode grow; below c_k, excluded, where
// c_k itself is weakly unstable (leapfrog at c = 1). An end of 0 is no range.
struct stable_range {
    double courant_max;
    bool includes_end;
};
stable_range stable_courant_range(std::span<const largest_growth> diagram);

// "0 < c <= 1", "0 < c < 1" or "none".
std::string stable_range_text(const stable_range& range);

// The largest |G| of a linear scheme that is unstable at c; nothing for a
// stable or nonlinear one.
std::optional<double> unstable_growth(const lab_scheme& scheme, double c);

// What the lab states of a nonlinear scheme, which has no G to find it from:
// the c up to which it holds and how it behaves, from its record, or for a
// method-of-lines scheme (WENO5) from the time integrator it marches with.
struct stated_stability {
    double courant_max;
    std::string_view verdict;
};
stated_stability stated_nonlinear_stability(const lab_scheme& scheme, schemes::time_integrator integrator);

// "ftcs is unstable at c = 0.8: a mode grows by up to 1.280625 per step" for
// a linear scheme unstable at c, and for a nonlinear one beyond the c stated
// for it, "minmod is beyond its stated range at c = 1.5: nonlinear,
// total-variation diminishing for 0 <= c <= 1", as every front on the lab
// warns; nothing otherwise.
std::optional<std::string> instability_warning(const lab_scheme& scheme, double c,
                                               schemes::time_integrator integrator = schemes::time_integrator::ssp_rk3);

} // namespace lab
