// advect_lab report: the lab's experiments, each into a directory of its own,
// and one page that shows every table, figure and animation of the run.

#include "advect_lab/commands.h"
#include "advect_lab/console.h"
#include "advect_lab/figure_check.h"
#include "advect_lab/interruption.h"
#include "advect_lab/report_page.h"
#include "advect_lab/result_set.h"
#include "advect_lab/result_texts.h"
#include "lab/program_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

namespace lab {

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

// A table's CSV as rows, its cells found by their column's title.
struct csv_table {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;

    explicit csv_table(std::string_view text)
    {
        rows = csv_rows(text);
        if (!rows.empty()) {
            titles = rows.front();
            rows.erase(rows.begin());
        }
    }
    std::string cell(const std::vector<std::string>& row, std::string_view title) const
    {
        const auto at = std::ranges::find(titles, title);
        const auto column = static_cast<std::size_t>(at - titles.begin());
        return at != titles.end() && column < row.size() ? row[column] : std::string{};
    }
    double number(const std::vector<std::string>& row, std::string_view title) const
    {
        const std::string text = cell(row, title);
        return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
    }
    // The rows of each value of the column, in the order they first appear.
    std::vector<std::vector<const std::vector<std::string>*>> groups(std::string_view title) const
    {
        std::vector<std::string> keys;
        std::vector<std::vector<const std::vector<std::string>*>> grouped;
        for (const std::vector<std::string>& row : rows) {
            const std::string key = cell(row, title);
            const auto at = std::ranges::find(keys, key);
            if (at == keys.end()) {
                keys.push_back(key);
                grouped.emplace_back();
            }
            grouped[static_cast<std::size_t>(std::ranges::find(keys, key) - keys.begin())].push_back(&row);
        }
        return grouped;
    }
};

std::optional<std::string> read_text(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return file.bad() ? std::nullopt : std::optional<std::string>{text.str()};
}

// With the fewest significant digits, three at least, that tell them apart,
// so that a sentence never calls two different numbers the same.
std::pair<std::string, std::string> number_texts(double a, double b)
{
    const auto text = [](double value, int digits) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        return std::string(buffer);
    };
    int digits = 3;
    while (digits < 17 && a != b && text(a, digits) == text(b, digits))
        ++digits;
    return {text(a, digits), text(b, digits)};
}

std::string number_text(double value)
{
    return number_texts(value, value).first;
}

// Within rounding of each other, relative to the larger.
bool nearly_equal(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// "falls from 1 to 0.982 by t = 1", "stays at 0 up to t = 1"; without the
// time where `time` is empty.
std::string change_text(double from, double to, const std::string& time)
{
    const auto [from_text, to_text] = number_texts(from, to);
    const bool stays = nearly_equal(from, to);
    const std::string when = time.empty() ? "" : (stays ? " up to t = " : " by t = ") + time;
    if (from == to)
        return "stays at " + from_text + when;
    if (stays)
        return "stays at " + from_text + " to rounding (" + to_text + ")" + when;
    return std::string(to > from ? "rises" : "falls") + " from " + from_text + " to " + to_text + when;
}

// What the figures of one scheme show, from its rows of the comparison table
// (one per output time): every number in it is the table's.
std::string scheme_paragraph(const csv_table& table, const std::vector<const std::vector<std::string>*>& rows)
{
    const std::vector<std::string>& first = *rows.front();
    const auto last_ok = std::ranges::find_if(rows.rbegin(), rows.rend(),
                                              [&](const auto* row) { return table.cell(*row, "status") == "ok"; });
    if (last_ok == rows.rend())
        return "No output time has finite values.";
    const std::vector<std::string>& last = **last_ok;
    const std::string time = table.cell(last, "time");
    std::string text;
    const auto diverged = std::ranges::find_if(rows, [&](const auto* row) { return table.cell(*row, "status") == "diverged"; });
    if (diverged != rows.end())
        text += "It diverges: at t = " + table.cell(**diverged, "time")
                + " its values are no longer finite, and the figures end at t = " + time + ". ";

    const double largest0 = table.number(first, "largest_value");
    const double largest = table.number(last, "largest_value");
    const double smallest0 = table.number(first, "smallest_value");
    const double smallest = table.number(last, "smallest_value");
    const double variation0 = table.number(first, "total_variation");
    const double variation = table.number(last, "total_variation");
    text += "Its largest value " + change_text(largest0, largest, time) + ", and its smallest "
            + change_text(smallest0, smallest, "") + ". Its total variation "
            + change_text(variation0, variation, "");
    const double scale = std::max(1.0, largest0 - smallest0);
    const bool new_extremes = largest > largest0 + 1e-12 * scale || smallest < smallest0 - 1e-12 * scale;
    if (std::max(std::fabs(largest), std::fabs(smallest)) > 10.0 * std::max(std::fabs(largest0), std::fabs(smallest0)))
        text += ": it grows far beyond the profile's values";
    else if (new_extremes)
        text += ": it leaves the profile's range, the ripples of a scheme that is not monotone";
    else if (variation < variation0 && !nearly_equal(variation, variation0))
        text += ": with no new extreme and less variation, it smears the profile";
    else
        text += ": it stays within the profile's range";
    text += ". Its largest error at t = " + time + " is "
            + number_text(table.number(last, "largest_error")) + " and its L1 error "
            + number_text(table.number(last, "l1_error")) + "; ";
    const double mass_change = table.number(last, "mass_change");
    const double mass = table.number(last, "mass");
    text += nearly_equal(mass - mass_change, mass)
                ? "its mass " + number_text(mass) + " is kept to rounding (change " + number_text(mass_change) + ")."
                : "its mass changes by " + number_text(mass_change) + " to " + number_text(mass)
                      + ", against an exact integral of " + number_text(table.number(last, "exact_integral")) + ".";
    return text;
}

// The figures a section's script draws, in its order, that are in place and
// complete; relative to the page.
std::vector<std::string> drawn_figures(const fs::path& results, const std::string& section)
{
    std::vector<std::string> figures;
    const std::optional<std::string> script = read_text(results / section / figure_script_name);
    if (!script)
        return figures;
    std::istringstream lines(*script);
    const std::string prefix = "set output '";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(prefix) || !line.ends_with("'"))
            continue;
        const std::string name = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (figure_file_fault(results / section / name).empty()
            && std::ranges::find(figures, section + "/" + name) == figures.end())
            figures.push_back(section + "/" + name);
    }
    return figures;
}

