#pragma once

// The options of an experiment, as every front takes them: one plain record
// with its defaults, and one table that says of each option its name on the
// command line, its meaning, its range and how a typed value sets it. The
// command line, the page and the Python module bind the record through the
// table, so that each front reads and checks a value as the others do and
// refuses it with the same fault.

#include "lab/decimal_number.h"
#include "lab/dispersion.h"
#include "lab/experiment.h"
#include "lab/experiment_check.h"
#include "lab/fault.h"
#include "lab/time_integration.h"

#include <array>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace lab {

struct experiment_options {
    std::string schemes; // comma-separated names; empty: every scheme
    double courant_number = 0.8;
    // J, as --points takes it: dx = 1/J on [0, 1]; a convergence study's J0.
    int intervals = 100;
    std::string profile = "gaussian-square";
    std::string boundary = "periodic";
    std::string inflow = {}; // g(t) entering at x = 0; empty: 0 enters
    double end_time = 1.0;
    int outputs = 4;
    double speed = 1.0;
    // A speed that varies, a(x), where --speed was given an expression: it
    // stands in place of the number; empty for one speed.
    std::string speed_expression = {};
    std::string form = "advective"; // --form: of a varying speed's equation
    int passes = fewest_passes; // MPDATA's
    // WENO5's time integrator and its epsilon.
    std::string time_integrator = "ssp-rk3";
    double weno_epsilon = schemes::default_weno_epsilon;
    // Of the largest error against time; by default as many as cost about
    // what the march costs.
    int measured_levels = automatic_measured_levels;
    int refinements = 7;        // a convergence study's grids: J0, 2 J0, .., 2^(K-1) J0
    // A convergence study's time steps: grid J at dt = (c dx0 / a) (dx / dx0)^P.
    double time_step_exponent = 1.0;
    int wavelength_points = 20; // m of the stability analysis's sine and wave packet
};

// The study's experiment on its coarsest grid: the sine on J0 = 40 points,
// periodic, c = 0.8, T = 1.
experiment_options convergence_defaults();

// The runs that take an option.
using option_uses = unsigned;
inline constexpr option_uses in_comparison = 1u << 0; // compare, the page
inline constexpr option_uses in_convergence = 1u << 1;
inline constexpr option_uses in_stability = 1u << 2;
inline constexpr option_uses in_march = 1u << 3; // the Python module's march of a user's array

// The fronts that offer an option: an option of the command line alone
// needs no control on the page and no keyword in Python.
using option_fronts = unsigned;
inline constexpr option_fronts on_command_line = 1u << 0;
inline constexpr option_fronts on_page = 1u << 1;
inline constexpr option_fronts in_python = 1u << 2;
inline constexpr option_fronts every_front = on_command_line | on_page | in_python;

struct option_descriptor {
    std::string_view name;       // "--courant", as the command line spells it
    std::string_view value_name; // "C", as the help and the range name the value
    std::string_view meaning;    // the help's text, before the names or the range
    // The field the option sets: one of the three.
    double experiment_options::*number = nullptr;
    int experiment_options::*whole_number = nullptr;
    std::string experiment_options::*text = nullptr;
    // Of a number that may also be an expression (--speed): the field the
    // expression's text goes to where the text is not a number, which a
    // number given again empties.
    std::string experiment_options::*expression = nullptr;
    // The experiment's field that a number is copied into as it stands
    // (choose_experiment); none for a study's own numbers and for a text,
    // which the experiment holds as what it names.
    double experiment::*experiment_number = nullptr;
    int experiment::*experiment_whole_number = nullptr;
    number_range range{}; // of a number
    // Of a text: the names it may be, for the help, and its check.
    std::string (*names)() = nullptr;
    or_fault<void> (*check_text)(std::string_view text) = nullptr;
    // Where the default is no value but the lab's own choice: what it is. A
    // number's field then holds automatic_measured_levels until it is set, a
    // text's is empty.
    std::string_view automatic{};
    option_uses used_by = 0;
    option_fronts fronts = every_front;

    bool takes_number() const { return text == nullptr; }
    // Whether this front offers the option to that run.
    bool offered(option_uses run, option_fronts front) const { return (used_by & run) != 0 && (fronts & front) != 0; }
};

