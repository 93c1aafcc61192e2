// advect_lab stability: how much each Fourier mode grows per step under each
// linear scheme and how fast it travels, at the user's c, and the range of c
// over which no mode grows.

#include "advect_lab/commands.h"
#include "advect_lab/console.h"
#include "advect_lab/result_texts.h"
#include "advect_lab/run_support.h"
#include "lab/stability.h"

#include <cstdio>
#include <numbers>

namespace lab {

namespace {

constexpr const char* stability_description =
    "For each linear scheme, the growth factor G(theta) per step of the Fourier mode e^{ij theta}, at 2048 points\n"
    "theta = i pi / 2048 of (0, pi] (both roots of a three-level scheme's quadratic), and reports: the largest |G|\n"
    "and the theta where it is reached; the verdict, stable where |G| <= 1 + 1e-12 at every theta, neutral where\n"
    "also |G| >= 1 - 1e-12, else unstable; and the largest c up to 3, on steps of 0.001, below which the scheme is\n"
    "stable. The phase speed of the physical mode (the root that tends to 1 as theta -> 0) relative to a is\n"
    "arg G / (-c theta). The limited schemes are nonlinear and have no G. Prints the table and writes, in DIR:\n"
    "  stability.csv                   the table, one header line, full precision\n"
    "  amplification.csv               theta, then |G| and the relative phase speed of each linear scheme\n"
    "  data/stability_diagram.csv      c, then the largest |G| of each linear scheme, 0 < c <= 3\n"
    "  figures.gp                      the gnuplot script that draws the figures\n"
    "  figures/amplification.png       |G| against theta\n"
    "  figures/phase_speed.png         the relative phase speed against theta\n"
    "  figures/stability_diagram.png   the largest |G| against c, with the line |G| = 1\n"
    "The figures need gnuplot with its pngcairo terminal (Debian: gnuplot-nox).";

constexpr std::string_view amplification_file = "amplification.csv";
constexpr std::string_view diagram_file = "data/stability_diagram.csv";
constexpr std::string_view amplification_figure = "figures/amplification.png";
constexpr std::string_view phase_figure = "figures/phase_speed.png";
constexpr std::string_view diagram_figure = "figures/stability_diagram.png";

scheme_stability analyse(const lab_scheme& scheme, double c)
{
    scheme_stability analysis{.scheme = &scheme, .growth = {}, .curves = {}, .diagram = {},
                              .courant_max = nonlinear_courant_max};
    if (!scheme.linear)
        return analysis;
    analysis.growth = find_largest_growth(scheme.amplification, c);
    analysis.curves = trace_modes(scheme.amplification, c);
    analysis.diagram = stability_diagram(scheme.amplification);
    analysis.courant_max = stable_courant_max(analysis.diagram);
    return analysis;
}

std::string csv_field(std::string_view text)
{
    return text.find(',') == std::string_view::npos ? std::string(text) : "\"" + std::string(text) + "\"";
}

} // namespace

std::string_view verdict_of(const scheme_stability& analysis)
{
    return analysis.scheme->linear ? verdict_text(analysis.growth.verdict) : nonlinear_verdict;
}

namespace {

std::string format_stability_csv(const std::vector<scheme_stability>& analyses, double c)
{
    std::string csv = "scheme,courant_number,largest_amplification,at_theta,verdict,stable_courant_max\n";
    for (const scheme_stability& analysis : analyses) {
        csv += std::string(analysis.scheme->name) + "," + round_trip_text(c) + ",";
        if (analysis.scheme->linear)
            csv += round_trip_text(analysis.growth.amplification) + "," + round_trip_text(analysis.growth.at_theta);
        else
            csv += ",";
        csv += "," + csv_field(verdict_of(analysis)) + "," + round_trip_text(analysis.courant_max) + "\n";
    }
    return csv;
}

std::string format_stability_table(const std::vector<scheme_stability>& analyses)
{
    std::vector<std::vector<std::string>> rows{
        {"scheme", "verdict", "largest |G|", "at theta/pi", "stable for c up to"}};
    for (const scheme_stability& analysis : analyses) {
        std::vector<std::string> row{std::string(analysis.scheme->title), std::string(verdict_of(analysis))};
        if (analysis.scheme->linear) {
            row.push_back(console_number(analysis.growth.amplification));
            row.push_back(console_number(analysis.growth.at_theta / std::numbers::pi));
        } else {
            row.insert(row.end(), {"", ""});
        }
        row.push_back(console_number(analysis.courant_max));
        rows.push_back(std::move(row));
    }
    return aligned_table(rows, 2, 0);
}

std::vector<const scheme_stability*> linear_ones(const std::vector<scheme_stability>& analyses)
{
    std::vector<const scheme_stability*> linear;
    for (const scheme_stability& analysis : analyses)
        if (analysis.scheme->linear)
            linear.push_back(&analysis);
    return linear;
}

std::string format_amplification_csv(const std::vector<const scheme_stability*>& linear)
{
    std::string csv = "theta";
    for (const scheme_stability* analysis : linear)
        csv += "," + std::string(analysis->scheme->name) + "_amplification," + std::string(analysis->scheme->name)
               + "_phase_speed";
    csv += "\n";
    for (int i = 1; i <= theta_samples; ++i) {
        csv += round_trip_text(sampled_theta(i));
        const auto at = static_cast<std::size_t>(i - 1);
        for (const scheme_stability* analysis : linear) {
            csv += ',';
            csv += round_trip_text(analysis->curves.amplification[at]);
            csv += ',';
            csv += round_trip_text(analysis->curves.phase_speed[at]);
        }
        csv += "\n";
    }
    return csv;
}

std::string format_diagram_data(const std::vector<const scheme_stability*>& linear)
{
    std::string data = "courant_number";
    for (const scheme_stability* analysis : linear)
        data += "," + std::string(analysis->scheme->name);
    data += "\n";
    for (int k = 1; k <= courant_samples; ++k) {
        data += round_trip_text(sampled_courant(k));
        for (const scheme_stability* analysis : linear) {
            data += ',';
            data += round_trip_text(analysis->diagram[static_cast<std::size_t>(k - 1)]);
        }
        data += "\n";
    }
    return data;
}

// The reference line first, underneath, then one curve per linear scheme from
// columns first, first + step, ... of `file`, each a little narrower than the
// one before, so that curves that coincide (leapfrog's and the rhombus
// scheme's |G| = 1, on the reference) stay visible as nested bands.
std::string curves_plot(const std::vector<const scheme_stability*>& linear, std::string_view file,
                        std::string_view x, int first, int step, std::string_view reference)
{
    std::string plot = "plot " + std::string(reference);
    for (std::size_t s = 0; s < linear.size(); ++s) {
        const int column = first + step * static_cast<int>(s);
        const double width = 1.5 + 0.5 * static_cast<double>(linear.size() - 1 - s);
        plot += ", \\\n     " + gnuplot_string(file) + " skip 1 using " + std::string(x) + ":" + std::to_string(column)
                + " with lines linewidth " + round_trip_text(width) + " " + scheme_colour(s) + " title "
                + gnuplot_string(linear[s]->scheme->title);
    }
    return plot + "\n";
}

std::string format_stability_script(const std::vector<const scheme_stability*>& linear, double c)
{
    const std::string at_c = "c = " + gnuplot_text(round_trip_text(c));
    std::string script =
        "# Draws the stability figures from amplification.csv and data/. Run it\n"
        "# with gnuplot in the directory that holds them: gnuplot -d figures.gp\n"
        "set datafile separator ','\n"
        "set grid\n"
        "set terminal pngcairo noenhanced size 960,600 font ',11'\n"
        "set key outside right top\n"
        "set xlabel 'theta / pi'\n"
        "set xrange [0:1]\n"
        "set offsets 0, 0, graph 0.05, graph 0.05\n";

    script += "\nset output " + gnuplot_string(amplification_figure) + "\n"
              "set title 'Growth per step |G| of the mode e^(ij theta), largest root, " + at_c + "'\n"
              "set ylabel '|G|'\n";
    script += curves_plot(linear, amplification_file, "($1/pi)", 2, 2,
                          "1 with lines dashtype 2 linecolor 'black' title '|G| = 1'");

    script += "\nset output " + gnuplot_string(phase_figure) + "\n"
              "set title 'Phase speed of the physical mode relative to a, arg G / (-c theta), " + at_c + "'\n"
              "set ylabel 'relative phase speed'\n";
    script += curves_plot(linear, amplification_file, "($1/pi)", 3, 2,
                          "1 with lines dashtype 2 linecolor 'black' title 'exact'");

    script += "\nset output " + gnuplot_string(diagram_figure) + "\n"
              "set title 'Stability diagram: largest |G| over theta against c'\n"
              "set xlabel 'c'\nset ylabel 'largest |G|'\n"
              "set xrange [0:3]\nset logscale y\nset offsets 0, 0, 0, 0\n";
    script += curves_plot(linear, diagram_file, "1", 2, 1,
                          "1 with lines dashtype 2 linewidth 2 linecolor 'black' title '|G| = 1'");
    return script;
}

} // namespace

void warn_if_unstable(const lab_scheme& scheme, double c)
{
    if (const std::optional<std::string> warning = instability_warning(scheme, c))
        warn(*warning);
}

CLI::App* add_stability_command(CLI::App& lab, stability_options& options)
{
    CLI::App* command = lab.add_subcommand("stability", "the growth and phase speed of each scheme's Fourier modes");
    command->footer(stability_description);
    add_scheme_option(*command, options.schemes);
    add_courant_option(*command, options.courant_number);
    add_results_option(*command, options.results_directory);
    return command;
}

std::optional<std::string> check_stability_command(const stability_options& options)
{
    std::string why_not;
    if (!choose_schemes(options.schemes, why_not))
        return why_not;
    return std::nullopt;
}

stability_record run_stability(const stability_options& options)
{
    std::string why_not;
    const std::vector<const lab_scheme*> schemes = *choose_schemes(options.schemes, why_not);
    const double c = options.courant_number;
    stability_record record{.courant_number = c, .every_scheme = options.schemes.empty(), .analyses = {}, .files = {}};
    for (const lab_scheme* scheme : schemes)
        record.analyses.push_back(analyse(*scheme, c));
    const std::vector<const scheme_stability*> linear = linear_ones(record.analyses);

    print("Fourier modes at c = " + round_trip_text(c) + ", theta = i pi / " + std::to_string(theta_samples) + " for i = 1.."
          + std::to_string(theta_samples) + "; stable range on c = 0.001..3 in steps of 0.001\n\n");
    print(format_stability_table(record.analyses));

    record.files.add_table("stability.csv", format_stability_csv(record.analyses, c));
    // Nonlinear schemes alone have a table and nothing to draw.
    if (!linear.empty()) {
        record.files.add(std::string(amplification_file), format_amplification_csv(linear));
        record.files.add(std::string(diagram_file), format_diagram_data(linear));
        record.files.figures = figure_script{.name = std::string(figure_script_name),
                                             .text = format_stability_script(linear, c),
                                             .figures = {std::string(amplification_figure), std::string(phase_figure),
                                                         std::string(diagram_figure)}};
    }
    return record;
}

int run_stability_command(const stability_options& options)
{
    result_set results(options.results_directory);
    if (!claim_results_directory(results))
        return 1;
    return command_status(write_run_files(results, run_stability(options).files));
}

} // namespace lab
