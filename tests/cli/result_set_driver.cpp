// result_set_driver DIR [--label TEXT] [--data-points N] [--lines N]
//                        [--extra NAME]... [--claim-only yes]
//
// Commits a small result set into DIR as the lab does: a table, two data
// files, and a gnuplot script drawing two figures from them. --label goes
// into the table so that one set can be told from another, --data-points
// makes the data files as long as a test needs, --lines prints that many
// lines on standard output first, and each --extra adds a file of that name
// holding the label. --claim-only claims the directory (finishing a commit
// a killed run left) and ends there. Prints the outcome; exits 0 when the
// set is in place, 1 when it failed, and by the signal when interrupted.

#include "lab_output/console.h"
#include "lab_output/interruption.h"
#include "lab_output/figure_drawing.h"
#include "lab_output/process_start.h"
#include "lab_output/result_set.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace {

std::string sine_data(int points, int harmonic)
{
    std::string data = "# x,u\n";
    char line[64];
    for (int j = 0; j < points; ++j) {
        const double x = static_cast<double>(j) / points;
        std::snprintf(line, sizeof line, "%.6f,%d\n", x, (j * harmonic) % 7);
        data += line;
    }
    return data;
}

// No xrange of its own: a user's ~/.gnuplot that set one would show.
constexpr std::string_view figure_commands =
    "set terminal pngcairo size 320,240\n"
    "set datafile separator ','\n"
    "set output 'figures/ftcs.png'\n"
    "plot 'data/ftcs.csv' using 1:2 with lines title 'ftcs'\n"
    "set output 'figures/upwind.png'\n"
    "plot 'data/upwind.csv' using 1:2 with lines title 'upwind'\n"
    "unset output\n";

int commit_small_set(int argc, char** argv)
{
    lab_output::catch_interrupting_signals();
    if (argc < 2) {
        lab_output::report("usage: result_set_driver DIR [--label TEXT] [--data-points N] [--lines N] [--extra NAME] "
                           "[--claim-only yes]");
        return 2;
    }
    std::string label = "new";
    int points = 50;
    long lines = 0;
    std::vector<std::string> extra;
    bool claim_only = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--label")
            label = argv[i + 1];
        else if (option == "--data-points")
            points = std::atoi(argv[i + 1]);
        else if (option == "--lines")
            lines = std::atol(argv[i + 1]);
        else if (option == "--extra")
            extra.emplace_back(argv[i + 1]);
        else if (option == "--claim-only")
            claim_only = true;
    }
    // Claimed before anything else is done, as the lab claims it before its
    // march, with the subdirectories the lab's runs write in.
    lab_output::result_set set{argv[1]};
    const std::vector<std::string> subdirectories{"data", "figures"};
    if (!set.claim(subdirectories)) {
        lab_output::report(set.why());
        return EXIT_FAILURE;
    }
    if (claim_only) {
        lab_output::print("claimed " + set.printed_path() + "\n");
        return EXIT_SUCCESS;
    }
    for (long line = 0; line < lines; ++line)
        lab_output::print("line " + std::to_string(line) + " of the console table\n");

    set.add_file("comparison.csv", "label," + label + "\n");
    set.add_file("data/ftcs.csv", sine_data(points, 3));
    set.add_file("data/upwind.csv", sine_data(points, 5));
    for (const std::string& name : extra)
        set.add_file(name, label + "\n");
    const lab_output::figure_script script{.name = "figures.gp",
                                           .text = std::string{figure_commands},
                                           .figures = {"figures/ftcs.png", "figures/upwind.png"}};
    const lab_output::figure_drawing drawing = lab_output::draw_figures(set, std::span{&script, 1});
    if (!lab_output::drawn_or_reported(drawing) || !lab_output::commit_or_report(set))
        return EXIT_FAILURE;
    if (drawing.outcome == lab_output::drawing_outcome::gnuplot_missing)
        lab_output::print("without figures (" + drawing.why + ") " + set.printed_path("comparison.csv") + "\n");
    else
        lab_output::print("written " + set.printed_path("comparison.csv") + "\n");
    return lab_output::console_failed() ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    if (!lab_output::guard_process_start())
        return EXIT_FAILURE;
    return lab_output::run_to_end([=] { return commit_small_set(argc, argv); });
}