// --schemes given: one scheme or more, each in the catalogue.
or_fault<void> check_scheme_list(std::string_view list);
or_fault<void> check_profile_text(std::string_view text);
or_fault<void> check_boundary_name(std::string_view name);
or_fault<void> check_time_integrator_name(std::string_view name);
or_fault<void> check_inflow_text(std::string_view text);
or_fault<void> check_form_name(std::string_view name);

inline constexpr number_range courant_range{.low = 0.0, .low_included = false, .high = largest_courant_number,
                                            .whole = false};
inline constexpr number_range points_range{.low = fewest_intervals, .low_included = true, .high = most_intervals,
                                           .whole = true};
inline constexpr number_range positive_range{.low = 0.0, .low_included = false,
                                             .high = std::numeric_limits<double>::infinity(), .whole = false};
inline constexpr number_range outputs_range{.low = 1, .low_included = true, .high = most_outputs, .whole = true};
inline constexpr number_range passes_range{.low = fewest_passes, .low_included = true, .high = most_passes,
                                           .whole = true};
inline constexpr number_range measured_levels_range{.low = 1, .low_included = true, .high = 1'000'000, .whole = true};
inline constexpr number_range weno_epsilon_range{.low = smallest_weno_epsilon, .low_included = true,
                                                 .high = largest_weno_epsilon, .whole = false};
inline constexpr number_range time_step_exponent_range{.low = 0.0, .low_included = false, .high = 4.0,
                                                       .whole = false};
inline constexpr number_range refinements_range{.low = 2, .low_included = true, .high = 12, .whole = true};
inline constexpr number_range wavelength_points_range{.low = fewest_wavelength_points, .low_included = true,
                                                      .high = most_intervals, .whole = true};

inline constexpr option_uses every_run = in_comparison | in_convergence | in_stability;
inline constexpr option_uses every_experiment = in_comparison | in_convergence;