// The section's tables, data and figure script, sorted; relative to the page.
std::vector<std::string> data_files(const fs::path& results, const std::string& section)
{
    std::vector<std::string> files;
    std::error_code failure;
    for (fs::recursive_directory_iterator it(results / section, failure), end; !failure && it != end; it.increment(failure)) {
        const fs::path& path = it->path();
        if (it->is_regular_file() && (path.extension() == ".csv" || path.extension() == ".gp"))
            files.push_back(section + "/" + path.lexically_relative(results / section).generic_string());
    }
    std::ranges::sort(files);
    return files;
}

// One experiment of the report: how it runs into its directory, and what
// its page section shows besides its tables and figures.
struct report_part {
    std::string id; // its directory in DIR, and its anchor on the page
    std::string title;
    std::string summary;
    std::vector<std::string> tables;
    std::function<int(const std::string& directory)> run;
    std::function<std::vector<std::pair<std::string, std::string>>()> settings;
    std::function<std::vector<scheme_note>(const csv_table& first_table)> notes;
};

std::vector<scheme_note> comparison_notes(const csv_table& table, std::string_view key,
                                          const std::function<std::string(const std::vector<std::string>&)>& title)
{
    std::vector<scheme_note> notes;
    for (const auto& rows : table.groups(key))
        notes.push_back({.name = table.cell(*rows.front(), key), .title = title(*rows.front()),
                         .paragraph = scheme_paragraph(table, rows)});
    return notes;
}

// A subcommand's defaults make an experiment; were they ever to fail its
// checks, the report fails rather than run something else.
int run_if_chosen(const experiment_choice& choice, const std::function<int(const experiment&)>& run)
{
    if (!choice.chosen) {
        report(choice.why_not);
        return 1;
    }
    return run(*choice.chosen);
}

std::string scheme_title_of(const std::string& name)
{
    const lab_scheme* scheme = find_scheme(name);
    return scheme ? std::string(scheme->title) : name;
}

report_part compare_part()
{
    return {
        .id = "compare",
        .title = "Every scheme on the textbook experiment",
        .summary = "advect_lab compare --animate with its defaults: each scheme marched on the same grid from the "
                   "same profile and compared at each output time with the exact solution, the profile moved by a t. "
                   "The dashed curves, and the black ones in the animations, are the exact solution.",
        .tables = {"comparison.csv"},
        .run = [](const std::string& directory) {
            compare_options options;
            options.animate = true;
            return run_if_chosen(check_compare_command(options),
                                 [&](const experiment& settings) { return run_compare_command(settings, directory); });
        },
        .settings = [] {
            compare_options options;
            options.animate = true;
            const experiment settings = *check_compare_command(options).chosen;
            const experiment_grid grid = lay_out_grid(settings);
            std::string schemes;
            for (const lab_scheme* scheme : settings.schemes)
                schemes += (schemes.empty() ? "" : ", ") + std::string(scheme->title);
            return std::vector<std::pair<std::string, std::string>>{
                {"experiment", experiment_caption(settings, grid)},
                {"schemes", schemes},
                {"profile u0(x)", settings.profile.name()},
                {"grid", "J = " + std::to_string(settings.intervals) + " intervals, dx = " + round_trip_text(grid.grid_spacing)
                             + ", " + std::to_string(grid.domain_points) + " points"},
                {"time", std::to_string(grid.steps) + " steps of dt = " + round_trip_text(grid.time_step) + " to T = "
                             + round_trip_text(grid.end_time) + ", speed a = " + round_trip_text(settings.speed)},
                {"output times", std::to_string(grid.output_levels.size()) + ", evenly spaced from t = 0 to T"},
                {"animations", std::to_string(grid.frame_levels.size()) + " levels per scheme"},
            };
        },
        .notes = [](const csv_table& table) {
            return comparison_notes(table, "scheme", [&](const std::vector<std::string>& row) {
                return scheme_title_of(table.cell(row, "scheme"));
            });
        },
    };
}

