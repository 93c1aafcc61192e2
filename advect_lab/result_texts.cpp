#include "advect_lab/result_texts.h"

#include "lab/palette.h"
#include "lab/program_cases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace advect_lab {

namespace {

std::string time_text(double time)
{
    return lab::console_number(time);
}

} // namespace

std::string aligned_table(const std::vector<std::vector<std::string>>& rows, std::size_t text_columns,
                          std::size_t rows_per_group)
{
    std::vector<std::size_t> widths;
    for (const std::vector<std::string>& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    std::string table;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 1 && rows_per_group > 0 && (r - 1) % rows_per_group == 0)
            table += '\n';
        std::string line;
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const std::string& cell = rows[r][i];
            const std::string padding(widths[i] - cell.size(), ' ');
            line += i < text_columns ? cell + padding : padding + cell;
            line += "  ";
        }
        line.erase(line.find_last_not_of(' ') + 1);
        table += line + '\n';
    }
    return table;
}

std::string gnuplot_text(std::string_view text)
{
    std::string safe;
    for (const char ch : text)
        // A backquote would run a command inside double quotes, @ expand a macro.
        safe += ch >= ' ' && ch <= '~' && ch != '\'' && ch != '\\' && ch != '@' && ch != '"' && ch != '`' ? ch : '?';
    return safe;
}

std::string gnuplot_string(std::string_view text)
{
    return "'" + gnuplot_text(text) + "'";
}

std::string line_colour(const lab::lab_scheme& scheme)
{
    return "linecolor rgb '" + std::string(lab::scheme_colour(scheme)) + "'";
}

const lab::lab_scheme& drawn_scheme(lab::run_kind kind, const lab::scheme_outcome& outcome)
{
    if (kind == lab::run_kind::programs)
        for (const lab::program_case& program : lab::program_cases)
            if (program.run.dialect.program_name == outcome.name)
                return lab::program_scheme(program);
    const lab::lab_scheme* scheme = lab::find_scheme(outcome.name);
    if (!scheme)
        throw std::logic_error("no scheme of the catalogue drew " + outcome.name);
    return *scheme;
}

std::string format_console_table(lab::run_kind kind, std::span<const lab::scheme_outcome> outcomes)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> titles;
    if (kind == lab::run_kind::programs)
        titles = {"program", "scheme", "c"};
    else
        titles = {"scheme"};
    titles.insert(titles.end(), {"t", "status"});
    for (const lab::measure_column& column : lab::measure_columns)
        titles.emplace_back(column.title);
    rows.push_back(titles);
    std::size_t per_group = 0;
    for (const lab::scheme_outcome& outcome : outcomes) {
        per_group = outcome.outputs.size();
        for (const lab::level_measures& measures : outcome.outputs) {
            std::vector<std::string> row;
            if (kind == lab::run_kind::programs)
                row = {outcome.name, outcome.title, lab::console_number(outcome.courant_number)};
            else
                row = {outcome.title};
            row.push_back(time_text(measures.time));
            row.emplace_back(lab::comparison_status(outcome, measures));
            for (const lab::measure_column& column : lab::measure_columns)
                row.push_back(lab::measure_text(measures, measures.*column.cell));
            rows.push_back(std::move(row));
        }
    }
    const std::size_t text_columns = kind == lab::run_kind::programs ? 2 : 1;
    return aligned_table(rows, text_columns, per_group);
}

std::string format_curve_blocks(const std::string& title, std::string_view what, std::span<const lab::sampled_curve> curves,
                                int most_points)
{
    std::string data = "# " + title + ": x, u and the exact solution, one block per " + std::string(what) + "\n";
    for (const lab::sampled_curve& curve : curves) {
        if (&curve != &curves.front())
            data += "\n\n";
        data += "# t = " + lab::round_trip_text(curve.time) + "\n";
        const std::array<std::span<const double>, 2> values{curve.u, curve.exact};
        for (const int i : lab::kept_points(values, most_points)) {
            const auto at = static_cast<std::size_t>(i);
            data += lab::round_trip_text(curve.x[at]) + "," + lab::round_trip_text(curve.u[at]) + "," + lab::round_trip_text(curve.exact[at]) + "\n";
        }
    }
    return data;
}

// The run kept these curves to the figures' size already.
std::string format_profile_data(const lab::scheme_outcome& outcome)
{
    return format_curve_blocks(outcome.title, "output time", outcome.curves, lab::figure_points);
}

std::vector<std::size_t> drawn_curves(std::size_t count)
{
    std::vector<std::size_t> drawn;
    if (count <= drawn_output_times) {
        for (std::size_t k = 0; k < count; ++k)
            drawn.push_back(k);
        return drawn;
    }
    // round(i (count - 1) / (drawn - 1)) in whole numbers.
    const std::size_t last = count - 1;
    const std::size_t steps = drawn_output_times - 1;
    for (std::size_t i = 0; i <= steps; ++i)
        drawn.push_back((i * last + steps / 2) / steps);
    return drawn;
}

