#include "lab/experiment_check.h"

#include "common/advection_frame.h"
#include "lab/experiment_options.h"
#include "lab/number_text.h"

#include <array>
#include <cmath>
#include <optional>

namespace lab {

namespace {

fault at(std::string_view option, std::string message)
{
    return fault{.option = std::string(option), .message = std::move(message)};
}

// The range each value may take: its option's, with its option's message,
// so that an experiment made in code meets the checks its options do.
or_fault<void> value_out_of_range(const experiment& settings)
{
    if (settings.schemes.empty())
        return at("--schemes", "no scheme to run");
    for (const lab_scheme* scheme : settings.schemes)
        if (scheme == nullptr)
            return at("--schemes", "an unknown scheme; the schemes are " + scheme_name_list());
    if (settings.boundary == nullptr)
        return at("--boundary", "no boundary; a boundary is " + boundary_name_list());
    struct option_value {
        std::string_view option;
        double value;
    };
    const std::array values{option_value{"--courant", settings.courant_number},
                            option_value{"--points", static_cast<double>(settings.intervals)},
                            option_value{"--until", settings.end_time},
                            option_value{"--outputs", static_cast<double>(settings.outputs)},
                            option_value{"--speed", settings.speed},
                            option_value{"--mpdata-passes", static_cast<double>(settings.passes)},
                            option_value{"--weno-epsilon", settings.weno_epsilon}};
    for (const auto& [name, value] : values) {
        const option_descriptor& option = *find_option(name);
        if (const or_fault<void> in_range = check_in_range(option.range, option.value_name, value, value_text(value));
            !in_range)
            return at(name, in_range.why_not().message);
    }
    // The lab's own choice of levels, or none but the outputs' (a refinement
    // study's), or the user's.
    if (settings.measured_levels != automatic_measured_levels && settings.measured_levels != 0) {
        const option_descriptor& option = *find_option("--measured-levels");
        const double levels = settings.measured_levels;
        if (const or_fault<void> in_range = check_in_range(option.range, option.value_name, levels, value_text(levels));
            !in_range)
            return at(option.name, in_range.why_not().message);
    }
    return {};
}

// The first grid point where a profile the user wrote is not finite; the
// built-in ones are finite everywhere.
std::optional<double> first_point_not_finite(const experiment& settings, const experiment_grid& grid)
{
    if (settings.profile.is_built_in())
        return std::nullopt;
    for (int j = 0; j < grid.domain_points; ++j) {
        const double x = common::grid_position(j, grid.grid_spacing);
        if (!std::isfinite(settings.profile.value(x)))
            return x;
    }
    return std::nullopt;
}

// g, as a profile is checked: a finite number at every step's time t_n = n
// dt, and an integral that quadrature resolves over what has come in at
// each output time (the pieces it integrates are the run's, once).
or_fault<void> check_inflow(const experiment& settings, const experiment_grid& grid)
{
    const inflow_condition& inflow = *settings.inflow;
    if (!settings.boundary->takes_inflow) {
        std::string taking;
        for (const boundary_rule& rule : boundary_rules())
            if (rule.takes_inflow)
                taking += (taking.empty() ? "" : ", ") + std::string(rule.name);
        return at("--inflow", "'" + inflow.text() + "' cannot enter: the " + std::string(settings.boundary->name)
                                  + " boundary has no inflow edge (" + taking + " has one)");
    }
    for (int n = 0; n <= grid.steps; ++n) {
        const double time = static_cast<double>(n) * grid.time_step;
        if (!std::isfinite(inflow.value(time)))
            return at("--inflow", "'" + inflow.text() + "' is not a finite number at t = " + console_number(time));
    }
    for (const int n : grid.output_levels) {
        const double shift = settings.speed * (static_cast<double>(n) * grid.time_step);
        if (!std::isfinite(exact_integral(settings.profile, *settings.boundary, shift, entering_of(settings))))
            return at("--inflow", "the integral of '" + inflow.text() + "' up to t = "
                                      + console_number(static_cast<double>(n) * grid.time_step)
                                      + " cannot be brought within 1e-10 of its value by adaptive quadrature: it "
                                        "diverges, is not finite, or is too sharp to resolve");
    }
    return {};
}

} // namespace

// A varying speed: every scheme has its variable-coefficient form, and on an
// inflow boundary the flow enters at x = 0, a(0) > 0 (a speed in x alone is
// the same at every t). The measures are taken against the exact solution,
// which for a varying speed, by characteristics, is still to be built: the
// experiment is refused last, once all else about it is known to be right.
or_fault<void> check_varying_speed(const experiment& settings)
{
    std::string with_form;
    for (const lab_scheme& scheme : lab_schemes())
        if (scheme.varying_sweep != nullptr)
            with_form += (with_form.empty() ? "" : ", ") + std::string(scheme.name);
    for (const lab_scheme* scheme : settings.schemes)
        if (scheme->varying_sweep == nullptr)
            return at("--schemes", std::string(scheme->name)
                                       + " has no variable-coefficient form yet and cannot run a varying speed; "
                                         "the schemes that can are "
                                       + with_form);
    if (settings.boundary->takes_inflow) {
        const double entering = (*settings.varying_speed)(0.0);
        if (!(entering > 0.0))
            return at("--speed", "a(0) = " + console_number(entering)
                                     + ": on the inflow boundary the flow must enter at x = 0, a(0) > 0");
    }
    return at("--speed", "a varying speed checks and marches, but its exact solution by characteristics, against "
                         "which every measure is taken, is not built yet: give a number");
}

or_fault<void> check_experiment(const experiment& settings)
{
    if (or_fault<void> in_range = value_out_of_range(settings); !in_range)
        return in_range;
    // Every scheme's stencil must fit inside the points the boundary sweeps.
    for (const lab_scheme* scheme : settings.schemes) {
        const int stencil_points = scheme->reach_left + scheme->reach_right + 1;
        const int needed = fewest_intervals_sweeping(*settings.boundary, stencil_points);
        if (settings.intervals < needed)
            return at("--points", std::string(scheme->name) + " needs at least " + std::to_string(needed) + " points");
    }
    const experiment_grid grid = lay_out_grid(settings);
    // A step count that no int holds would wrap around into another run.
    const double ratio = step_ratio(settings);
    if (!std::isfinite(ratio) || ratio + 0.5 > most_steps)
        return at("--until", "T = " + console_number(settings.end_time) + " takes " + console_number(ratio)
                                 + " steps of dt = " + console_number(grid.time_step) + ", more than "
                                 + std::to_string(static_cast<long long>(most_steps)));
    if (const std::optional<double> x = first_point_not_finite(settings, grid))
        return at("--profile", "'" + settings.profile.name() + "' is not a finite number at x = " + console_number(*x));
    if (!std::isfinite(exact_integral(settings.profile, *settings.boundary, 0.0)))
        return at("--profile", "the integral of '" + settings.profile.name()
                                   + "' over [0, 1] cannot be brought within 1e-10 of its value by adaptive quadrature: "
                                     "it diverges, is not finite, or is too sharp to resolve");
    if (grid.steps < 1)
        return at("--until", "T = " + console_number(settings.end_time) + " is less than half a time step (dt = "
                                 + console_number(grid.time_step) + ")");
    if (settings.outputs > grid.steps)
        return at("--outputs", std::to_string(settings.outputs) + " outputs are more than the "
                                   + (grid.steps == 1 ? std::string("1 step") : std::to_string(grid.steps) + " steps"));
    if (settings.inflow)
        if (const or_fault<void> checked = check_inflow(settings, grid); !checked)
            return checked;
    if (settings.varying_speed)
        return check_varying_speed(settings);
    return {};
}

} // namespace lab
