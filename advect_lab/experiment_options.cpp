#include "advect_lab/experiment_options.h"

#include "common/advection_frame.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lab {

namespace {

// CLI11 reads a double with strtold, which takes "nan" and "inf"; a range
// check alone lets NaN through, since every comparison with it is false.
CLI::Validator finite_in(double low, bool low_included, double high, std::string description)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0.0;
            const char* const end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            const bool in_range = error == std::errc{} && stop == end && std::isfinite(value)
                                  && (low_included ? value >= low : value > low) && value <= high;
            return in_range ? std::string{} : "'" + text + "' is not " + description;
        },
        // The option's own help says the range; --help need not say it twice.
        "");
}

CLI::Validator positive_finite(std::string description)
{
    return finite_in(0.0, false, std::numeric_limits<double>::max(), std::move(description));
}

std::string console_count(double count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", count);
    return text;
}

// The first grid point where a profile the user wrote is not finite; the
// built-in ones are finite everywhere.
std::optional<double> first_point_not_finite(const experiment& settings, const experiment_grid& grid)
{
    if (settings.profile.is_built_in())
        return std::nullopt;
    for (int j = 0; j < grid.domain_points; ++j) {
        const double x = grid_position(j, grid.grid_spacing);
        if (!std::isfinite(settings.profile.value(x)))
            return x;
    }
    return std::nullopt;
}

} // namespace

void add_scheme_option(CLI::App& command, std::string& schemes)
{
    command.add_option("--schemes", schemes, "comma-separated, from: " + scheme_name_list() + " (default: all)")
        ->type_name("LIST");
}

void add_courant_option(CLI::App& command, double& courant_number)
{
    command.add_option("--courant", courant_number, "the Courant number c = a dt / dx, 0 < C <= 10")
        ->type_name("C")
        ->check(finite_in(0.0, false, 10.0, "a number with 0 < C <= 10"))
        ->capture_default_str();
}

void add_experiment_options(CLI::App& command, experiment_options& options)
{
    add_scheme_option(command, options.schemes);
    add_courant_option(command, options.courant_number);
    command.add_option("--points", options.points, "J: dx = 1/J on [0, 1], at least 4")
        ->type_name("J")
        ->check(CLI::Range(4, 100'000'000))
        ->capture_default_str();
    std::string profile_help = "square, sine, gaussian-square, wave-packet, or u0(x) as an expression in x";
    command.add_option("--profile", options.profile, profile_help)->type_name("NAME")->capture_default_str();
    command.add_option("--boundary", options.boundary, "periodic or inflow")
        ->type_name("NAME")
        ->check(CLI::IsMember({"periodic", "inflow"}))
        ->capture_default_str();
    command.add_option("--until", options.end_time, "end time T, reached in round(T / dt) steps")
        ->type_name("T")
        ->check(positive_finite("a number T > 0"))
        ->capture_default_str();
    command.add_option("--outputs", options.outputs, "K: output levels round(k N / K), k = 0..K")
        ->type_name("K")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str();
    command.add_option("--speed", options.speed, "the speed a > 0; dt = c dx / a")
        ->type_name("A")
        ->check(positive_finite("a number A > 0"))
        ->capture_default_str();
}

void add_results_option(CLI::App& command, std::string& results_directory)
{
    command.add_option("--results-dir", results_directory, "where the files go, created with its parents")
        ->type_name("DIR")
        ->check([](const std::string& text) { return text.empty() ? "an empty directory name" : ""; })
        ->capture_default_str();
}

std::optional<std::vector<const lab_scheme*>> choose_schemes(const std::string& list, std::string& why_not)
{
    std::vector<const lab_scheme*> chosen;
    if (list.empty()) {
        for (const lab_scheme& scheme : lab_schemes())
            chosen.push_back(&scheme);
        return chosen;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        const lab_scheme* scheme = find_scheme(name);
        if (!scheme) {
            why_not = "--schemes: unknown scheme '" + name + "'; the schemes are " + scheme_name_list();
            return std::nullopt;
        }
        if (std::ranges::find(chosen, scheme) == chosen.end())
            chosen.push_back(scheme);
        start = comma + 1;
    }
    return chosen;
}

experiment_choice choose_experiment(const experiment_options& options)
{
    experiment_choice choice;
    std::optional<std::vector<const lab_scheme*>> schemes = choose_schemes(options.schemes, choice.why_not);
    if (!schemes)
        return choice;
    std::string why_not;
    std::optional<initial_profile> profile = initial_profile::from_text(options.profile, why_not);
    if (!profile) {
        choice.why_not = "--profile: " + why_not;
        return choice;
    }
    experiment settings{.schemes = std::move(*schemes),
                        .courant_number = options.courant_number,
                        .intervals = options.points,
                        .profile = std::move(*profile),
                        .boundary = options.boundary == "inflow" ? boundary_kind::inflow : boundary_kind::periodic,
                        .end_time = options.end_time,
                        .outputs = options.outputs,
                        .speed = options.speed};

    // The inflow domain sweeps points 1..J-1 and the periodic one all J, and
    // every scheme's stencil must fit inside them.
    for (const lab_scheme* scheme : settings.schemes) {
        const int needed = scheme->reach_left + scheme->reach_right + 2;
        if (settings.intervals < needed) {
            choice.why_not = "--points: " + std::string(scheme->name) + " needs at least " + std::to_string(needed)
                             + " points";
            return choice;
        }
    }
    const experiment_grid grid = lay_out_grid(settings);
    // A step count that no int holds would wrap around into another run.
    const double ratio = step_ratio(settings);
    if (!std::isfinite(ratio) || ratio + 0.5 > most_steps) {
        choice.why_not = "--until: T = " + round_trip_text(settings.end_time) + " takes " + console_count(ratio)
                         + " steps of dt = " + round_trip_text(grid.time_step) + ", more than "
                         + std::to_string(static_cast<long long>(most_steps));
        return choice;
    }
    if (const std::optional<double> x = first_point_not_finite(settings, grid)) {
        choice.why_not = "--profile: '" + settings.profile.name() + "' is not a finite number at x = " + round_trip_text(*x);
        return choice;
    }
    if (!std::isfinite(exact_integral(settings.profile, settings.boundary, 0.0))) {
        choice.why_not = "--profile: the integral of '" + settings.profile.name() + "' over [0, 1] is not finite";
        return choice;
    }
    if (grid.steps < 1) {
        choice.why_not = "--until: T = " + round_trip_text(settings.end_time) + " is less than half a time step (dt = "
                         + round_trip_text(grid.time_step) + ")";
        return choice;
    }
    if (settings.outputs > grid.steps) {
        choice.why_not = "--outputs: " + std::to_string(settings.outputs) + " outputs are more than the "
                         + std::to_string(grid.steps) + " steps";
        return choice;
    }
    choice.chosen = std::move(settings);
    return choice;
}

std::string experiment_caption(const experiment& settings, const experiment_grid& grid)
{
    return settings.profile.name() + ", " + (settings.boundary == boundary_kind::periodic ? "periodic" : "inflow")
           + ", J = " + std::to_string(settings.intervals) + ", c = " + round_trip_text(settings.courant_number)
           + ", T = " + round_trip_text(grid.end_time);
}

} // namespace lab