report_part programs_part()
{
    return {
        .id = "programs",
        .title = "The four programs' own cases",
        .summary = "advect_lab programs: the square pulse marched with each program's own constants and point "
                   "update, compared over its printed points with the exact pulse at t = 0, 0.2, 0.4, 0.6 and 0.8.",
        .tables = {"comparison.csv"},
        .run = [](const std::string& directory) { return run_programs_command({.results_directory = directory}); },
        .settings = [] {
            std::vector<std::pair<std::string, std::string>> settings{
                {"profile u0(x)", "square: 1 on 0.2 <= x <= 0.4, else 0"}};
            for (const program_case& program : program_cases) {
                const frame_settings& frame = program.run.frame;
                settings.emplace_back(
                    std::string(program.program),
                    std::string(program_scheme(program).title) + ": points x = 0 .. " + round_trip_text(frame.last_point * frame.grid_spacing)
                        + " with dx = " + round_trip_text(frame.grid_spacing) + ", " + std::to_string(frame.last_level)
                        + " steps of dt = " + round_trip_text(frame.time_step) + ", speed a = " + round_trip_text(frame.speed));
            }
            return settings;
        },
        .notes = [](const csv_table& table) {
            return comparison_notes(table, "program", [&](const std::vector<std::string>& row) {
                return table.cell(row, "scheme") + " (" + table.cell(row, "program") + "), c = "
                       + table.cell(row, "courant_number");
            });
        },
    };
}

// What the growth factor says of one scheme at the analysis's c.
std::string stability_paragraph(const csv_table& table, const std::vector<std::string>& row)
{
    const std::string verdict = table.cell(row, "verdict");
    const std::string c = table.cell(row, "courant_number");
    if (table.cell(row, "largest_amplification").empty())
        return "It is " + verdict + ": its flux limiter makes each step depend on the solution itself, so no one "
               "growth factor per mode describes it.";
    const std::string growth = number_text(table.number(row, "largest_amplification"));
    const std::string theta = number_text(table.number(row, "at_theta"));
    std::string text = "At c = " + c + " it is " + verdict + ": ";
    if (verdict == "unstable")
        text += "a mode grows by up to " + growth + " per step, at theta = " + theta + ".";
    else if (verdict == "weakly unstable")
        text += "no |G| exceeds 1, but two roots meet on |G| = 1, so a mode grows like n G^n.";
    else if (verdict == "neutral")
        text += "every mode keeps its size, |G| within 1e-12 of 1 at every theta (largest " + growth + ").";
    else
        text += "no mode grows, and the largest |G| is " + growth + ", at theta = " + theta + ".";
    const std::string range = table.cell(row, "stable_range");
    text += range == "none" ? " It is stable for no c in (0, 3]." : " It is stable for " + range + ".";
    return text + " Its modified equation has mu2 = " + number_text(table.number(row, "mu2")) + ", mu3 = "
           + number_text(table.number(row, "mu3")) + " and mu4 = " + number_text(table.number(row, "mu4")) + ".";
}

