// advect_lab: numerical experiments with u_t + a u_x = 0. Each subcommand
// runs one kind of experiment and writes its table, data and figures.

#include "advect_lab/commands.h"
#include "advect_lab/option_mistakes.h"
#include "lab_output/console.h"
#include "lab_output/interruption.h"
#include "lab_output/process_start.h"

#include "lab/environment.h"
#include "lab/instruction_set_choice.h"

#include <CLI/CLI.hpp>

#include <tbb/global_control.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using namespace advect_lab;

constexpr int usage_error = 2;

// Every subcommand with its options, bound to the one command line.
struct command_line {
    CLI::App app{"Numerical experiments with the linear advection equation u_t + a u_x = 0.", "advect_lab"};
    programs_options programs;
    compare_options compare;
    stability_options stability;
    convergence_options convergence;
    report_options report;
    CLI::App* programs_command = add_programs_command(app, programs);
    CLI::App* compare_command = add_compare_command(app, compare);
    CLI::App* stability_command = add_stability_command(app, stability);
    CLI::App* convergence_command = add_convergence_command(app, convergence);
    CLI::App* report_command = add_report_command(app, report);
};

int usage_failure(const lab::fault& why_not, bool with_help = true)
{
    lab_output::report(lab::fault_text(why_not) + (with_help ? "; try --help" : ""));
    return usage_error;
}

// CLI11's messages for a word no option takes, an option given twice and an
// option without its value, in the lab's own words; every other message is
// the library's fault as an option's callback gave it, or CLI11's own, each
// naming the option.
std::string parse_failure_text(const CLI::ParseError& error, const CLI::App& app)
{
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        std::string words;
        for (const std::string& word : app.remaining(true))
            words += (words.empty() ? "'" : " '") + word + "'";
        return "no option takes " + words;
    }
    const std::size_t colon = text.find(": ");
    const std::string option = colon == std::string::npos ? std::string{} : text.substr(0, colon);
    if (!option.empty() && text.find(": At Most ") != std::string::npos)
        return option + ": given more than once; give it once";
    if (!option.empty() && text.ends_with(" missing"))
        return option + ": its value is missing";
    return text;
}

// Of the first option among the words no option took, what the user most
// likely meant: it says what to type instead, so it needs no --help.
std::optional<lab::fault> first_option_mistake(const CLI::App& app)
{
    const std::vector<std::string> left = app.remaining(true);
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const auto option = std::ranges::find_if(left, [](const std::string& word) { return word.starts_with("--"); });
    if (option == left.end())
        return std::nullopt;
    return option_mistake(app, chosen.empty() ? app : *chosen.front(), *option);
}

// Every option read and checked, each by its own setter, before any work:
// nothing to go on with, or the status to end with (--help, a usage error).
std::optional<int> read_command_line(command_line& line, int argc, char** argv)
{
    CLI::App& app = line.app;
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", "advect_lab " ADVECT_LAB_VERSION, "print the lab's version and exit");
    // CLI11 reads a word it does not know as a missing subcommand; name it.
    const auto known = [&app](std::string_view word) {
        return !app.get_subcommands([word](CLI::App* command) { return command->get_name() == word; }).empty();
    };
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1]))
        return usage_failure({.option = {}, .message = "unknown subcommand '" + std::string(argv[1]) + "'"});
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return lab_output::print(app.help()) ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const CLI::CallForVersion& version) {
        return lab_output::print(std::string(version.what()) + "\n") ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const CLI::ExtrasError& error) {
        if (const std::optional<lab::fault> mistake = first_option_mistake(app))
            return usage_failure(*mistake, false);
        return usage_failure({.option = {}, .message = parse_failure_text(error, app)});
    } catch (const CLI::ParseError& error) {
        return usage_failure({.option = {}, .message = parse_failure_text(error, app)});
    }
    return std::nullopt;
}

// ADVECT_LAB_THREADS, once the environment has been checked: a limit that
// holds while it lives, or none for every core.
std::unique_ptr<tbb::global_control> thread_limit()
{
    const double threads = lab::environment_value(lab::thread_count_variable);
    if (threads < 1)
        return nullptr;
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<std::size_t>(threads));
}

// What the options alone cannot tell, the experiment as a whole, checked;
// then the run, its table and its files.
int run_checked(const lab::or_fault<lab::experiment>& chosen, const auto& run)
{
    return chosen ? run(*chosen) : usage_failure(chosen.why_not());
}

int run_chosen_command(const command_line& line)
{
    if (line.programs_command->parsed())
        return run_programs_command(line.programs);
    if (line.compare_command->parsed())
        return run_checked(check_compare_command(line.compare), [&](const lab::experiment& settings) {
            return run_compare_command(settings, line.compare.results_directory);
        });
    if (line.stability_command->parsed()) {
        const lab::or_fault<void> checked = check_stability_command(line.stability);
        return checked ? run_stability_command(line.stability) : usage_failure(checked.why_not());
    }
    if (line.convergence_command->parsed())
        return run_checked(check_convergence_command(line.convergence), [&](const lab::experiment& coarsest) {
            return run_convergence_command(coarsest, line.convergence);
        });
    if (line.report_command->parsed())
        return run_report_command(line.report);
    return usage_error;
}

} // namespace

int run_lab(int argc, char** argv)
{
    command_line line;
    if (const std::optional<int> ended = read_command_line(line, argc, argv))
        return *ended;
    if (const lab::or_fault<void> environment = lab::check_environment(); !environment)
        return usage_failure(environment.why_not(), false);
    const std::unique_ptr<tbb::global_control> threads = thread_limit();
    lab::use_instruction_set_from_environment();
    return run_chosen_command(line);
}

// An interrupt or a failed allocation anywhere in the run unwinds it first,
// so that it leaves nothing behind.
int main(int argc, char** argv)
{
    if (!lab_output::guard_process_start())
        return EXIT_FAILURE;
    return lab_output::run_to_end([=] { return run_lab(argc, argv); });
}
