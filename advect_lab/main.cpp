// advect_lab: numerical experiments with u_t + a u_x = 0. Each subcommand
// runs one kind of experiment and writes its table, data and figures.

#include "advect_lab/commands.h"
#include "advect_lab/console.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace {

constexpr int usage_error = 2;

} // namespace

int main(int argc, char** argv)
{
    using namespace lab;

    // 1. The command line: every option is read and checked before any work.
    CLI::App app{"Numerical experiments with the linear advection equation u_t + a u_x = 0.", "advect_lab"};
    app.require_subcommand(1, 1);
    programs_options programs;
    compare_options compare;
    CLI::App* const programs_command = add_programs_command(app, programs);
    CLI::App* const compare_command = add_compare_command(app, compare);
    // CLI11 reads a word it does not know as a missing subcommand; name it.
    const auto known = [&app](std::string_view word) {
        return !app.get_subcommands([word](CLI::App* command) { return command->get_name() == word; }).empty();
    };
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        report("unknown subcommand '" + std::string(argv[1]) + "'; try --help");
        return usage_error;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return print(app.help()) ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const CLI::ParseError& error) {
        report(std::string(error.what()) + "; try --help");
        return usage_error;
    }

    // 2. What the options alone cannot tell: the experiment as a whole.
    if (programs_command->parsed())
        return run_programs_command(programs);
    if (compare_command->parsed()) {
        experiment_choice choice = check_compare_command(compare);
        if (!choice.chosen) {
            report(choice.why_not + "; try --help");
            return usage_error;
        }
        // 3. The run, its table and its files.
        return run_compare_command(*choice.chosen, compare.results_directory);
    }
    return usage_error;
}
