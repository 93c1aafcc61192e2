#include "advect_lab/command_line_options.h"

namespace advect_lab {

void add_experiment_options(CLI::App& command, lab::experiment_options& options, lab::option_uses run)
{
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        if (!option.offered(run, lab::on_command_line))
            continue;
        const auto set = [&options, &option](const std::string& text) {
            if (const lab::or_fault<void> checked = lab::set_option(options, option, text); !checked)
                throw CLI::ValidationError(checked.why_not().option, checked.why_not().message);
            // An empty text stands for the lab's own choice where a notebook
            // or the page leaves a field blank; typed on the command line it
            // is a slip (an unset shell variable), never that choice.
            if (text.empty() && !option.automatic.empty())
                throw CLI::ValidationError(std::string(option.name), "an empty value; leave the option out for "
                                                                         + std::string(option.automatic));
        };
        CLI::Option* added = command.add_option_function<std::string>(std::string(option.name), set,
                                                                        lab::option_help(option));
        added->type_name(std::string(option.value_name));
        if (const std::string value = lab::option_text(options, option); !value.empty())
            added->default_str(value);
    }
}

void add_results_option(CLI::App& command, std::string& results_directory)
{
    command.add_option("--results-dir", results_directory, "where the files go, created with its parents")
        ->type_name("DIR")
        ->check([](const std::string& text) { return text.empty() ? "an empty directory name" : ""; })
        ->capture_default_str();
}

} // namespace advect_lab
