/*
 * Integrates a function over [0, 1] piece by piece with GSL's adaptive quadrature, so that later
 * windows reuse the stored integrals. integrate_pieces builds the sorted edges, sets one absolute
 * tolerance from the function's size at them, and integrates each piece until one fails.
 * estimate_over then sums whole pieces from that store and integrates afresh only the parts cut by
 * a window's ends. integrate_interval does a single interval without a store, and round_to_error
 * trims a result to the digits its error supports.
 */
#include "lab/quadrature.h"

#include "lab/number_text.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lab {
namespace {

constexpr int starting_pieces = 1024;
// Room for the routine to bisect a piece: a jump inside one needs about 40
// bisections to bring its error within tolerance.
constexpr std::size_t most_intervals = 200;

double call_function(double x, void* function)
{
    return (*static_cast<const sampled_function*>(function))(x);
}

struct workspace_free {
    void operator()(gsl_integration_workspace* workspace) const { gsl_integration_workspace_free(workspace); }
};

struct piece_estimate {
    double value;
    double error;
    bool converged;
};

piece_estimate integrate_piece(const sampled_function& f, double low, double high, double absolute_tolerance)
{
    // Written as a negation so that a NaN end also lands here. An empty part counts as a converged
    // zero, which estimate_over relies on when a window ends exactly on an edge.
    if (!(high > low))
        return {.value = 0.0, .error = 0.0, .converged = true};
    const std::unique_ptr<gsl_integration_workspace, workspace_free> workspace(
        gsl_integration_workspace_alloc(most_intervals));
    if (!workspace)
        return {.value = 0.0, .error = 0.0, .converged = false};
    // GSL carries its parameter as a plain void pointer, hence the const_cast; call_function puts
    // the const back before calling, so f is never changed through it.
    gsl_function function{.function = call_function, .params = const_cast<sampled_function*>(&f)};
    double value = 0.0;
    double error = 0.0;
    const int status = gsl_integration_qags(&function, low, high, absolute_tolerance, quadrature_relative_tolerance,
                                            most_intervals, workspace.get(), &value, &error);
    const bool converged = status == GSL_SUCCESS && std::isfinite(value) && std::isfinite(error);
    return {.value = value, .error = error, .converged = converged};
}

// Index of the piece that holds x: edges[k] <= x < edges[k + 1].
std::size_t piece_of(const piece_integrals& pieces, double x)
{
    // With no extra breaks, x = 0.5 is edges[512], upper_bound gives 513 and k is 512. x = 1 lies
    // past the last piece's start and is held to the last piece by the min below.
    const auto after = std::upper_bound(pieces.edges.begin(), pieces.edges.end(), x);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - pieces.edges.begin() - 1));
    return std::min(k, pieces.values.size() - 1);
}

} // namespace

void turn_off_gsl_aborts()
{
    // GSL's default handler aborts the program on an error such as a failed convergence. Switched
    // off, the error comes back as a status that integrate_piece can test. The setting is
    // process-wide, so one call serves every thread.
    static std::once_flag once;
    std::call_once(once, [] { gsl_set_error_handler_off(); });
}