bool draws_fewer_curves(const lab::scheme_outcome& outcome)
{
    return outcome.curves.size() > drawn_output_times;
}

std::string format_drawn_profile_data(const lab::scheme_outcome& outcome)
{
    std::vector<lab::sampled_curve> drawn;
    for (const std::size_t k : drawn_curves(outcome.curves.size()))
        drawn.push_back(outcome.curves[k]);
    return format_curve_blocks(outcome.title, "output time the figures draw", drawn, lab::figure_points);
}

std::string format_error_data(const lab::scheme_outcome& outcome)
{
    std::string data = "# t,largest error,L1 error\n";
    for (const lab::level_measures& measures : outcome.measured)
        if (std::isfinite(measures.largest_error) && std::isfinite(measures.l1_error))
            data += lab::round_trip_text(measures.time) + "," + lab::round_trip_text(measures.largest_error) + ","
                    + lab::round_trip_text(measures.l1_error) + "\n";
    return data;
}

std::string beyond_range_notes(std::span<const lab::scheme_outcome> outcomes)
{
    std::string notes;
    for (const lab::scheme_outcome& outcome : outcomes)
        for (const lab::level_measures& measures : outcome.outputs) {
            if (!measures.finite)
                continue;
            for (const lab::measure_column& column : lab::measure_columns)
                if (!std::isfinite(measures.*column.cell))
                    notes += "note: " + outcome.title + "'s " + std::string(column.title) + " at t = "
                             + time_text(measures.time)
                             + " is beyond the largest double, 1.8e308, although every value is finite; its cell "
                               "in the CSV is left empty\n";
        }
    return notes;
}

std::string drawn_profile_data_name(const lab::scheme_outcome& outcome)
{
    return "data/" + outcome.name + "_drawn_profiles.csv";
}

std::string profile_data_name(const lab::scheme_outcome& outcome)
{
    return "data/" + outcome.name + "_profiles.csv";
}

std::string error_data_name(const lab::scheme_outcome& outcome)
{
    return "data/" + outcome.name + "_largest_error.csv";
}

std::string figure_name(const lab::scheme_outcome& outcome)
{
    return "figures/" + outcome.name + ".png";
}

std::vector<std::string> figure_names(std::span<const lab::scheme_outcome> outcomes)
{
    std::vector<std::string> names;
    for (const lab::scheme_outcome& outcome : outcomes)
        names.push_back(figure_name(outcome));
    names.emplace_back(panels_figure);
    names.emplace_back(error_figure);
    return names;
}

namespace {

std::string scheme_title(lab::run_kind kind, const lab::scheme_outcome& outcome)
{
    if (kind == lab::run_kind::programs)
        return outcome.title + " (" + outcome.name + "), c = " + lab::console_number(outcome.courant_number);
    return outcome.title;
}

std::string diverged_note(const lab::scheme_outcome& outcome)
{
    return outcome.diverged_at ? ", diverged at t = " + time_text(*outcome.diverged_at) : "";
}

const std::string exact_key = "keyentry with lines dashtype 2 linecolor 'black' title 'exact, dashed'";

// The file a scheme's figures read its curves from.
std::string drawn_data(const lab::scheme_outcome& outcome)
{
    return gnuplot_string(draws_fewer_curves(outcome) ? drawn_profile_data_name(outcome) : profile_data_name(outcome));
}

// ", 21 of its 10001 output times" where the figure draws fewer than all.
std::string drawn_note(const lab::scheme_outcome& outcome)
{
    if (!draws_fewer_curves(outcome))
        return {};
    return ", " + std::to_string(drawn_output_times) + " of its " + std::to_string(outcome.curves.size())
           + " output times";
}

// One curve a line per drawn output time, the exact solution dashed in the
// same colour.
std::string profile_plot(const lab::scheme_outcome& outcome)
{
    const std::string data = drawn_data(outcome);
    const std::vector<std::size_t> drawn = drawn_curves(outcome.curves.size());
    std::string plot = "plot ";
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const std::string index = std::to_string(k);
        const std::string colour = std::to_string(k + 1);
        plot += data + " index " + index + " using 1:2 with lines linewidth 2 linecolor " + colour + " title 't = "
                + time_text(outcome.curves[drawn[k]].time) + "', \\\n     ";
        plot += data + " index " + index + " using 1:3 with lines dashtype 2 linecolor " + colour
                + " notitle, \\\n     ";
    }
    return plot + exact_key + "\n";
}

