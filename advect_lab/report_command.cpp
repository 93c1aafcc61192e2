// advect_lab report: the lab's experiments, each into a directory of its own,
// and one page that shows every table, figure and animation of the run.

#include "advect_lab/commands.h"
#include "advect_lab/report_texts.h"
#include "lab_output/console.h"
#include "lab_output/interruption.h"
#include "lab_output/report_page.h"
#include "lab_output/figure_drawing.h"
#include "lab_output/result_set.h"
#include "advect_lab/result_texts.h"
#include "advect_lab/run_support.h"
#include "lab/convergence_study.h"
#include "lab/program_cases.h"
#include "lab/convergence_study.h"
#include "lab/stability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace advect_lab {

namespace fs = std::filesystem;

namespace {

constexpr const char* report_description =
    "Runs, each into a directory of its own in DIR, with their defaults:\n"
    "  compare/      advect_lab compare --animate: every scheme on the textbook experiment, with animations\n"
    "  stability/    advect_lab stability: each linear scheme's growth factor per Fourier mode at c = 0.8\n"
    "  convergence/  advect_lab convergence: the errors and observed orders under refinement\n"
    "  programs/     advect_lab programs: the four programs' own cases\n"
    "and writes DIR/index.html, one page with every run's settings, tables, figures and animations and a note\n"
    "per scheme on what they show. The page needs neither a network nor a script, and every path in it is\n"
    "relative: the directory can be moved or zipped and still opens in a browser. Its path is the last line\n"
    "printed.";

// A run's files, each under the section's directory, into the report's one
// set, and its figure script, whose figures gnuplot draws in that directory.
void add_section_files(lab_output::result_set& page, const std::string& id, const run_files& files,
                       std::vector<lab_output::figure_script>& scripts)
{
    for (const auto& [name, bytes] : files.files)
        page.add_file(id + "/" + name, bytes);
    if (files.figures) {
        lab_output::figure_script script = *files.figures;
        script.name = id + "/" + script.name;
        for (std::string& figure : script.figures)
            figure = id + "/" + figure;
        scripts.push_back(std::move(script));
    }
}

// Gives the section the run's tables, the figures drawn and the data behind
// them, all relative to the page, as the record names them.
void show_section_files(const run_files& files, bool figures_drawn, lab_output::page_section& section)
{
    for (const std::string& table : files.tables)
        section.tables.push_back({.path = section.id + "/" + table, .text = std::string(files.bytes(table))});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files.files)
        names.push_back(name);
    if (files.figures) {
        names.push_back(files.figures->name);
        if (figures_drawn)
            for (const std::string& figure : files.figures->figures)
                section.figures.push_back(section.id + "/" + figure);
    }
    for (const std::string& name : names) {
        const std::string extension = fs::path(name).extension().string();
        if (extension == ".csv" || extension == ".gp")
            section.files.push_back(section.id + "/" + name);
    }
    std::ranges::sort(section.files);
    if (section.figures.empty()) {
        section.missing = "No figures: gnuplot was not there to draw them.";
        // Nor any animation, so the settings name none.
        std::erase_if(section.settings, [](const auto& setting) { return setting.first == "animations"; });
    }
}

// One experiment of the report: what its page section says of it, and how
// it runs and fills the section from the run's record.
struct report_part {
    std::string id; // its directory in DIR, and its anchor on the page
    std::string title;
    std::string summary;
    // The run's files, the tables the page shows among them; none where the
    // run failed, once that is reported.
    std::function<std::optional<run_files>(lab_output::page_section& section)> run;
    // The memory its run needs, checked for every part before the first
    // runs; none where the run's own check suffices (it needs little).
    std::function<std::size_t()> memory = [] { return std::size_t{0}; };
};

// A subcommand's defaults make an experiment; were they ever to fail its
// checks, the report fails rather than run something else.
std::optional<lab::experiment> default_experiment(lab::or_fault<lab::experiment> chosen)
{
    if (!chosen) {
        lab_output::report(lab::fault_text(chosen.why_not()));
        return std::nullopt;
    }
    return std::move(*chosen);
}

std::vector<std::pair<std::string, std::string>> compare_settings(const compare_record& record)
{
    const lab::experiment& settings = record.settings;
    const lab::experiment_grid& grid = record.grid;
    std::string schemes;
    for (const lab::lab_scheme* scheme : settings.schemes)
        schemes += (schemes.empty() ? "" : ", ") + std::string(scheme->title);
    return {
        {"experiment", experiment_caption(settings, grid)},
        {"schemes", schemes},
        {"profile u0(x)", settings.profile.name()},
        {"grid", "J = " + std::to_string(settings.intervals) + " intervals, dx = " + lab::console_number(grid.grid_spacing)
                     + ", " + std::to_string(grid.domain_points) + " points"},
        {"time", std::to_string(grid.steps) + " steps of dt = " + lab::console_number(grid.time_step) + " to T = "
                     + lab::console_number(grid.end_time) + ", speed a = " + lab::console_number(settings.speed)},
        {"output times", std::to_string(grid.output_levels.size()) + ", evenly spaced from t = 0 to T"},
        {"animations", std::to_string(grid.frame_levels.size()) + " levels per scheme"},
    };
}

