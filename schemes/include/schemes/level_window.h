#pragma once

// The lab keeps a few levels of a run, not its whole history: each level is
// one array of the domain's points with room for ghost points on either side.
// A point update sees them through a level_window, which answers at(j, n) and
// at(j, n - 1) for the step from level n, as the programs' grid does.

#include "schemes/instruction_set.h"

namespace schemes {

// Ghost points on each side of a level: the widest stencil, WENO5's, reaches
// j - 3 and j + 2, and the programs' ghost row sits inside the domain.
inline constexpr int ghost_points = 3;

struct level_window {
    const double* current;  // level n, element 0 is point 0
    const double* previous; // level n - 1; unused by a two-level scheme
    int n;

    // Within one step every read names level n or n - 1 of the same n, so
    // after inlining the choice folds away.
    double at(int j, int level) const { return (level == n ? current : previous)[j]; }
};

// What a sweep takes beside its levels: the Courant number c = a dt / dx and,
// where the speed varies, a coefficient field: a local Courant number per
// point (c_j at element j, for a scheme in advective form) or per interface
// (c_{j+1/2} at element j, for one in conservative form), each none where c
// is one number. A space operator's own constant, which the experiment sets
// (WENO5's epsilon), rides with them, so that every scheme, of one stage or
// several, is handed the same record.
struct sweep_parameters {
    double c;
    const double* point_courant = nullptr;
    const double* interface_courant = nullptr;
    double operator_constant = 0.0;

    double courant_at_point(int j) const { return point_courant ? point_courant[j] : c; }
    double courant_at_interface(int i) const { return interface_courant ? interface_courant[i] : c; }
};

// One step of a scheme: next[j] for j = first..last from the window. The
// scheme's point update is inlined into the loop, so the step costs the
// update's loads, operations and store, and one indirect call per step.
using sweep_body = void(const level_window& u, double* next, int first, int last, const sweep_parameters& p);
using sweep_function = sweep_body*;

// A loop over the points first..last that writes next from a window of
// levels, `body`, declared always-inline, compiled once for each width: here,
// for the wider targets, and not called from here.
template <class window>
using loop_body = void(const window& u, double* next, int first, int last, const sweep_parameters& p);

#if ADVECT_SCHEMES_WIDE_SWEEPS
template <class window, loop_body<window>* body>
[[gnu::target("avx2")]] void avx2_loop(const window& u, double* next, int first, int last, const sweep_parameters& p)
{
    body(u, next, first, last, p);
}

template <class window, loop_body<window>* body>
[[gnu::target("avx512f")]] void avx512_loop(const window& u, double* next, int first, int last,
                                            const sweep_parameters& p)
{
    body(u, next, first, last, p);
}
#endif

// The body's loop for the active instruction set.
template <class window, loop_body<window>* body>
void widest_loop(const window& u, double* next, int first, int last, const sweep_parameters& p)
{
#if ADVECT_SCHEMES_WIDE_SWEEPS
    switch (active_instruction_set().load(std::memory_order_relaxed)) {
    case instruction_set::avx512:
        return avx512_loop<window, body>(u, next, first, last, p);
    case instruction_set::avx2:
        return avx2_loop<window, body>(u, next, first, last, p);
    default:
        break;
    }
#endif
    body(u, next, first, last, p);
}

// The catalogue's sweep: the body's loop for the active instruction set.
template <sweep_body* body>
void widest_sweep(const level_window& u, double* next, int first, int last, const sweep_parameters& p)
{
    widest_loop<level_window, body>(u, next, first, last, p);
}

// The level written is never one the window reads (the march keeps them
// apart), which Clang, unlike GCC, cannot see for itself: without the
// restrict it leaves the loop one point at a time, the page's build too.
// Where a local Courant number is given per point, each point's update takes
// its own, c_j in place of c, the frozen-coefficient form; with one c the
// loop is the update's alone.
template <double (*point_update)(const level_window&, int, int, double)>
[[gnu::always_inline]] inline void sweep_points(const level_window& u, double* __restrict next, int first, int last,
                                                const sweep_parameters& p)
{
    if (p.point_courant) {
        const double* const courant = p.point_courant;
        for (int j = first; j <= last; ++j)
            next[j] = point_update(u, j, u.n, courant[j]);
        return;
    }
    const double c = p.c;
    for (int j = first; j <= last; ++j)
        next[j] = point_update(u, j, u.n, c);
}

// A point update's sweep, for the widest instruction set in use.
template <double (*point_update)(const level_window&, int, int, double)>
void sweep(const level_window& u, double* next, int first, int last, const sweep_parameters& p)
{
    widest_sweep<sweep_points<point_update>>(u, next, first, last, p);
}

// A scheme of several stages in a step (a Runge-Kutta step, the passes of an
// iterated scheme) writes each stage's values at the swept points from the
// start level and the stage before; the march gives each stage's level its
// edges and ghosts, as it does each new level, before the next stage reads it.
// Between stages a scheme may keep one value per interface, j + 1/2 at
// element j, in an array that holds elements first - 1 .. last: stage s
// writes the interfaces first - 1/2 .. last + 1/2 and may read there what
// stage s - 1 wrote over the same points.
//
// A method-of-lines scheme is a space operator marched by a time integrator
// (time_integrators.h), which the experiment chooses; an integrator whose
// last stage needs more than the stage before and level n keeps one value
// per point across the stages of a step (RK4's running sum), at the point's
// own element, which only the stage's task for that point touches.
enum class time_integrator {
    ssp_rk3,       // Shu and Osher's three-stage strong-stability-preserving scheme
    rk4,           // the classical four-stage fourth-order scheme
    forward_euler, // one stage, first order
};

struct stage_window {
    const double* start;    // level n
    const double* latest;   // the stage before; level n for stage 0
    double* interfaces;     // the per-interface values the stages keep
    int stage;              // 0 for the first
    double* kept = nullptr; // the per-point values the stages keep, where the integrator needs them
    time_integrator integrator = time_integrator::ssp_rk3; // a method-of-lines scheme's
};

using stage_body = void(const stage_window& u, double* next, int first, int last, const sweep_parameters& p);
using stage_function = stage_body*;

// The catalogue's stage: the body's loops for the active instruction set,
// built for each width as a sweep's are.
template <stage_body* body>
void widest_stage(const stage_window& u, double* next, int first, int last, const sweep_parameters& p)
{
    widest_loop<stage_window, body>(u, next, first, last, p);
}

} // namespace schemes