// In the order the help lists them.
inline constexpr std::array experiment_option_table{
    option_descriptor{.name = "--schemes", .value_name = "LIST",
                      .meaning = "comma-separated, from: ", .text = &experiment_options::schemes,
                      .names = scheme_name_list, .check_text = check_scheme_list, .automatic = "all",
                      .used_by = every_run},
    option_descriptor{.name = "--courant", .value_name = "C", .meaning = "the Courant number c = a dt / dx, ",
                      .number = &experiment_options::courant_number,
                      .experiment_number = &experiment::courant_number, .range = courant_range,
                      .used_by = every_run | in_march},
    option_descriptor{.name = "--points", .value_name = "J", .meaning = "dx = 1/J on [0, 1], ",
                      .whole_number = &experiment_options::intervals,
                      .experiment_whole_number = &experiment::intervals, .range = points_range, .used_by = every_run},
    option_descriptor{.name = "--profile", .value_name = "NAME", .meaning = "u0(x): an expression in x, or one of ",
                      .text = &experiment_options::profile, .names = profile_name_list,
                      .check_text = check_profile_text, .used_by = every_experiment},
    option_descriptor{.name = "--boundary", .value_name = "NAME", .meaning = "the boundary: ",
                      .text = &experiment_options::boundary, .names = boundary_name_list,
                      .check_text = check_boundary_name, .used_by = every_experiment | in_march},
    option_descriptor{.name = "--inflow", .value_name = "EXPR",
                      .meaning = "g(t), an expression in t, entering at x = 0 on the inflow boundary",
                      .text = &experiment_options::inflow, .check_text = check_inflow_text, .automatic = "0",
                      .used_by = every_experiment | in_march},
    option_descriptor{.name = "--until", .value_name = "T", .meaning = "end time T, reached in round(T / dt) steps, ",
                      .number = &experiment_options::end_time,
                      .experiment_number = &experiment::end_time, .range = positive_range, .used_by = every_run},
    option_descriptor{.name = "--outputs", .value_name = "K",
                      .meaning = "output levels round(k N / K), k = 0..K, ",
                      .whole_number = &experiment_options::outputs,
                      .experiment_whole_number = &experiment::outputs, .range = outputs_range,
                      .used_by = in_comparison},
    option_descriptor{.name = "--speed", .value_name = "A",
                      .meaning = "the speed a, a number or (on the command line and in Python) an expression a(x) in x, "
                                 "with dt = c dx / max|a| over the grid's points and interfaces; a number ",
                      .number = &experiment_options::speed, .expression = &experiment_options::speed_expression,
                      .experiment_number = &experiment::speed, .range = positive_range, .used_by = every_run},
    option_descriptor{.name = "--form", .value_name = "NAME",
                      .meaning = "of a varying speed, u_t + a u_x = 0 or u_t + (a u)_x = 0 (one speed: the same run): ",
                      .text = &experiment_options::form, .names = transport_form_name_list,
                      .check_text = check_form_name, .used_by = every_experiment,
                      .fronts = on_command_line | in_python},
    option_descriptor{.name = "--mpdata-passes", .value_name = "P",
                      .meaning = "MPDATA's passes, the upwind one included, ",
                      .whole_number = &experiment_options::passes,
                      .experiment_whole_number = &experiment::passes, .range = passes_range,
                      .used_by = every_experiment | in_march},
    option_descriptor{.name = "--time-integrator", .value_name = "NAME",
                      .meaning = "WENO5's time integrator, Shu and Osher's three-stage strong-stability-preserving "
                                 "Runge-Kutta scheme or the classical fourth-order one: ",
                      .text = &experiment_options::time_integrator, .names = time_integrator_name_list,
                      .check_text = check_time_integrator_name, .used_by = every_run | in_march},
    option_descriptor{.name = "--weno-epsilon", .value_name = "E",
                      .meaning = "WENO5's epsilon in its weights d / (E + beta)^2, ",
                      .number = &experiment_options::weno_epsilon,
                      .experiment_number = &experiment::weno_epsilon, .range = weno_epsilon_range,
                      .used_by = every_experiment | in_march},
    option_descriptor{.name = "--measured-levels", .value_name = "M",
                      .meaning = "the largest error against time at about M evenly spaced levels, ",
                      .whole_number = &experiment_options::measured_levels,
                      .experiment_whole_number = &experiment::measured_levels, .range = measured_levels_range,
                      .automatic = "50 to 500, as many as cost about what the march costs",
                      .used_by = in_comparison},
    option_descriptor{.name = "--refinements", .value_name = "K",
                      .meaning = "the number of grids, J0 to 2^(K-1) J0, ",
                      .whole_number = &experiment_options::refinements, .range = refinements_range,
                      .used_by = in_convergence},
    option_descriptor{.name = "--time-step-exponent", .value_name = "P",
                      .meaning = "grid J steps at dt = (c dx0 / a) (dx / dx0)^P, c on the coarsest, so that its c is "
                                 "c (dx / dx0)^(P - 1); ",
                      .number = &experiment_options::time_step_exponent, .range = time_step_exponent_range,
                      .used_by = in_convergence},
    option_descriptor{.name = "--wavelength-points", .value_name = "M",
                      .meaning = "the sine's and the wave packet's points per wavelength, dividing J, ",
                      .whole_number = &experiment_options::wavelength_points, .range = wavelength_points_range,
                      .used_by = in_stability},
};

// The option of that name ("--courant"), or nothing.
const option_descriptor* find_option(std::string_view name);

// "the Courant number c = a dt / dx, 0 < C <= 10": what --help, the page and
// a docstring say of it.
std::string option_help(const option_descriptor& option);

// The option's value in the record as text: a number as it reads back
// exactly, a whole number in plain digits, empty for the lab's own choice.
// Of the default record, the option's default.
std::string option_text(const experiment_options& options, const option_descriptor& option);

// Sets the option from a typed text, read and checked as every front reads
// it; or leaves the record as it was and gives the fault, which names the
// option and shows the text as typed.
or_fault<void> set_option(experiment_options& options, const option_descriptor& option, std::string_view text);

// Sets a number option from a value (a whole one from a whole value), checked
// against its range.
or_fault<void> set_option(experiment_options& options, const option_descriptor& option, double value);

// The experiment the options describe: each field checked as its option's
// setter checks it (the schemes' empty list is every scheme, and the lab's
// own choice of levels stands), then the experiment as a whole
// (check_experiment).
or_fault<experiment> choose_experiment(const experiment_options& options);

} // namespace lab
