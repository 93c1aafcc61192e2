// advect_lab convergence: one experiment on grids refined by halves, and the
// order at which each scheme's error falls between neighbouring grids.

#include "advect_lab/commands.h"
#include "lab_output/console.h"
#include "lab_output/interruption.h"
#include "advect_lab/result_texts.h"
#include "advect_lab/run_support.h"
#include "lab/comparison.h"
#include "lab/convergence_study.h"
#include "lab/measurement.h"
#include "lab/table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace advect_lab {

namespace {

constexpr const char* convergence_description =
    "Runs one experiment on J0, 2 J0, .., 2^(K-1) J0 points (--points is J0) and measures each scheme's L1, L2 and\n"
    "largest error at the end time against the exact solution, and the observed order log2(E(J) / E(2J)) of each\n"
    "between neighbouring grids. A run whose values stop being finite is reported as diverged and its orders are\n"
    "left empty. The runs go in parallel on all cores (ADVECT_LAB_THREADS=N limits them to N threads), with the\n"
    "same results on any number. Defaults: sine, periodic, c = 0.8, T = 1, J0 = 40, K = 7. Prints each scheme's\n"
    "orders on the finest pair of grids and writes, in DIR:\n"
    "  convergence.csv             every scheme on every grid, one header line, full precision\n"
    "  data/convergence_l2.csv     dx and the L2 error, one block per scheme\n"
    "  figures.gp                  the gnuplot script that draws the figure\n"
    "  figures/convergence.png     the L2 error against dx, log-log, with reference slopes 1 and 2\n"
    "The figure needs gnuplot with its pngcairo terminal (Debian: gnuplot-nox).";

constexpr std::string_view l2_data = "data/convergence_l2.csv";
constexpr std::string_view convergence_figure = "figures/convergence.png";

// One scheme on one grid of the study: its error at T there and on the
// grid before, whose errors give the orders.
struct grid_row {
    const lab::scheme_outcome* outcome;
    const lab::study_grid* grid;
    const lab::level_measures* coarser; // none on the coarsest grid
    const lab::level_measures* measures;
    std::string diverged; // the grids it diverged on, for the console
};

using grid_column = lab::row_column<grid_row>;
using cell = lab::table_cell;

template <std::size_t norm>
cell error_cell(const grid_row& row)
{
    return lab::number_cell(lab::tabled(*row.measures, row.measures->*lab::error_norms[norm].error->cell));
}

template <std::size_t norm>
cell order_cell(const grid_row& row)
{
    if (!row.coarser)
        return {};
    return lab::number_cell(lab::observed_order(*row.coarser, *row.measures, lab::error_norms[norm]));
}

template <std::size_t norm>
constexpr grid_column error_column{.csv_name = lab::error_norms[norm].error->csv_name,
                                   .title = lab::error_norms[norm].error->title, .cell = error_cell<norm>};

template <std::size_t norm>
constexpr grid_column order_column{.csv_name = lab::error_norms[norm].order_csv_name,
                                   .title = lab::error_norms[norm].order_title, .cell = order_cell<norm>};

// convergence.csv: every scheme on every grid.
constexpr std::array grid_columns{
    grid_column{.csv_name = "scheme", .title = "",
                .cell = [](const grid_row& row) -> cell { return row.outcome->name; }},
    grid_column{.csv_name = "points", .title = "",
                .cell = [](const grid_row& row) -> cell {
                    return static_cast<long long>(row.grid->settings.intervals);
                }},
    grid_column{.csv_name = "grid_spacing", .title = "",
                .cell = [](const grid_row& row) -> cell { return row.grid->grid.grid_spacing; }},
    grid_column{.csv_name = "courant_number", .title = "",
                .cell = [](const grid_row& row) -> cell { return row.grid->settings.courant_number; }},
    grid_column{.csv_name = "steps", .title = "",
                .cell = [](const grid_row& row) -> cell { return static_cast<long long>(row.grid->grid.steps); }},
    grid_column{.csv_name = "end_time", .title = "",
                .cell = [](const grid_row& row) -> cell { return row.grid->grid.end_time; }},
    grid_column{.csv_name = "status", .title = "",
                .cell = [](const grid_row& row) -> cell { return std::string(status_text(*row.measures)); }},
    error_column<0>, error_column<1>, error_column<2>, order_column<0>, order_column<1>, order_column<2>,
};

// The console's table: each scheme's orders on the finest pair of grids.
constexpr std::array finest_pair_columns{
    grid_column{.csv_name = "", .title = "scheme",
                .cell = [](const grid_row& row) -> cell { return row.outcome->title; }},
    order_column<0>, order_column<1>, order_column<2>,
    error_column<lab::error_norm_index(&lab::level_measures::l2_error)>,
    grid_column{.csv_name = "", .title = "status", .cell = [](const grid_row& row) -> cell {
                    return row.diverged.empty() ? "ok" : "diverged on J = " + row.diverged;
                }},
};

// A grid whose steps do not reach T exactly ends at the nearest whole step,
// and its error is then measured at that time.
void note_end_times(const std::vector<lab::study_grid>& grids)
{
    for (const lab::study_grid& study : grids) {
        const double asked = study.settings.end_time;
        if (std::fabs(study.grid.end_time - asked) <= 1e-12 * asked)
            continue;
        lab_output::report("note: on J = " + std::to_string(study.settings.intervals) + ", T = " + lab::number_apart(asked, study.grid.end_time)
               + " is not a whole number of steps of dt = " + lab::console_number(study.grid.time_step) + "; that run ends at T = "
               + lab::number_apart(study.grid.end_time, asked) + " (" + std::to_string(study.grid.steps) + " steps)");
    }
}

// "160, 320": the grids on which scheme s's measures at T are so.
std::string grids_where(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes, std::size_t s,
                        const auto& holds)
{
    std::string list;
    for (std::size_t g = 0; g < grids.size(); ++g)
        if (holds(outcomes[g][s].outputs.back()))
            list += (list.empty() ? "" : ", ") + std::to_string(grids[g].settings.intervals);
    return list;
}

std::string diverged_grids(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes, std::size_t s)
{
    return grids_where(grids, outcomes, s, [](const lab::level_measures& measures) { return !measures.finite; });
}

std::string format_convergence_csv(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes)
{
    std::vector<grid_row> rows;
    for (std::size_t s = 0; s < outcomes.front().size(); ++s)
        for (std::size_t g = 0; g < grids.size(); ++g)
            rows.push_back({.outcome = &outcomes[g][s], .grid = &grids[g],
                            .coarser = g > 0 ? &outcomes[g - 1][s].outputs.back() : nullptr,
                            .measures = &outcomes[g][s].outputs.back(), .diverged = {}});
    return lab::csv_table<grid_row>(grid_columns, rows);
}

std::string format_convergence_table(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes)
{
    const std::size_t finest = grids.size() - 1;
    std::vector<grid_row> rows;
    for (std::size_t s = 0; s < outcomes.front().size(); ++s)
        rows.push_back({.outcome = &outcomes[finest][s], .grid = &grids[finest],
                        .coarser = &outcomes[finest - 1][s].outputs.back(),
                        .measures = &outcomes[finest][s].outputs.back(),
                        .diverged = diverged_grids(grids, outcomes, s)});
    return aligned_table(lab::console_rows<grid_row>(finest_pair_columns, rows), 1, 0);
}

// An exact run has no point on a log axis, nor has a diverged one or one
// whose error lies beyond the double range.
bool has_plotted_l2_error(const lab::level_measures& measures)
{
    return measures.finite && measures.l2_error > 0.0 && std::isfinite(measures.l2_error);
}

std::string format_l2_data(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes)
{
    std::string data = "# dx,L2 error at T: one block per scheme, diverged runs and exact ones left out\n";
    for (std::size_t s = 0; s < outcomes.front().size(); ++s) {
        if (s > 0)
            data += "\n\n";
        data += "# " + outcomes.front()[s].title + "\n";
        for (std::size_t g = 0; g < grids.size(); ++g) {
            const lab::level_measures& measures = outcomes[g][s].outputs.back();
            if (has_plotted_l2_error(measures))
                data += lab::round_trip_text(grids[g].grid.grid_spacing) + "," + lab::round_trip_text(measures.l2_error) + "\n";
        }
    }
    return data;
}

// The reference slopes start a quarter below the smallest of the schemes'
// L2 errors on the coarsest grid; the x range fits the grid spacings; the y range stops two decades above the largest of
// them, so that a scheme whose error grows without bound leaves the figure
// rather than flattening every other curve.
std::string format_convergence_script(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes,
                                      const std::string& caption)
{
    std::vector<double> coarsest;
    for (const lab::scheme_outcome& outcome : outcomes.front())
        if (has_plotted_l2_error(outcome.outputs.back()))
            coarsest.push_back(outcome.outputs.back().l2_error);
    std::ranges::sort(coarsest);
    // A quarter of the smallest coarsest error, so that the reference slopes
    // run beside the schemes' curves and never hide under one.
    const double anchor = coarsest.empty() ? 1.0 : coarsest.front() * 0.25;
    const double ceiling = coarsest.empty() ? 10.0 : coarsest.back() * 100.0;
    const std::string dx0 = lab::round_trip_text(grids.front().grid.grid_spacing);
    // A scheme that grows leaves the top, which the others' errors set: a
    // second line of the title says where, rather than the axis running to
    // 1e+154 and the others' lines meeting in one.
    std::string above_top;
    for (std::size_t s = 0; s < outcomes.front().size(); ++s)
        if (const std::string above = grids_where(grids, outcomes, s, [ceiling](const lab::level_measures& measures) {
                return has_plotted_l2_error(measures) && measures.l2_error > ceiling;
            });
            !above.empty())
            above_top += (above_top.empty() ? "above the top: " : "; ") + outcomes.front()[s].title + " on J = " + above;

    std::string script =
        "# Draws the convergence figure from data/convergence_l2.csv. Run it with\n"
        "# gnuplot in the directory that holds it: gnuplot -d figures.gp\n"
        "set datafile separator ','\n"
        "set grid\n"
        "set terminal pngcairo noenhanced size 960,720 font ',11'\n"
        "set output " + gnuplot_string(convergence_figure) + "\n"
        "set title " + gnuplot_string("L2 error at T against dx: " + caption)
            + (above_top.empty() ? "" : " . \"\\n\" . " + gnuplot_string(above_top)) + "\n"
        "set xlabel 'dx'\nset ylabel 'L2 error'\n"
        "set logscale xy\nset format y '%.0e'\n"
        "# Below the plot in columns, so that the plot keeps the figure's width.\n"
        "set key below horizontal maxcols 4 font ',10'\n"
        "set xrange [" + lab::round_trip_text(grids.back().grid.grid_spacing / 1.25) + ":"
            + lab::round_trip_text(grids.front().grid.grid_spacing * 1.25) + "]\n"
        "set yrange [*:" + lab::round_trip_text(ceiling) + "]\n"
        "first_order(x) = " + lab::round_trip_text(anchor) + " * (x / " + dx0 + ")\n"
        "second_order(x) = " + lab::round_trip_text(anchor) + " * (x / " + dx0 + ")**2\n"
        "plot ";
    for (std::size_t s = 0; s < outcomes.front().size(); ++s) {
        const lab::scheme_outcome& outcome = outcomes.front()[s];
        std::string title = outcome.title;
        const std::string diverged = diverged_grids(grids, outcomes, s);
        if (!diverged.empty())
            title += ", diverged on J = " + diverged;
        // Each scheme a little thinner than the one before it, so that
        // schemes with the same errors (leapfrog and Lax-Wendroff on a sine)
        // show as a line inside a wider one.
        const double width = 5.0 - 3.5 * static_cast<double>(s) / static_cast<double>(outcomes.front().size());
        script += gnuplot_string(l2_data) + " index " + std::to_string(s) + " using 1:2 with linespoints linewidth "
                  + lab::console_number(width) + " pointsize 1.5 pointtype " + std::to_string(s % 13 + 1) + " "
                  + line_colour(drawn_scheme(lab::run_kind::compare, outcome)) + " title " + gnuplot_string(title)
                  + ", \\\n     ";
    }
    script += "first_order(x) with lines dashtype 2 linewidth 2 linecolor 'black' title 'slope 1', \\\n"
              "     second_order(x) with lines dashtype 3 linewidth 2 linecolor 'black' title 'slope 2'\n";
    return script;
}

} // namespace

