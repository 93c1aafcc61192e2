#pragma once

// The lab's subcommands. Each adds its options to the command line and runs
// once the whole line has been read and checked; a run returns the exit
// status: 0, or 1 for a run that failed (a usage error is 2, found before).

#include "advect_lab/experiment_options.h"

#include <CLI/CLI.hpp>

#include <string>

namespace lab {

struct programs_options {
    std::string results_directory = ".";
};
CLI::App* add_programs_command(CLI::App& lab, programs_options& options);
int run_programs_command(const programs_options& options);

struct compare_options {
    experiment_options experiment;
    std::string results_directory = ".";
    bool animate = false; // also one GIF per scheme over the run
};
CLI::App* add_compare_command(CLI::App& lab, compare_options& options);
// Checks what the options alone cannot; a fault is a usage error. With
// --animate the experiment keeps the curves of its animations' frames.
experiment_choice check_compare_command(const compare_options& options);
// Draws the animations too where `settings.frames` > 0.
int run_compare_command(const experiment& settings, const std::string& results_directory);

struct report_options {
    std::string results_directory = ".";
};
CLI::App* add_report_command(CLI::App& lab, report_options& options);
// Runs each experiment into DIR/<its name>, then writes DIR/index.html.
int run_report_command(const report_options& options);

} // namespace lab
