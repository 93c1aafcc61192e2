#include "lab/time_integration.h"

#include "schemes/complex_arithmetic.h"
#include "schemes/fourier_mode.h"

#include <algorithm>

namespace lab {

namespace {

using complex = std::complex<double>;
using schemes::complex_product;

complex scaled(double a, complex z)
{
    return {a * z.real(), a * z.imag()};
}

complex divided(complex z, double a)
{
    return {z.real() / a, z.imag() / a};
}

// The Shu-Osher stages on the mode, as weno5::shu_osher_stage writes them:
// euler = v + z v; then u1 = euler, u2 = 0.25 (3 u + euler), (u + 2 euler) / 3.
complex shu_osher_growth(complex z)
{
    const complex one{1.0, 0.0};
    const complex g1 = one + complex_product(z, one);
    const complex g2 = scaled(0.25, scaled(3.0, one) + (g1 + complex_product(z, g1)));
    return divided(one + scaled(2.0, g2 + complex_product(z, g2)), 3.0);
}

// The classical stages on the mode, as weno5::classical_stage writes them,
// with d = -z v: u1 = u - 0.5 d, u2 = u - 0.5 d(u1), s = u1 + 2 u2,
// u3 = u - d(u2), s = s + u3, and (s - u) / 3 - d(u3) / 6.
complex classical_growth(complex z)
{
    const complex one{1.0, 0.0};
    const complex g1 = one + scaled(0.5, z);
    const complex g2 = one + scaled(0.5, complex_product(z, g1));
    const complex g3 = one + complex_product(z, g2);
    const complex sum = (g1 + scaled(2.0, g2)) + g3;
    return divided(sum - one, 3.0) + divided(complex_product(z, g3), 6.0);
}

constexpr std::array integrators{
    time_integrator_record{.integrator = schemes::time_integrator::ssp_rk3,
                           .name = "ssp-rk3",
                           .title = "SSP-RK3",
                           .stage_times = {1.0, 0.5, 1.0, 1.0},
                           .growth = shu_osher_growth,
                           .weno5_verdict = shu_osher_weno5_verdict,
                           .weno5_courant_max = 1.0},
    time_integrator_record{.integrator = schemes::time_integrator::rk4,
                           .name = "rk4",
                           .title = "RK4",
                           .stage_times = {0.5, 0.5, 1.0, 1.0},
                           .growth = classical_growth,
                           .weno5_verdict = "nonlinear, stable for c up to about 1.4",
                           .weno5_courant_max = 1.4},
};

// The interface value at j + 1/2 with the linear weights, on the mode:
// (2 u_{j-2} - 13 u_{j-1} + 47 u_j + 27 u_{j+1} - 3 u_{j+2}) / 60, which is
// sum_k d_k q_k of weno5::reconstruction with its weights at d_k.
complex linear_interface(const schemes::fourier_mode& mode, int j)
{
    const complex sum = (((scaled(2.0, mode.at_point(j - 2)) - scaled(13.0, mode.at_point(j - 1)))
                          + scaled(47.0, mode.at_point(j)))
                         + scaled(27.0, mode.at_point(j + 1)))
                        - scaled(3.0, mode.at_point(j + 2));
    return divided(sum, 60.0);
}

} // namespace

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
    const complex difference = linear_interface(mode, 0) - linear_interface(mode, -1);
    const complex z = scaled(-c, difference);
    return {.count = 1, .root = {time_integrator_of(integrator).growth(z), 0.0}};
}

template amplification_roots weno5_linear_amplification<schemes::time_integrator::ssp_rk3>(double, std::complex<double>);
template amplification_roots weno5_linear_amplification<schemes::time_integrator::rk4>(double, std::complex<double>);

amplification_function weno5_linear_amplification_for(schemes::time_integrator integrator)
{
    return integrator == schemes::time_integrator::rk4 ? weno5_linear_amplification<schemes::time_integrator::rk4>
                                                       : weno5_linear_amplification<schemes::time_integrator::ssp_rk3>;
}

} // namespace lab