// The report's comparison: compare --animate with its defaults.
lab::or_fault<lab::experiment> report_comparison()
{
    compare_options options;
    options.animate = true;
    return check_compare_command(options);
}

report_part compare_part()
{
    return {
        .id = "compare",
        .title = "Every scheme on the textbook experiment",
        .summary = "advect_lab compare --animate with its defaults: each scheme marched on the same grid from the "
                   "same profile and compared at each output time with the exact solution, the profile moved by a t. "
                   "The dashed curves, and the black ones in the animations, are the exact solution.",
        .run = [](lab_output::page_section& section) -> std::optional<run_files> {
            const std::optional<lab::experiment> settings = default_experiment(report_comparison());
            const std::optional<compare_record> record = settings ? run_compare(*settings) : std::nullopt;
            if (!record)
                return std::nullopt;
            section.settings = compare_settings(*record);
            for (const lab::scheme_outcome& outcome : record->outcomes)
                section.notes.push_back({.name = outcome.name, .title = outcome.title,
                                         .paragraph = scheme_paragraph(outcome)});
            return record->files;
        },
        .memory = [] {
            const lab::or_fault<lab::experiment> settings = report_comparison();
            return settings ? comparison_memory_bytes(*settings, lay_out_grid(*settings)) : std::size_t{0};
        },
    };
}

std::vector<std::pair<std::string, std::string>> programs_settings()
{
    std::vector<std::pair<std::string, std::string>> settings{{"profile u0(x)", "square: 1 on 0.2 <= x <= 0.4, else 0"}};
    for (const lab::program_case& program : lab::program_cases) {
        const common::frame_settings& frame = program.run.frame;
        settings.emplace_back(
            std::string(program.run.dialect.program_name),
            std::string(program_scheme(program).title) + ": points x = 0 .. " + lab::console_number(frame.last_point * frame.grid_spacing)
                + " with dx = " + lab::console_number(frame.grid_spacing) + ", " + std::to_string(frame.last_level)
                + " steps of dt = " + lab::console_number(frame.time_step) + ", speed a = " + lab::console_number(frame.speed));
    }
    return settings;
}

report_part programs_part()
{
    return {
        .id = "programs",
        .title = "The four programs' own cases",
        .summary = "advect_lab programs: the square pulse marched with each program's own constants and point "
                   "update, compared over its printed points with the exact pulse at t = 0, 0.2, 0.4, 0.6 and 0.8.",
        .run = [](lab_output::page_section& section) -> std::optional<run_files> {
            const std::optional<programs_record> record = run_programs();
            if (!record)
                return std::nullopt;
            section.settings = programs_settings();
            for (const lab::scheme_outcome& outcome : record->outcomes)
                section.notes.push_back({.name = outcome.name,
                                         .title = outcome.title + " (" + outcome.name + "), c = "
                                                  + lab::console_number(outcome.courant_number),
                                         .paragraph = scheme_paragraph(outcome)});
            return record->files;
        },
    };
}

report_part stability_part()
{
    return {
        .id = "stability",
        .title = "Fourier modes: growth and phase speed",
        .summary = "advect_lab stability with its defaults: for each linear scheme the growth factor G(theta) per step "
                   "of the Fourier mode e^{ij theta}, its largest modulus, the relative phase speed of the physical "
                   "mode, the range of c over which no mode grows, the modified equation's mu2, mu3 and mu4, and a "
                   "sine's amplitude, phase and group velocity predicted from G and the modified equation against "
                   "runs.",
        .run = [](lab_output::page_section& section) -> std::optional<run_files> {
            const stability_record record = run_stability({});
            std::string schemes;
            for (const lab::scheme_stability& analysis : record.analyses)
                schemes += (schemes.empty() ? "" : ", ") + std::string(analysis.scheme->title);
            section.settings = {
                {"schemes", record.every_scheme ? "all" : schemes},
                {"Courant number c", lab::console_number(record.courant_number)},
                {"grid", "J = " + std::to_string(record.setting.intervals) + ", a = " + lab::console_number(record.setting.speed)},
                {"sine and wave packet", "m = " + std::to_string(record.setting.wavelength_points)
                                             + " points per wavelength, T = " + lab::console_number(record.setting.grid.end_time)
                                             + " (" + std::to_string(record.setting.grid.steps) + " steps)"},
            };
            for (const lab::scheme_stability& analysis : record.analyses)
                section.notes.push_back({.name = std::string(analysis.scheme->name),
                                         .title = std::string(analysis.scheme->title),
                                         .paragraph = stability_paragraph(analysis, record.courant_number)});
            run_files files = record.files;
            if (!files.bytes("dispersion.csv").empty())
                files.tables.emplace_back("dispersion.csv");
            return files;
        },
    };
}