// The last output time's curve, or the exact solution alone where the
// scheme diverged before it.
std::string final_panel(lab::run_kind kind, const lab::scheme_outcome& outcome, double final_time)
{
    const std::string data = drawn_data(outcome);
    const bool reached = !outcome.curves.empty() && outcome.curves.back().time == final_time;
    std::string panel = "set title " + gnuplot_string(scheme_title(kind, outcome) + diverged_note(outcome)) + "\n";
    if (!reached)
        return panel + "plot " + data + " index 0 using 1:3 with lines dashtype 2 linecolor 'black' title 'exact at t = 0'\n";
    // The last curve is always among those drawn.
    const std::string index = std::to_string(drawn_curves(outcome.curves.size()).size() - 1);
    return panel + "plot " + data + " index " + index + " using 1:2 with lines linewidth 2 "
           + line_colour(drawn_scheme(kind, outcome)) + " title 't = "
           + time_text(final_time) + "', \\\n     " + data + " index " + index
           + " using 1:3 with lines dashtype 2 linecolor 'black' title 'exact'\n";
}

// The whole run, so that the axis has a length even where every scheme
// diverged before its first measured level after t = 0.
double last_time(std::span<const lab::scheme_outcome> outcomes)
{
    double time = 0.0;
    for (const lab::scheme_outcome& outcome : outcomes) {
        if (!outcome.measured.empty())
            time = std::max(time, outcome.measured.back().time);
        if (!outcome.outputs.empty())
            time = std::max(time, outcome.outputs.back().time);
    }
    return time;
}

// Whether a scheme has any error above 0 to draw on a logarithmic axis.
bool has_error_to_draw(const lab::scheme_outcome& outcome, double lab::level_measures::*error)
{
    return std::ranges::any_of(outcome.measured, [error](const lab::level_measures& f) { return f.*error > 0.0; });
}

// One panel of the error figure: one norm of the error against time for the
// schemes given, on a logarithmic axis.
struct error_panel {
    std::string title;
    std::vector<std::size_t> schemes; // indices into the run's outcomes
    std::string axis;
    double lab::level_measures::*error;
    int column; // in the error data
};

// A scheme's key in a panel: a scheme that is exact has no point on a
// logarithmic axis, and its key says so; one that diverged before any error
// showed has only its key.
std::string error_key_title(lab::run_kind kind, const lab::scheme_outcome& outcome, const error_panel& panel)
{
    const std::string title = scheme_title(kind, outcome) + diverged_note(outcome);
    return has_error_to_draw(outcome, panel.error) || outcome.diverged_at ? title
                                                                          : title + ": exactly 0, below any log axis";
}

std::string error_panel_plot(lab::run_kind kind, std::span<const lab::scheme_outcome> outcomes, const error_panel& panel)
{
    std::string plot = "set title " + gnuplot_string(panel.title) + "\nset ylabel " + gnuplot_string(panel.axis) + "\n";
    const bool nothing_to_draw = std::ranges::none_of(
        panel.schemes, [&](std::size_t i) { return has_error_to_draw(outcomes[i], panel.error); });
    // With nothing to draw, an empty curve gives the axes their ranges.
    plot += nothing_to_draw ? "set yrange [1e-16:1]\nplot NaN notitle, " : "set autoscale yfix\nplot ";
    const std::string column = std::to_string(panel.column);
    for (std::size_t n = 0; n < panel.schemes.size(); ++n) {
        const std::size_t i = panel.schemes[n];
        const lab::scheme_outcome& outcome = outcomes[i];
        const std::string title = error_key_title(kind, outcome, panel);
        const std::string colour = line_colour(drawn_scheme(kind, outcome));
        if (!has_error_to_draw(outcome, panel.error))
            plot += "keyentry with lines linewidth 2 " + colour + " title " + gnuplot_string(title);
        else
            plot += gnuplot_string(error_data_name(outcome)) + " using 1:($" + column + " > 0 ? $" + column
                    + " : NaN) with lines linewidth 2 " + colour + " title " + gnuplot_string(title);
        plot += n + 1 < panel.schemes.size() ? ", \\\n     " : "\n";
    }
    return plot;
}

// The panels: the largest error of the schemes that stay bounded, on their
// own scale; that of the schemes that grow without bound beside them, whose
// errors would flatten every other curve; and the L1 error, which tells the
// bounded schemes apart where the largest error at a jump is about 0.5 for
// every one of them.
std::vector<error_panel> error_panels(std::span<const lab::scheme_outcome> outcomes)
{
    std::vector<std::size_t> bounded;
    std::vector<std::size_t> growing;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        (grows_past_profile(outcomes[i]) ? growing : bounded).push_back(i);
    std::vector<error_panel> panels;
    if (!bounded.empty())
        panels.push_back({.title = growing.empty() ? "largest error" : "largest error of the schemes that stay bounded",
                          .schemes = bounded, .axis = "largest |u - exact|", .error = &lab::level_measures::largest_error, .column = 2});
    if (!growing.empty())
        panels.push_back({.title = "largest error of the schemes that grow without bound",
                          .schemes = growing, .axis = "largest |u - exact|", .error = &lab::level_measures::largest_error, .column = 2});
    const std::vector<std::size_t>& l1_schemes = bounded.empty() ? growing : bounded;
    panels.push_back({.title = bounded.empty() || growing.empty() ? "L1 error" : "L1 error of the schemes that stay bounded",
                      .schemes = l1_schemes, .axis = "L1 = dx sum |u - exact|", .error = &lab::level_measures::l1_error, .column = 3});
    return panels;
}