CLI::App* add_convergence_command(CLI::App& lab, convergence_options& options)
{
    CLI::App* command = lab.add_subcommand("convergence", "run one experiment on grids refined by halves, and the orders");
    command->footer(convergence_description);
    add_experiment_options(*command, options.experiment, lab::in_convergence);
    // Only the end time is measured, and --points names the coarsest grid.
    command->get_option("--points")->description("J0: the coarsest grid, dx = 1/J0 on [0, 1], at least 4");
    add_results_option(*command, options.results_directory);
    return command;
}

lab::or_fault<lab::experiment> check_convergence_command(const convergence_options& options)
{
    return lab::choose_study(options.experiment);
}

namespace {

void warn_of_unstable_schemes(const lab::experiment& coarsest)
{
    for (const lab::lab_scheme* scheme : coarsest.schemes)
        warn_if_unstable(*scheme, coarsest.courant_number, coarsest.integrator);
}

// The study's runs, stoppable by an interrupting signal, with a progress
// line; nothing where a run did not complete, once the reason is reported.
std::optional<lab::study_outcomes> run_study(const std::vector<lab::study_grid>& grids)
{
    lab_output::catch_interrupting_signals();
    lab::run_control control;
    control.stop_requested = [] { return lab_output::interrupting_signal() != 0; };
    std::vector<lab::experiment_result> results;
    {
        const progress_line progress(control.updates, lab::study_updates(grids));
        results = lab::run_study(grids, control);
    }
    lab::study_outcomes outcomes;
    for (lab::experiment_result& result : results) {
        if (!run_completed(result))
            return std::nullopt;
        outcomes.push_back(std::move(result.schemes));
    }
    return outcomes;
}

void print_orders(const std::string& caption, const std::vector<lab::study_grid>& grids,
                  const lab::study_outcomes& outcomes)
{
    lab_output::print(caption + "; orders log2(E(J) / E(2J)) on the finest pair, J = "
                      + std::to_string(grids[grids.size() - 2].settings.intervals) + " and "
                      + std::to_string(grids.back().settings.intervals) + "\n\n");
    lab_output::print(format_convergence_table(grids, outcomes));
}

run_files study_files(const std::vector<lab::study_grid>& grids, const lab::study_outcomes& outcomes,
                      const std::string& caption)
{
    run_files files;
    files.add_table("convergence.csv", format_convergence_csv(grids, outcomes));
    files.add(std::string(l2_data), format_l2_data(grids, outcomes));
    files.figures = lab_output::figure_script{.name = std::string(figure_script_name),
                                              .text = format_convergence_script(grids, outcomes, caption),
                                              .figures = {std::string(convergence_figure)}};
    return files;
}

} // namespace