report_part convergence_part()
{
    return {
        .id = "convergence",
        .title = "Convergence under refinement",
        .summary = "advect_lab convergence with its defaults: one experiment on grids that double, each scheme's error "
                   "at T on each, and the observed order log2(E(J) / E(2J)) between neighbouring grids.",
        .run = [](lab_output::page_section& section) -> std::optional<run_files> {
            const convergence_options options;
            const std::optional<lab::experiment> coarsest = default_experiment(check_convergence_command(options));
            const std::optional<convergence_record> record =
                coarsest ? run_convergence(*coarsest, options) : std::nullopt;
            if (!record)
                return std::nullopt;
            const std::vector<lab::study_grid>& grids = record->grids;
            section.settings = {
                {"experiment on the coarsest grid", experiment_caption(record->coarsest, lay_out_grid(record->coarsest))},
                {"grids", std::to_string(grids.size()) + ": J = " + std::to_string(grids.front().settings.intervals)
                              + " to " + std::to_string(grids.back().settings.intervals) + ", each twice the one before"},
            };
            for (std::size_t s = 0; s < record->outcomes.front().size(); ++s)
                section.notes.push_back({.name = record->outcomes.front()[s].name,
                                         .title = record->outcomes.front()[s].title,
                                         .paragraph = convergence_paragraph(*record, s)});
            return record->files;
        },
        .memory = [] {
            const convergence_options options;
            const lab::or_fault<lab::experiment> coarsest = check_convergence_command(options);
            return coarsest ? lab::study_storage_bytes(lab::lay_out_study(*coarsest, options.experiment.refinements,
                                                                               options.experiment.time_step_exponent))
                            : std::size_t{0};
        },
    };
}

std::vector<report_part> report_parts()
{
    return {compare_part(), stability_part(), convergence_part(), programs_part()};
}

// The results directory's own name for the page's heading: never a path
// above it, so that the page says nothing of where it was made.
std::string directory_name(const fs::path& results)
{
    const fs::path normal = (results / "").lexically_normal().parent_path();
    std::string name = normal.filename().string();
    if (name.empty() || name == "." || name == "..") {
        std::error_code ignored;
        name = fs::weakly_canonical(results, ignored).filename().string();
    }
    return name.empty() ? "/" : name;
}

} // namespace

CLI::App* add_report_command(CLI::App& lab, report_options& options)
{
    CLI::App* command = lab.add_subcommand("report", "run the lab's experiments and write one page that shows them all");
    command->footer(report_description);
    add_results_option(*command, options.results_directory);
    return command;
}

int run_report_command(const report_options& options)
{
    const fs::path results = options.results_directory.empty() ? fs::path{"."} : fs::path{options.results_directory};
    lab_output::catch_interrupting_signals();
    lab_output::result_set page(results);
    // Each section's directory, and the run's own in it, checked before the
    // first section runs.
    const std::vector<report_part> parts = report_parts();
    std::vector<std::string> subdirectories;
    for (const report_part& part : parts) {
        subdirectories.push_back(part.id);
        for (const std::string& inside : run_subdirectories)
            subdirectories.push_back(part.id + "/" + inside);
    }
    if (!page.claim(subdirectories)) {
        lab_output::report(page.why());
        return 1;
    }
    // Every section's memory, before the first runs: the sections run one
    // after another, and each keeps its files until the page is committed.
    std::size_t needed = 0;
    for (const report_part& part : parts) {
        const std::size_t memory = part.memory();
        needed = memory > std::numeric_limits<std::size_t>::max() - needed ? std::numeric_limits<std::size_t>::max()
                                                                            : needed + memory;
    }
    if (!memory_available(needed))
        return 1;
    // Every run's files, the figures and the page are one set: until it is
    // put in place, the earlier report stays whole.
    std::vector<lab_output::page_section> sections;
    std::vector<run_files> section_files;
    std::vector<lab_output::figure_script> scripts;
    for (const report_part& part : parts) {
        lab_output::print("\n== " + part.title + "\n\n");
        lab_output::page_section section{.id = part.id, .title = part.title, .summary = part.summary, .settings = {}, .tables = {},
                             .figures = {}, .notes = {}, .missing = {}, .files = {}};
        std::optional<run_files> files = part.run(section);
        if (!files)
            return 1;
        add_section_files(page, part.id, *files, scripts);
        sections.push_back(std::move(section));
        section_files.push_back(std::move(*files));
    }

    // The page shows what gnuplot drew, so it is written once the figures are.
    const lab_output::figure_drawing drawing = lab_output::draw_figures(page, scripts);
    if (!lab_output::drawn_or_reported(drawing))
        return 1;
    const bool drawn = drawing.outcome == lab_output::drawing_outcome::drawn;
    for (std::size_t i = 0; i < sections.size(); ++i)
        show_section_files(section_files[i], drawn, sections[i]);
    page.add_file("index.html", format_report_page(directory_name(results), sections));
    if (!lab_output::commit_or_report(page))
        return 1;
    for (std::size_t i = 0; i < sections.size(); ++i)
        print_where_written(page, section_files[i], drawing.outcome, sections[i].id);
    // The page's path is the last line, for the one who ran the report.
    lab_output::print("\nreport: " + page.printed_path("index.html") + "\n");
    return lab_output::console_failed() ? 1 : 0;
}

} // namespace advect_lab