piece_integrals integrate_pieces(const sampled_function& f, std::span<const double> breaks,
                                 const sampled_values& values)
{
    turn_off_gsl_aborts();
    piece_integrals pieces;
    for (int k = 0; k <= starting_pieces; ++k)
        pieces.edges.push_back(static_cast<double>(k) / starting_pieces); // exact: a power of two below
    for (const double x : breaks)
        if (x > 0.0 && x < 1.0)
            pieces.edges.push_back(x);
    // Sorting comes first: unique drops only neighbouring duplicates, such as a break at 0.5 that
    // is already an edge, and piece_of searches by bisection.
    std::sort(pieces.edges.begin(), pieces.edges.end());
    pieces.edges.erase(std::unique(pieces.edges.begin(), pieces.edges.end()), pieces.edges.end());
    std::vector<double> at_edges(pieces.edges.size());
    if (values)
        values(pieces.edges, at_edges);
    else
        std::transform(pieces.edges.begin(), pieces.edges.end(), at_edges.begin(), std::ref(f));
    double largest = 0.0;
    for (const double value : at_edges)
        largest = std::max(largest, std::fabs(value));
    // The tolerance follows the largest magnitude seen at the edges; a function that is zero at
    // all of them gets the unscaled tolerance instead of zero.
    pieces.absolute_tolerance = quadrature_absolute_tolerance * (largest > 0.0 ? largest : 1.0);
    pieces.converged = std::isfinite(largest);
    // An infinite edge value skips the loop, and a failed piece ends it. Then values can be
    // shorter than the number of pieces, so converged must be checked before indexing it.
    for (std::size_t k = 0; k + 1 < pieces.edges.size() && pieces.converged; ++k) {
        const piece_estimate piece = integrate_piece(f, pieces.edges[k], pieces.edges[k + 1], pieces.absolute_tolerance);
        pieces.values.push_back(piece.value);
        pieces.errors.push_back(piece.error);
        pieces.converged = piece.converged;
    }
    return pieces;
}

std::optional<integral_estimate> integrate_interval(const sampled_function& f, double low, double high,
                                                    double absolute_tolerance)
{
    turn_off_gsl_aborts();
    const piece_estimate piece = integrate_piece(f, low, high, absolute_tolerance);
    if (!piece.converged)
        return std::nullopt;
    return integral_estimate{.value = piece.value, .error = piece.error};
}

std::optional<integral_estimate> estimate_over(const piece_integrals& pieces, const sampled_function& f, double low,
                                               double high)
{
    if (!pieces.converged)
        return std::nullopt;
    if (!(high > low))
        return integral_estimate{.value = 0.0, .error = 0.0};
    const std::size_t first = piece_of(pieces, low);
    const std::size_t last = piece_of(pieces, high);
    double value = 0.0;
    double error = 0.0;
    const auto add = [&](const piece_estimate& piece) {
        value += piece.value;
        error += piece.error;
        return piece.converged;
    };
    // A piece cut by an end is integrated again over its part; a whole one
    // is taken as it is.
    const auto part = [&](std::size_t k, double from, double to) {
        // Exact comparison is enough, because a whole piece is asked for with the stored edges
        // themselves.
        if (from == pieces.edges[k] && to == pieces.edges[k + 1])
            return piece_estimate{.value = pieces.values[k], .error = pieces.errors[k], .converged = true};
        return integrate_piece(f, from, to, pieces.absolute_tolerance);
    };
    if (first == last) {
        if (!add(part(first, low, high)))
            return std::nullopt;
    } else {
        if (!add(part(first, low, pieces.edges[first + 1])))
            return std::nullopt;
        // These pieces are whole, so they come from the store as converged and add's answer needs
        // no test.
        for (std::size_t k = first + 1; k < last; ++k)
            add(part(k, pieces.edges[k], pieces.edges[k + 1]));
        if (!add(part(last, pieces.edges[last], high)))
            return std::nullopt;
    }
    return integral_estimate{.value = value, .error = error};
}

double round_to_error(double value, double error)
{
    if (!(error > 0.0) || !std::isfinite(error) || !std::isfinite(value))
        return value;
    // The error's decimal exponent, read from its decimal form, so that no
    // logarithm's rounding decides the place.
    const std::string written = round_trip_scientific_text(error);
    // An error of 3.2e-03 gives exponent -3 and three places, so 1.23456 becomes 1.235. An error
    // of 25 gives exponent 1 and no places. from_chars rejects a leading plus sign, so it is
    // stepped over.
    const std::size_t e = written.find('e');
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), written.data() + written.size(), exponent);
    // Fixed notation with the places down to 10^exponent (a whole number
    // where the error is 10 or more), correctly rounded, then read back as
    // the nearest double; adding +0 turns a -0 into 0.
    const int places = std::max(0, -exponent);
    double result = value;
    read_double(fixed_text(value, places), result);
    return result + 0.0;
}

} // namespace lab