std::optional<convergence_record> run_convergence(const lab::experiment& coarsest, const convergence_options& options)
{
    warn_of_unstable_schemes(coarsest);
    std::vector<lab::study_grid> grids =
        lab::lay_out_study(coarsest, options.experiment.refinements, options.experiment.time_step_exponent);
    note_end_times(grids);
    // Every grid may march at once.
    if (!memory_available(lab::study_storage_bytes(grids)))
        return std::nullopt;
    std::optional<lab::study_outcomes> outcomes = run_study(grids);
    if (!outcomes)
        return std::nullopt;
    const std::string caption = lab::study_caption(grids, options.experiment.time_step_exponent);
    print_orders(caption, grids, *outcomes);
    run_files files = study_files(grids, *outcomes, caption);
    return convergence_record{.coarsest = coarsest, .grids = std::move(grids), .outcomes = std::move(*outcomes),
                              .files = std::move(files)};
}

int run_convergence_command(const lab::experiment& coarsest, const convergence_options& options)
{
    lab_output::result_set results(options.results_directory);
    if (!claim_results_directory(results))
        return 1;
    std::optional<convergence_record> record = run_convergence(coarsest, options);
    return record ? command_status(write_run_files(results, std::move(record->files))) : 1;
}

} // namespace advect_lab
