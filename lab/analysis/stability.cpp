/*
 * Samples the growth factors of a linear scheme over theta and turns them into a verdict, curves,
 * a stable range of c and a warning text. find_largest_growth is the core: it scans a shared table
 * of shifts, refines the largest sample with GSL and classifies the result. stability_diagram runs
 * it for each sampled c in parallel, and stable_courant_range reads that diagram from its low end.
 * trace_modes and trace_growth use the same table, which is built on first use and not changed
 * afterwards. A nonlinear scheme takes a separate path, which compares c with a stated limit.
 */
#include "lab/stability.h"

#include "lab/correctly_rounded.h"
#include "lab/number_text.h"

#include "lab/quadrature.h"
#include "lab/time_integration.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

namespace lab {

namespace {

std::vector<std::complex<double>> shifts_on_theta_grid()
{
    std::vector<std::complex<double>> shifts;
    shifts.reserve(theta_samples);
    // theta = 0 is left out: a consistent scheme's physical root is 1 there whatever c is, and
    // trace_modes divides by c theta.
    for (int i = 1; i <= theta_samples; ++i) {
        const double theta = sampled_theta(i);
        shifts.emplace_back(correctly_rounded_cos(theta), -correctly_rounded_sin(theta));
    }
    return shifts;
}

double largest_root_modulus(const amplification_roots& roots)
{
    double largest = modulus(roots.root[0]);
    if (roots.count == 2)
        largest = std::max(largest, modulus(roots.root[1]));
    return largest;
}

double squared_distance(std::complex<double> z, std::complex<double> w)
{
    const double real = z.real() - w.real();
    const double imaginary = z.imag() - w.imag();
    return real * real + imaginary * imaginary;
}

// The root nearer `reference`, the first on a tie.
std::complex<double> nearer_root(const amplification_roots& roots, std::complex<double> reference)
{
    if (roots.count == 1)
        return roots.root[0];
    return squared_distance(roots.root[1], reference) < squared_distance(roots.root[0], reference) ? roots.root[1]
                                                                                                     : roots.root[0];
}

bool grows(double amplification)
{
    return amplification > 1.0 + growth_tolerance;
}

bool on_unit_circle(std::complex<double> root)
{
    const double size = modulus(root);
    return size >= 1.0 - growth_tolerance && size <= 1.0 + growth_tolerance;
}

// Both conditions matter: distinct roots on the circle, such as leapfrog's below c = 1, keep their
// modes bounded, and a double root inside it decays in spite of the factor n.
bool double_root_on_unit_circle(const amplification_roots& roots)
{
    return roots.count == 2 && on_unit_circle(roots.root[0]) && on_unit_circle(roots.root[1])
           && std::sqrt(squared_distance(roots.root[0], roots.root[1])) <= coincidence_tolerance;
}

std::complex<double> shift_at(double theta)
{
    return {correctly_rounded_cos(theta), -correctly_rounded_sin(theta)};
}

struct growth_at {
    amplification_function amplification;
    double c;
};

// GSL takes a plain function with a void pointer and only minimises, so the scheme and c travel in
// growth_at and |G| is negated.
double minus_growth(double theta, void* at)
{
    const growth_at& growth = *static_cast<const growth_at*>(at);
    return -largest_root_modulus(growth.amplification(growth.c, shift_at(theta)));
}

struct minimizer_free {
    void operator()(gsl_min_fminimizer* minimizer) const { gsl_min_fminimizer_free(minimizer); }
};

// Brent's method (GSL's) on -|G| between the samples either side of sample i
// (0 and pi at the ends), to 1e-10 in theta, which puts the maximum of a
// smooth |G| within rounding of its value. The method needs a start inside
// above both ends: sample i, or, where a neighbour ties with it, the
// midpoint on that side; where |G| is flat there is nothing to refine. The
// method does not try the ends themselves, where a maximum at theta = 0
// (|G| = 1 exactly) or at pi lies, so they are tried as well.
std::pair<double, double> refined_maximum(amplification_function amplification, double c, int i)
{
    const double low = i > 1 ? sampled_theta(i - 1) : 0.0;
    const double high = i < theta_samples ? sampled_theta(i + 1) : std::numbers::pi;
    growth_at at{.amplification = amplification, .c = c};
    std::pair<double, double> best{sampled_theta(i), minus_growth(sampled_theta(i), &at)};
    for (const double start : {(low + sampled_theta(i)) / 2.0, (sampled_theta(i) + high) / 2.0})
        if (const double value = minus_growth(start, &at); value < best.second)
            best = {start, value};
    for (const double end : {low, high})
        if (const double value = minus_growth(end, &at); value < best.second)
            best = {end, value};
    // GSL needs a start inside the bracket and lower than both ends, so a maximum at an end is
    // returned as it is. For the last sample, high is the sample itself.
    if (best.first == low || best.first == high)
        return {best.first, -best.second};

    // GSL's default error handler aborts the program, so it has to be off before the allocation
    // and the set. On a flat |G| there is no bracket, the set returns an error, and the best value
    // found so far is the answer.
    turn_off_gsl_aborts();
    const std::unique_ptr<gsl_min_fminimizer, minimizer_free> minimizer(gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent));
    gsl_function function{.function = minus_growth, .params = &at};
    if (!minimizer || gsl_min_fminimizer_set(minimizer.get(), &function, best.first, low, high) != GSL_SUCCESS)
        return {best.first, -best.second};
    // The bracket starts about 2 pi / 2048 = 0.0031 wide, and golden-section cuts alone would
    // bring that to 1e-10 in about 36 rounds, so 200 leaves ample room.
    for (int iteration = 0; iteration < 200; ++iteration) {
        if (gsl_min_fminimizer_iterate(minimizer.get()) != GSL_SUCCESS)
            break;
        if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(minimizer.get()), gsl_min_fminimizer_x_upper(minimizer.get()),
                                  1e-10, 0.0)
            == GSL_SUCCESS)
            break;
    }
    const double theta = gsl_min_fminimizer_x_minimum(minimizer.get());
    const double value = gsl_min_fminimizer_f_minimum(minimizer.get());
    if (value < best.second)
        best = {theta, value};
    return {best.first, -best.second};
}

} // namespace

