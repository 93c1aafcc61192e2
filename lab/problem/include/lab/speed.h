#pragma once

// The speed a of u_t + a u_x = 0 (advective form) or u_t + (a u)_x = 0
// (conservative form): one number, or a(x), an expression in x that the
// profile's reader reads. A varying speed gives every point and every
// interface of the grid its own Courant number c_j = (a(x_j) dt) / dx and
// c_{j+1/2} = (a(x_j + dx/2) dt) / dx, with dt = (c dx) / max|a|, so that
// the largest local Courant number is the c asked for.

#include "lab/expression.h"
#include "lab/fault.h"
#include "lab/quadrature.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// The option a speed's faults name.
inline constexpr std::string_view speed_option = "--speed";

enum class transport_form {
    advective,    // u_t + a(x) u_x = 0: the values are carried, their range kept
    conservative, // u_t + (a(x) u)_x = 0: the mass is kept
};

struct transport_form_row {
    std::string_view name;
    transport_form form;
};

inline constexpr transport_form_row transport_forms[] = {
    {.name = "advective", .form = transport_form::advective},
    {.name = "conservative", .form = transport_form::conservative},
};

// The form of that name, or nothing.
const transport_form_row* find_transport_form(std::string_view name);

// "advective, conservative", for the help and the faults.
std::string transport_form_name_list();

// a(x) from an expression in x; or the fault, for --speed, that says what
// fails and where in the text. A text that reads as a number is no varying
// speed: the caller keeps it as the one speed.
or_fault<user_expression> varying_speed_from_text(std::string_view text);

// Whether the text is written as one number (which may still be out of a
// double's range), the constant speed of every run so far.
bool is_constant_speed(std::string_view text);

// The largest |a| over the grid's points x_j = j dx, j = 0..points - 1, and
// its interfaces x_j + dx/2 between them (the one past the last point too),
// each a(x) one evaluation; the run's time step divides by it. Nothing where
// a value is not finite.
std::optional<double> largest_speed(const user_expression& speed, int points, double grid_spacing);

// The local Courant numbers of a grid of `points` points stored with `ghosts`
// ghosts on each side (element ghosts is point 0), each (a dt) / dx rounded
// in that order: at the points x_j = j dx for the advective form, at the
// interfaces x_j + dx/2 (element j holds j + 1/2) for the conservative one.
// Where the domain wraps, a ghost takes its image's value inside, so that the
// flux through an interface is the same number seen from either side, and
// the mass telescopes round the period.
std::vector<double> local_courant_numbers(const user_expression& speed, transport_form form, int points, int ghosts,
                                          double grid_spacing, double time_step, bool wraps);

// The travel times of a speed a(x) > 0 on [0, 1]: tau(x) = integral of
// 1/a over [0, x], the time a characteristic takes from 0 to x, from GSL's
// adaptive quadrature of 1/a on the 1024 pieces of [0, 1] (integrate_pieces)
// summed from the left; the exact solution's foot of the characteristic
// follows from it for a speed in x alone, X with tau(X) = tau(x) - t.
class travel_times {
public:
    // Nothing where a is not positive and finite at a piece's edge, or a
    // piece's integral is not within tolerance.
    static std::optional<travel_times> of(const user_expression& speed);

    // tau(x) for 0 <= x <= 1, the piece's sum and the rest of the way by
    // one more quadrature.
    double at(double x) const;
    // tau(1), the time once round the periodic domain.
    double period() const { return prefix_.back(); }
    // A bound on the error of every tau: the sum of the pieces' error
    // estimates and their rounding, each tau's own quadrature's within it.
    double error_bound() const { return error_bound_; }

    // The foot X in [0, 1) of the characteristic through (x, t) on the
    // periodic domain: tau(X) = tau(x) - t, less whole periods, by Newton's
    // method on tau within its piece (tau' = 1/a), safeguarded by the piece's
    // ends. Its error is within foot_error_bound().
    double periodic_foot(double x, double t) const;
    // max a times twice the travel times' bound: how far X may lie from the
    // true foot for the tau the quadrature gives, Newton's last step included.
    double foot_error_bound() const { return largest_ * (2.0 * error_bound_) + foot_step_; }

private:
    travel_times(const user_expression& speed, piece_integrals pieces, std::vector<double> prefix, double error_bound,
                 double largest);
    double from_edge(int k, double x) const;

    user_expression speed_;
    piece_integrals pieces_;
    std::vector<double> prefix_; // tau at each edge
    double error_bound_;
    double largest_;                 // max a at the edges
    static constexpr double foot_step_ = 0x1p-52; // Newton stops below a step of this
};

} // namespace lab
