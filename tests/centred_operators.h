#pragma once

// Space operators the catalogue does not run, for the tests of the method of
// lines: each is a header's worth, a `prepare` that keeps nothing per
// interface and a `difference` d_j = -dt L(v)_j, so that any integrator
// marches it as it marches WENO5.

#include "schemes/time_integrators.h"

namespace test_operators {

// Fourth-order centred differences: d_j = c (8 (v_{j+1} - v_{j-1}) - (v_{j+2} - v_{j-2})) / 12,
// rounded in this order: near = v[j+1] - v[j-1]; far = v[j+2] - v[j-2];
// return ((8 * near - far) * c) / 12. On the mode e^{ij theta} it is
// d = i c (8 sin theta - sin 2 theta) / 6, so z = -d: the imaginary axis,
// where forward Euler grows every mode and RK4 keeps them up to
// |z| = 2 sqrt 2.
struct centred4 {
    static void prepare(const double*, double*, int, int, const schemes::sweep_parameters&) {}

    static double difference(const double* v, const double*, int j, const schemes::sweep_parameters& p)
    {
        const double near = v[j + 1] - v[j - 1];
        const double far = v[j + 2] - v[j - 2];
        return ((8.0 * near - far) * p.courant_at_point(j)) / 12.0;
    }
};

// Second-order centred differences in FTCS's rounding: d_j = ((v_{j+1} - v_{j-1}) * c) / 2,
// which forward Euler turns into FTCS to the bit.
struct centred2 {
    static void prepare(const double*, double*, int, int, const schemes::sweep_parameters&) {}

    static double difference(const double* v, const double*, int j, const schemes::sweep_parameters& p)
    {
        return ((v[j + 1] - v[j - 1]) * p.courant_at_point(j)) / 2.0;
    }
};

template <class space_operator>
void stage(const schemes::stage_window& u, double* next, int first, int last, const schemes::sweep_parameters& p)
{
    schemes::integrated_stage<space_operator>(u, next, first, last, p);
}

} // namespace test_operators