double sampled_theta(int i)
{
    return (static_cast<double>(i) * std::numbers::pi) / static_cast<double>(theta_samples);
}

std::span<const std::complex<double>> sampled_shifts()
{
    // The first call builds the table, and C++ makes other threads that arrive meanwhile, as in
    // stability_diagram, wait for it. The vector is const and static, so the returned span stays
    // valid.
    static const std::vector<std::complex<double>> shifts = shifts_on_theta_grid();
    return shifts;
}

double sampled_courant(int k)
{
    return static_cast<double>(k) / static_cast<double>(courant_divisions);
}

std::string_view verdict_text(stability_verdict verdict)
{
    switch (verdict) {
    case stability_verdict::stable:
        return "stable";
    case stability_verdict::neutral:
        return "neutral";
    case stability_verdict::weakly_unstable:
        return "weakly unstable";
    case stability_verdict::unstable:
        return "unstable";
    }
    return "unstable";
}

largest_growth find_largest_growth(amplification_function amplification, double c)
{
    const std::span<const std::complex<double>> shifts = sampled_shifts();
    largest_growth growth{.amplification = -1.0, .at_theta = 0.0, .verdict = stability_verdict::neutral};
    int largest_sample = 1;
    bool kept_everywhere = true;
    bool double_root = false;
    for (int i = 1; i <= theta_samples; ++i) {
        const amplification_roots roots = amplification(c, shifts[static_cast<std::size_t>(i - 1)]);
        const double largest = largest_root_modulus(roots);
        if (largest > growth.amplification) {
            growth.amplification = largest;
            growth.at_theta = sampled_theta(i);
            largest_sample = i;
        }
        // Each root is tested, not the largest alone: a three-level scheme with one root on the
        // circle and one inside it is stable but not neutral.
        for (int r = 0; r < roots.count; ++r)
            kept_everywhere = kept_everywhere && modulus(roots.root[static_cast<std::size_t>(r)]) >= 1.0 - growth_tolerance;
        double_root = double_root || double_root_on_unit_circle(roots);
    }
    const auto [theta, refined] = refined_maximum(amplification, c, largest_sample);
    if (refined > growth.amplification) {
        growth.amplification = refined;
        growth.at_theta = theta;
        // Roots may meet between two samples, so the refined theta is tested as well.
        double_root = double_root || double_root_on_unit_circle(amplification(c, shift_at(theta)));
    }
    // The order matters: growth outranks a double root, and a double root outranks neutral.
    // Leapfrog at c = 1 has both roots at -i for theta = pi / 2, sample 1024, while |G| is 1 at
    // each theta, so it comes out weakly unstable and not neutral.
    growth.verdict = grows(growth.amplification) ? stability_verdict::unstable
                     : double_root              ? stability_verdict::weakly_unstable
                     : kept_everywhere          ? stability_verdict::neutral
                                                : stability_verdict::stable;
    return growth;
}

bool is_stable(stability_verdict verdict)
{
    return verdict == stability_verdict::stable || verdict == stability_verdict::neutral;
}

