#include "advect_lab/experiment_options.h"

#include <charconv>
#include <cmath>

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
        ->check(finite_in(0.0, false, largest_courant_number, "a number with 0 < C <= 10"))
        ->capture_default_str();
}

void add_experiment_options(CLI::App& command, experiment_options& options)
{
    add_scheme_option(command, options.schemes);
    add_courant_option(command, options.courant_number);
    command.add_option("--points", options.points, "J: dx = 1/J on [0, 1], at least 4")
        ->type_name("J")
        ->check(CLI::Range(fewest_intervals, most_intervals))
        ->capture_default_str();
    std::string profile_help = "square, sine, gaussian-square, wave-packet, or u0(x) as an expression in x";
    command.add_option("--profile", options.profile, profile_help)->type_name("NAME")->capture_default_str();
    std::vector<std::string> boundaries;
    for (const domain_rule& rule : domain_rules())
        boundaries.emplace_back(rule.name);
    command.add_option("--boundary", options.boundary, domain_rule_name_list())
        ->type_name("NAME")
        ->check(CLI::IsMember(boundaries))
        ->capture_default_str();
    command.add_option("--until", options.end_time, "end time T, reached in round(T / dt) steps")
        ->type_name("T")
        ->check(positive_finite("a number T > 0"))
        ->capture_default_str();
    command.add_option("--outputs", options.outputs, "K: output levels round(k N / K), k = 0..K")
        ->type_name("K")
        ->check(CLI::Range(1, most_outputs))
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
                        .boundary = find_domain_rule(options.boundary),
                        .end_time = options.end_time,
                        .outputs = options.outputs,
                        .speed = options.speed};

    choice.why_not = check_experiment(settings);
    if (!choice.why_not.empty())
        return choice;
    choice.chosen = std::move(settings);
    return choice;
}

} // namespace lab
