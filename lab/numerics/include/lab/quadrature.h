#pragma once

// Integrals of a function the lab only samples, such as a user's profile, by
// adaptive Gauss-Kronrod quadrature with an error estimate: GSL's QAGS, on
// each piece of a fixed partition of [0, 1] into 1/1024ths (and at the
// function's known jumps), so that a feature a thousandth wide has nodes on
// it and so that an integral over [0, b] for any b costs one more piece. The
// function is called at points the routine computes in a fixed order, so a
// correctly rounded function gives the same integral on every run.

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lab {

using sampled_function = std::function<double(double)>;

// The same function at many points at once, values[i] = f(x[i]) to the bit,
// where the caller has such a form (a profile's array path).
using sampled_values = std::function<void(std::span<const double> x, std::span<double> values)>;

// GSL's routines report failure by their status once this has run; GSL's
// default handler would abort the program instead. Safe to call from any
// thread, any number of times.
void turn_off_gsl_aborts();

// Each piece's integral within tolerance: the estimated error within this
// fraction of the piece's integral, or within the absolute bound, this
// fraction of the function's largest magnitude at the pieces' edges.
inline constexpr double quadrature_relative_tolerance = 1e-10;
inline constexpr double quadrature_absolute_tolerance = 1e-13;

struct piece_integrals {
    std::vector<double> edges;  // piece k is [edges[k], edges[k + 1]]
    std::vector<double> values; // its integral
    std::vector<double> errors; // and the estimate of that integral's error
    double absolute_tolerance = 0.0;
    bool converged = false; // false where any piece's integral is not within tolerance
};

// The pieces of [0, 1]; `breaks` are points at which f may jump. The pieces'
// edges are sampled all at once where `values` is given.
piece_integrals integrate_pieces(const sampled_function& f, std::span<const double> breaks,
                                 const sampled_values& values = nullptr);

// An integral and the estimate of its error.
struct integral_estimate {
    double value;
    double error;
};

// The integral of f over [low, high] by one adaptive quadrature, within the
// relative tolerance or the absolute one given; nothing where the routine
// cannot bring its error within them or a value is not finite.
std::optional<integral_estimate> integrate_interval(const sampled_function& f, double low, double high,
                                                    double absolute_tolerance);

// The integral of f over [low, high] within [0, 1], from the whole pieces
// inside and the two partial ones at the ends, summed from left to right, with
// the sum of their error estimates; nothing where a piece's integral is not
// within tolerance.
std::optional<integral_estimate> estimate_over(const piece_integrals& pieces, const sampled_function& f, double low,
                                               double high);

// `value` rounded to the last decimal place that `error` leaves certain: to a
// multiple of the power of ten at or below the error (at most to a whole
// number). An error of 0 leaves the value as it is.
double round_to_error(double value, double error);

} // namespace lab
