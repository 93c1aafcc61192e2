/*
 * Turns user options, given as text or numbers, into a checked experiment. Each table row holds
 * pointers to the members its option is stored in, so one set of functions reads, writes and
 * describes them all. set_option checks a single value before storing it, while choose_experiment
 * goes through the whole set again, looks up the names, parses the expressions and builds the
 * experiment. The first fault ends the work and is returned.
 */
#include "lab/experiment_options.h"

#include "lab/number_text.h"

#include <algorithm>

namespace lab {

experiment_options convergence_defaults()
{
    experiment_options defaults;
    defaults.intervals = 40;
    defaults.profile = "sine";
    return defaults;
}

// This check and the ones below run the real lookup or parser for its fault alone and drop the
// result; choose_experiment does the lookup again when it needs the value.
or_fault<void> check_scheme_list(std::string_view list)
{
    // Left out, the option means every scheme; given empty, it names none.
    if (list.empty())
        return fault{.option = "--schemes", .message = "the list is empty: give one scheme or more from "
                                                       + scheme_name_list()};
    if (const or_fault<std::vector<const lab_scheme*>> chosen = choose_schemes(list); !chosen)
        return chosen.why_not();
    return {};
}

or_fault<void> check_profile_text(std::string_view text)
{
    if (const or_fault<initial_profile> profile = initial_profile::from_text(text); !profile)
        return profile.why_not();
    return {};
}

or_fault<void> check_boundary_name(std::string_view name)
{
    if (const or_fault<const boundary_rule*> rule = choose_boundary(name); !rule)
        return rule.why_not();
    return {};
}

or_fault<void> check_time_integrator_name(std::string_view name)
{
    if (find_time_integrator(name) == nullptr)
        return fault{.option = "--time-integrator", .message = "unknown time integrator '" + std::string(name)
                                                                + "'; the integrators are " + time_integrator_name_list()};
    return {};
}

or_fault<void> check_inflow_text(std::string_view text)
{
    // An empty text means that no inflow is given; choose_experiment skips the parser for it in
    // the same way.
    if (text.empty())
        return {};
    if (const or_fault<inflow_condition> inflow = inflow_condition::from_text(text); !inflow)
        return inflow.why_not();
    return {};
}

or_fault<void> check_form_name(std::string_view name)
{
    if (find_transport_form(name) == nullptr)
        return fault{.option = "--form", .message = "unknown form '" + std::string(name) + "'; the forms are "
                                                     + transport_form_name_list()};
    return {};
}

// Null for a name that is not in the table. The range checks in check_experiment dereference the
// result directly, so the names they pass must stay in the table.
const option_descriptor* find_option(std::string_view name)
{
    const auto found = std::find_if(experiment_option_table.begin(), experiment_option_table.end(),
                                    [name](const option_descriptor& option) { return option.name == name; });
    return found == experiment_option_table.end() ? nullptr : &*found;
}

std::string option_help(const option_descriptor& option)
{
    std::string help(option.meaning);
    if (option.names != nullptr)
        help += option.names();
    if (option.takes_number())
        help += range_text(option.range, option.value_name);
    if (!option.automatic.empty())
        help += " (default: " + std::string(option.automatic) + ")";
    return help;
}

namespace {

// Tells whether a whole-number option still holds the value that leaves the choice to the lab.
// That value stands for a choice and not a count, so callers skip the range check and do not print
// it.
bool holds_automatic(const experiment_options& options, const option_descriptor& option)
{
    return !option.automatic.empty() && option.whole_number != nullptr
           && options.*option.whole_number == automatic_measured_levels;
}

// Only for an option that takes a number: when number is null, whole_number is dereferenced
// without a test.
double number_in(const experiment_options& options, const option_descriptor& option)
{
    return option.number != nullptr ? options.*option.number : options.*option.whole_number;
}

// The value is in the option's range, so a whole one fits an int.
void store(experiment_options& options, const option_descriptor& option, double value)
{
    if (option.number != nullptr)
        options.*option.number = value;
    else
        options.*option.whole_number = static_cast<int>(value);
}

// Readers and parsers may name another option, or none, in their fault; this puts the name of the
// option being set in its place.
fault of_option(const option_descriptor& option, fault why_not)
{
    why_not.option = std::string(option.name);
    return why_not;
}

or_fault<void> check_number(const option_descriptor& option, double value, std::string_view shown)
{
    if (or_fault<void> in_range = check_in_range(option.range, option.value_name, value, shown); !in_range)
        return of_option(option, in_range.why_not());
    return {};
}

} // namespace

// The order of the cases matters. A stored expression comes before the number, because setting an
// expression leaves the earlier number in its member, where it no longer describes the speed. An
// automatic choice gives an empty text.
std::string option_text(const experiment_options& options, const option_descriptor& option)
{
    if (!option.takes_number())
        return options.*option.text;
    if (holds_automatic(options, option))
        return {};
    if (option.expression != nullptr && !(options.*option.expression).empty())
        return options.*option.expression;
    return option.number != nullptr ? round_trip_text(options.*option.number)
                                    : std::to_string(options.*option.whole_number);
}

// The options are written only after the text has passed its check, so a fault leaves them as they
// were.
or_fault<void> set_option(experiment_options& options, const option_descriptor& option, std::string_view text)
{
    if (!option.takes_number()) {
        if (option.check_text != nullptr)
            if (const or_fault<void> checked = option.check_text(text); !checked)
                return of_option(option, checked.why_not());
        options.*option.text = std::string(text);
        return {};
    }
    // An option with an expression member takes either a constant or a formula. A text that is not
    // a constant is parsed here only to find faults, then stored as text and parsed again by
    // choose_experiment.
    if (option.expression != nullptr && !is_constant_speed(text)) {
        if (const or_fault<user_expression> varying = varying_speed_from_text(text); !varying)
            return of_option(option, varying.why_not());
        options.*option.expression = std::string(text);
        return {};
    }
    const or_fault<double> value = read_in_range(option.range, option.value_name, text);
    if (!value)
        return of_option(option, value.why_not());
    store(options, option, *value);
    // A non-empty expression takes precedence over the number, so without this the constant just
    // given would have no effect. The overload for numbers clears it for the same reason.
    if (option.expression != nullptr)
        (options.*option.expression).clear();
    return {};
}

// Takes a number directly and so skips the parser, but applies the same range; value_text supplies
// the form of the value shown in a fault.
or_fault<void> set_option(experiment_options& options, const option_descriptor& option, double value)
{
    if (!option.takes_number())
        return fault{.option = std::string(option.name),
                     .message = "takes a " + std::string(option.value_name) + ", not a number"};
    if (const or_fault<void> checked = check_number(option, value, value_text(value)); !checked)
        return checked;
    store(options, option, value);
    if (option.expression != nullptr)
        (options.*option.expression).clear();
    return {};
}

// The steps run in a fixed order, so with several bad options the earliest check decides which
// fault is returned: schemes, then numeric ranges, profile, boundary, integrator, inflow, form and
// speed.
or_fault<experiment> choose_experiment(const experiment_options& options)
{
    or_fault<std::vector<const lab_scheme*>> schemes = choose_schemes(options.schemes);
    if (!schemes)
        return schemes.why_not();
    // The members can be filled without set_option, as convergence_defaults does, so each numeric
    // option has its range checked again here.
    for (const option_descriptor& option : experiment_option_table) {
        if (!option.takes_number() || holds_automatic(options, option))
            continue;
        const double value = number_in(options, option);
        if (const or_fault<void> checked = check_number(option, value, value_text(value)); !checked)
            return checked.why_not();
    }
    or_fault<initial_profile> profile = initial_profile::from_text(options.profile);
    if (!profile)
        return profile.why_not();
    const or_fault<const boundary_rule*> boundary = choose_boundary(options.boundary);
    if (!boundary)
        return boundary.why_not();
    // Checked here so that the lookup by the same name further down cannot give null when it is
    // dereferenced.
    if (const or_fault<void> checked = check_time_integrator_name(options.time_integrator); !checked)
        return checked.why_not();
    std::optional<inflow_condition> inflow;
    if (!options.inflow.empty()) {
        or_fault<inflow_condition> parsed = inflow_condition::from_text(options.inflow);
        if (!parsed)
            return parsed.why_not();
        inflow = std::move(*parsed);
    }
    const transport_form_row* form = find_transport_form(options.form);
    // The name is known to be missing, so check_form_name is sure to return a fault, and its
    // wording is reused.
    if (form == nullptr)
        return check_form_name(options.form).why_not();
    std::optional<user_expression> varying_speed;
    if (!options.speed_expression.empty()) {
        or_fault<user_expression> parsed = varying_speed_from_text(options.speed_expression);
        if (!parsed)
            return parsed.why_not();
        varying_speed = std::move(*parsed);
    }
    experiment settings{.schemes = std::move(*schemes),
                        .profile = std::move(*profile),
                        .boundary = *boundary,
                        .inflow = std::move(inflow),
                        .integrator = find_time_integrator(options.time_integrator)->integrator,
                        .varying_speed = std::move(varying_speed),
                        .form = form->form};
    // Copies the numbers by the table. A row that names a member of the experiment must also name
    // the options member of the same kind, since that one is dereferenced without a test.
    for (const option_descriptor& option : experiment_option_table) {
        if (option.experiment_number != nullptr)
            settings.*option.experiment_number = options.*option.number;
        if (option.experiment_whole_number != nullptr)
            settings.*option.experiment_whole_number = options.*option.whole_number;
    }
    // Has to follow the copying loop, which writes the constant speed that this replaces and the
    // intervals it divides by. It also has to come before check_experiment, which lays out the
    // grid and derives the time step from settings.speed.
    if (const or_fault<void> set = set_largest_speed(settings); !set)
        return set.why_not();
    if (const or_fault<void> checked = check_experiment(settings); !checked)
        return checked.why_not();
    return settings;
}

} // namespace lab