// How the error of one scheme falls over the study's grids.
std::string convergence_paragraph(const csv_table& table, const std::vector<const std::vector<std::string>*>& rows)
{
    const std::vector<std::string>& coarsest = *rows.front();
    const auto diverged = std::ranges::find_if(rows, [&](const auto* row) { return table.cell(*row, "status") != "ok"; });
    std::string text;
    const auto last_ok = diverged == rows.begin() ? rows.end() : diverged - 1;
    if (last_ok == rows.end())
        return "It diverges on every grid, from J = " + table.cell(coarsest, "points") + ".";
    const std::vector<std::string>& finest = **last_ok;
    const auto [from, to] = number_texts(table.number(coarsest, "l2_error"), table.number(finest, "l2_error"));
    text = "Its L2 error at T is " + from + " on J = " + table.cell(coarsest, "points") + " and " + to + " on J = "
           + table.cell(finest, "points");
    const std::string order = table.cell(finest, "l2_order");
    if (!order.empty()) {
        const double p = table.number(finest, "l2_order");
        text += "; the observed L2 order between J = " + table.cell(**(last_ok - 1), "points") + " and J = "
                + table.cell(finest, "points") + " is " + number_text(p) + " (L1 "
                + number_text(table.number(finest, "l1_order")) + ", largest error "
                + number_text(table.number(finest, "largest_order")) + ")";
        if (std::fabs(p - std::round(p)) < 0.15 && std::round(p) >= 1.0)
            text += ", close to " + number_text(std::round(p));
        else if (p < 0.0)
            text += ": the error grows as the grid is refined";
    }
    text += ".";
    if (diverged != rows.end())
        text += " It diverges on J = " + table.cell(**diverged, "points")
                + (diverged + 1 == rows.end() ? "" : " and finer") + ", where its orders are left empty.";
    return text;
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
        .tables = {"stability.csv", "dispersion.csv"},
        .run = [](const std::string& directory) {
            stability_options options;
            options.results_directory = directory;
            return run_stability_command(options);
        },
        .settings = [] {
            const stability_options options;
            return std::vector<std::pair<std::string, std::string>>{
                {"schemes", "all"},
                {"Courant number c", round_trip_text(options.courant_number)},
                {"grid", "J = " + std::to_string(options.points) + ", a = " + round_trip_text(options.speed)},
                {"sine and wave packet", "m = " + std::to_string(options.wavelength_points)
                                             + " points per wavelength, T = " + round_trip_text(options.end_time)},
            };
        },
        .notes = [](const csv_table& table) {
            std::vector<scheme_note> notes;
            for (const std::vector<std::string>& row : table.rows)
                notes.push_back({.name = table.cell(row, "scheme"), .title = scheme_title_of(table.cell(row, "scheme")),
                                 .paragraph = stability_paragraph(table, row)});
            return notes;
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
        .tables = {"convergence.csv"},
        .run = [](const std::string& directory) {
            convergence_options options;
            options.results_directory = directory;
            return run_if_chosen(check_convergence_command(options),
                                 [&](const experiment& coarsest) { return run_convergence_command(coarsest, options); });
        },
        .settings = [] {
            const convergence_options options;
            const experiment coarsest = *check_convergence_command(options).chosen;
            return std::vector<std::pair<std::string, std::string>>{
                {"experiment on the coarsest grid", experiment_caption(coarsest, lay_out_grid(coarsest))},
                {"grids", std::to_string(options.refinements) + ": J = " + std::to_string(coarsest.intervals) + " to "
                              + std::to_string(coarsest.intervals << (options.refinements - 1)) + ", each twice the one before"},
            };
        },
        .notes = [](const csv_table& table) {
            std::vector<scheme_note> notes;
            for (const auto& rows : table.groups("scheme"))
                notes.push_back({.name = table.cell(*rows.front(), "scheme"),
                                 .title = scheme_title_of(table.cell(*rows.front(), "scheme")),
                                 .paragraph = convergence_paragraph(table, rows)});
            return notes;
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
    std::vector<page_section> sections;
    for (const report_part& part : report_parts()) {
        print("\n== " + part.title + "\n\n");
        if (const int status = part.run((results / part.id).string()); status != 0)
            return status;
        page_section section{.id = part.id, .title = part.title, .summary = part.summary, .settings = part.settings(),
                             .tables = {}, .figures = drawn_figures(results, part.id), .notes = {}, .missing = {},
                             .files = data_files(results, part.id)};
        for (const std::string& table : part.tables) {
            const std::string path = part.id + "/" + table;
            const std::optional<std::string> text = read_text(results / path);
            if (!text) {
                report("cannot read " + (results / path).lexically_normal().string() + " back for the page");
                return 1;
            }
            section.tables.push_back({.path = path, .text = *text});
        }
        if (!section.tables.empty())
            section.notes = part.notes(csv_table(section.tables.front().text));
        if (section.figures.empty())
            section.missing = "No figures: gnuplot was not there to draw them.";
        sections.push_back(std::move(section));
    }

    result_set page(results);
    page.add_file("index.html", format_report_page(directory_name(results), sections));
    switch (page.commit()) {
    case commit_outcome::written:
    case commit_outcome::without_figures:
        break;
    case commit_outcome::failed:
        report(page.why());
        return 1;
    case commit_outcome::interrupted:
        end_by_interrupting_signal();
    }
    // The page's path is the last line, for the one who ran the report.
    print("\nreport: " + page.printed_path("index.html") + "\n");
    return console_failed() ? 1 : 0;
}

} // namespace lab