mode_curves trace_modes(amplification_function amplification, double c)
{
    const std::span<const std::complex<double>> shifts = sampled_shifts();
    mode_curves curves{.amplification = trace_growth(amplification, c), .phase_speed = {}};
    curves.phase_speed.reserve(theta_samples);
    std::complex<double> physical = 1.0;
    for (int i = 1; i <= theta_samples; ++i) {
        const amplification_roots roots = amplification(c, shifts[static_cast<std::size_t>(i - 1)]);
        // The root found here is the reference for the next theta, so the samples must be taken in
        // ascending order and cannot be shared out between threads.
        physical = nearer_root(roots, physical);
        const double travelled = c * sampled_theta(i);
        // A mode at the exact speed has arg G = -c theta and gives 1: for c = 0.5 and theta = pi /
        // 2, -0.785 / -0.785. c must not be 0.
        curves.phase_speed.push_back(correctly_rounded_atan2(physical.imag(), physical.real()) / -travelled);
    }
    return curves;
}

std::vector<double> trace_growth(amplification_function amplification, double c)
{
    const std::span<const std::complex<double>> shifts = sampled_shifts();
    std::vector<double> growth;
    growth.reserve(theta_samples);
    for (const std::complex<double> shift : shifts)
        growth.push_back(largest_root_modulus(amplification(c, shift)));
    return growth;
}

std::vector<largest_growth> stability_diagram(amplification_function amplification)
{
    std::vector<largest_growth> diagram(courant_samples);
    // Each c is worked out on its own, so the values are the same on any
    // number of threads.
    tbb::parallel_for(1, courant_samples + 1, [&](int k) {
        // Each task writes its own element of a vector sized beforehand, so no lock is needed;
        // amplification itself is called from several threads at once.
        diagram[static_cast<std::size_t>(k - 1)] = find_largest_growth(amplification, sampled_courant(k));
    });
    return diagram;
}

stable_range stable_courant_range(std::span<const largest_growth> diagram)
{
    std::size_t k = 0;
    // k ends as the number of leading stable samples, so diagram[k] belongs to c_{k+1}; a stable
    // stretch beyond the first failure does not count. Growth from c = 1.001 on gives k = 1000 and
    // 0 < c <= 1; weak instability at c = 1 gives k = 999 and 0 < c < 1.
    while (k < diagram.size() && is_stable(diagram[k].verdict))
        ++k;
    if (k < diagram.size() && diagram[k].verdict == stability_verdict::weakly_unstable)
        return {.courant_max = sampled_courant(static_cast<int>(k) + 1), .includes_end = false};
    return {.courant_max = k == 0 ? 0.0 : sampled_courant(static_cast<int>(k)), .includes_end = k > 0};
}

std::string stable_range_text(const stable_range& range)
{
    if (range.courant_max == 0.0)
        return "none";
    char end[32];
    std::snprintf(end, sizeof end, "%.15g", range.courant_max);
    return std::string(range.includes_end ? "0 < c <= " : "0 < c < ") + end;
}

std::optional<double> unstable_growth(const lab_scheme& scheme, double c)
{
    if (!scheme.linear || !scheme.amplification)
        return std::nullopt;
    const largest_growth growth = find_largest_growth(scheme.amplification, c);
    // A weakly unstable scheme gives nothing either: its |G| is within the tolerance of 1, so
    // there is no factor per step to report.
    if (growth.verdict != stability_verdict::unstable)
        return std::nullopt;
    return growth.amplification;
}

stated_stability stated_nonlinear_stability(const lab_scheme& scheme, schemes::time_integrator integrator)
{
    for (const stated_under_integrator& stated : scheme.stated_by_integrator)
        if (stated.integrator == integrator)
            return {.courant_max = stated.courant_max, .verdict = stated.verdict};
    return {.courant_max = scheme.nonlinear_courant_max, .verdict = scheme.nonlinear_verdict};
}

std::optional<std::string> instability_warning(const lab_scheme& scheme, double c, schemes::time_integrator integrator)
{
    if (!scheme.linear) {
        const stated_stability stated = stated_nonlinear_stability(scheme, integrator);
        if (c <= stated.courant_max)
            return std::nullopt;
        return std::string(scheme.name) + " is beyond its stated range at c = " + round_trip_text(c) + ": "
               + std::string(stated.verdict);
    }
    const std::optional<double> growth = unstable_growth(scheme, c);
    if (!growth)
        return std::nullopt;
    char factor[64];
    // FTCS has G = 1 - i c sin theta, so at c = 0.8 the largest |G| is sqrt(1 + 0.64), printed to
    // six decimals as 1.280625.
    std::snprintf(factor, sizeof factor, "%f", *growth);
    return std::string(scheme.name) + " is unstable at c = " + round_trip_text(c) + ": a mode grows by up to " + factor
           + " per step";
}

} // namespace lab
