/*
 * Evaluates the growth of one time step on a Fourier mode and keeps the table of integrators that
 * can be chosen by name. For WENO5 with linear weights, the difference of two interface values is
 * scaled by -c to give z, and z is run through the integrator's stages from a starting value of 1.
 * Nothing here keeps state between calls.
 */
#include "lab/time_integration.h"

#include "schemes/complex_arithmetic.h"
#include "schemes/fourier_mode.h"
#include "schemes/time_integrators.h"

#include <algorithm>
#include <array>

namespace lab {

namespace {

using complex = std::complex<double>;
using schemes::complex_product;

complex scaled(double a, complex z)
{
    return {a * z.real(), a * z.imag()};
}

// Divides each part directly, because 1/60 is not exact in binary and multiplying by it would
// round once more. The arguments come in the opposite order to scaled's.
complex divided(complex z, double a)
{
    return {z.real() / a, z.imag() / a};
}

// The first record is also what time_integrator_of falls back to, so reordering changes that too.
constexpr std::array integrators{
    time_integrator_record{.integrator = schemes::time_integrator::ssp_rk3, .name = "ssp-rk3", .title = "SSP-RK3"},
    time_integrator_record{.integrator = schemes::time_integrator::rk4, .name = "rk4", .title = "RK4"},
};

// The interface value at j + 1/2 with the linear weights, on the mode:
// (2 u_{j-2} - 13 u_{j-1} + 47 u_j + 27 u_{j+1} - 3 u_{j+2}) / 60, which is
// sum_k d_k q_k of weno5::reconstruction with its weights at d_k.
complex linear_interface(const schemes::fourier_mode& mode, int j)
{
    // The coefficients add up to 2 - 13 + 47 + 27 - 3 = 60, so a mode equal to 1 at every point
    // has the interface value 1, the difference 0 and the growth 1.
    const complex sum = (((scaled(2.0, mode.at_point(j - 2)) - scaled(13.0, mode.at_point(j - 1)))
                          + scaled(47.0, mode.at_point(j)))
                         + scaled(27.0, mode.at_point(j + 1)))
                        - scaled(3.0, mode.at_point(j + 2));
    return divided(sum, 60.0);
}

} // namespace

// On the mode, d = -dt L v = -(z v) for each stage's values v.
complex integrator_growth(schemes::time_integrator integrator, complex z)
{
    const schemes::integrator_rule& rule = schemes::integrator_rule_of(integrator);
    const complex one{1.0, 0.0};
    // Starting from 1 makes the last stage's value R(z) itself, with no division by the initial
    // amplitude.
    complex latest = one;
    // Lives outside the loop because stages may add to it for a later one to read.
    complex sum{};
    for (int s = 0; s < rule.stages; ++s) {
        const complex difference = -complex_product(z, latest);
        latest = schemes::stage_value(rule.stage[static_cast<std::size_t>(s)], one, latest, &sum, difference, scaled,
                                      divided);
    }
    return latest;
}

std::span<const time_integrator_record> time_integrators()
{
    return integrators;
}

const time_integrator_record* find_time_integrator(std::string_view name)
{
    const auto found = std::find_if(integrators.begin(), integrators.end(),
                                    [name](const time_integrator_record& record) { return record.name == name; });
    return found == integrators.end() ? nullptr : &*found;
}

// Always returns a record: forward Euler, which the table lacks, gets the SSP-RK3 one.
const time_integrator_record& time_integrator_of(schemes::time_integrator integrator)
{
    const auto found = std::find_if(integrators.begin(), integrators.end(), [integrator](const time_integrator_record& record) {
        return record.integrator == integrator;
    });
    return found == integrators.end() ? integrators.front() : *found;
}

std::string time_integrator_name_list()
{
    std::string names;
    for (std::size_t i = 0; i < integrators.size(); ++i) {
        if (i > 0)
            names += i + 1 == integrators.size() ? " or " : ", ";
        names += integrators[i].name;
    }
    return names;
}

template <schemes::time_integrator integrator>
amplification_roots weno5_linear_amplification(double c, std::complex<double> shift)
{
    const schemes::fourier_mode mode{.shift = shift, .on_current = true, .on_previous = false};
    // The interfaces at 1/2 and -1/2 together read points -3 to 2, the reach of 3 left and 2 right
    // in the catalogue's WENO5 row.
    const complex difference = linear_interface(mode, 0) - linear_interface(mode, -1);
    const complex z = scaled(-c, difference);
    return {.count = 1, .root = {integrator_growth(integrator, z), 0.0}};
}

// The template's body is visible only here, so other sources can link only to the instances
// listed. A new integrator needs a line here and a case in the switch below.
template amplification_roots weno5_linear_amplification<schemes::time_integrator::ssp_rk3>(double, std::complex<double>);
template amplification_roots weno5_linear_amplification<schemes::time_integrator::rk4>(double, std::complex<double>);
template amplification_roots weno5_linear_amplification<schemes::time_integrator::forward_euler>(double,
                                                                                                std::complex<double>);

amplification_function weno5_linear_amplification_for(schemes::time_integrator integrator)
{
    switch (integrator) {
    case schemes::time_integrator::rk4:
        return weno5_linear_amplification<schemes::time_integrator::rk4>;
    case schemes::time_integrator::forward_euler:
        return weno5_linear_amplification<schemes::time_integrator::forward_euler>;
    // Serves SSP-RK3 and also any enumerator without a case of its own.
    default:
        return weno5_linear_amplification<schemes::time_integrator::ssp_rk3>;
    }
}

} // namespace lab