// The error figure is 1120 px wide and its keys end at its right edge: the
// plots end where the longest key starts, at about 6.6 px a character of the
// 10-point font and 70 px for the line's sample, so that no key runs into a
// plot; at 0.70 of the width, where every key is short.
std::string error_plot_right_edge(lab::run_kind kind, std::span<const lab::scheme_outcome> outcomes,
                                  std::span<const error_panel> panels)
{
    std::size_t longest = 0;
    for (const error_panel& panel : panels)
        for (const std::size_t i : panel.schemes)
            longest = std::max(longest, error_key_title(kind, outcomes[i], panel).size());
    const double key_start = 1.0 - (6.6 * static_cast<double>(longest) + 70.0) / 1120.0;
    return lab::round_trip_text(std::min(0.70, std::floor(key_start * 100.0) / 100.0));
}

} // namespace

std::string gnuplot_title(std::string_view title, std::string_view caption)
{
    // gnuplot_text leaves no quote or backslash of its own in the string.
    return "\"" + gnuplot_text(title) + (caption.empty() ? "" : "\\n" + gnuplot_text(caption)) + "\"";
}

std::string format_figure_script(lab::run_kind kind, std::span<const lab::scheme_outcome> outcomes, const std::string& caption)
{
    std::string script =
        "# Draws the run's figures from the files under data/. Run it with\n"
        "# gnuplot in the directory that holds them: gnuplot -d figures.gp\n"
        "set datafile separator ','\n"
        "set grid\n"
        "# Room above and below, so that a curve along its extreme stays visible.\n"
        "set offsets 0, 0, graph 0.05, graph 0.05\n";

    script += "\nset terminal pngcairo noenhanced size 960,600 font ',11'\n"
              "set xlabel 'x'\nset ylabel 'u'\nset key outside right top\n";
    for (const lab::scheme_outcome& outcome : outcomes) {
        script += "\nset output " + gnuplot_string(figure_name(outcome)) + "\n";
        script += "set title "
                  + gnuplot_title(scheme_title(kind, outcome) + diverged_note(outcome) + drawn_note(outcome), caption)
                  + "\n";
        script += profile_plot(outcome);
    }

    // Panels in a grid as near square as the count allows.
    const int count = static_cast<int>(outcomes.size());
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    const int rows = (count + columns - 1) / columns;
    double final_time = 0.0;
    for (const lab::scheme_outcome& outcome : outcomes)
        if (!outcome.outputs.empty())
            final_time = std::max(final_time, outcome.outputs.back().time);
    const std::string panel_title =
        kind == lab::run_kind::programs ? "t = " + time_text(final_time) : "t = " + time_text(final_time) + ": " + caption;
    script += "\nset terminal pngcairo noenhanced size " + std::to_string(480 * columns) + ","
              + std::to_string(360 * rows + 40) + " font ',10'\n"
              "set output " + gnuplot_string(panels_figure) + "\n"
              "set key inside left top\n"
              "set multiplot layout " + std::to_string(rows) + "," + std::to_string(columns) + " title "
              + gnuplot_string(panel_title) + "\n";
    for (const lab::scheme_outcome& outcome : outcomes)
        script += final_panel(kind, outcome, final_time);
    script += "unset multiplot\n";

    const std::vector<error_panel> panels = error_panels(outcomes);
    script += "\nset terminal pngcairo noenhanced size 1120," + std::to_string(300 * panels.size() + 60) + " font ',10'\n"
              "set output " + gnuplot_string(error_figure) + "\n"
              "set xlabel 't'\n"
              "set logscale y\nset format y '%.0e'\nset xrange [0:" + lab::round_trip_text(last_time(outcomes)) + "]\n"
              "# The panels' plots share their left and right edges; the keys go beside them.\n"
              "set lmargin at screen 0.08\nset rmargin at screen " + error_plot_right_edge(kind, outcomes, panels) + "\n"
              "set key outside right top\n"
              "set multiplot layout " + std::to_string(panels.size()) + ",1 title "
              + gnuplot_title("Errors over the domain against time", caption) + "\n";
    for (const error_panel& panel : panels)
        script += error_panel_plot(kind, outcomes, panel);
    script += "unset multiplot\n";
    return script;
}

} // namespace advect_lab
