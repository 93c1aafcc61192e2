#include "compare_schemes/scheme_comparison.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// The shortest text that reads back to the same double, so that the data
// files hold every value exactly; -0 keeps its sign.
std::string exact_text(double value)
{
    std::array<char, 32> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), result.ptr};
}

std::string fixed_text(double value, int decimals)
{
    std::array<char, 400> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    return {digits.data(), result.ptr};
}

void append_cell(std::string& line, std::string_view cell)
{
    line += ',';
    line += cell;
}

std::string time_text(double time)
{
    return fixed_text(time, 1);
}

std::vector<std::string> figure_cells(const level_figures& figures, auto&& text)
{
    return {text(figures.largest_error), text(figures.l1_error),       text(figures.l2_error),
            text(figures.smallest_value), text(figures.largest_value), text(figures.mass),
            text(figures.exact_mass),     text(figures.total_variation)};
}

const std::array<std::string_view, 12> column_titles{
    "program", "scheme", "c", "t", "largest error", "L1 error", "L2 error",
    "smallest u", "largest u", "mass", "exact mass", "total variation"};

const std::array<std::string_view, 12> csv_titles{
    "program", "scheme", "courant_number", "time", "largest_error", "l1_error", "l2_error",
    "smallest_value", "largest_value", "mass", "exact_mass", "total_variation"};

} // namespace

double exact_solution(const frame_settings& frame, int j, int n)
{
    const double x = grid_position(j, frame.grid_spacing);
    const double t = static_cast<double>(n) * frame.time_step;
    const double shifted = x - frame.speed * t;
    const double tolerance = edge_tolerance * frame.grid_spacing;
    return shifted >= frame.pulse_low - tolerance && shifted <= frame.pulse_high + tolerance ? 1.0 : 0.0;
}

level_figures compare_level(const solution_grid& u, const frame_settings& frame, int last_printed_point, int n)
{
    level_figures figures{.level = n,
                          .time = static_cast<double>(n) * frame.time_step,
                          .largest_error = 0.0,
                          .l1_error = 0.0,
                          .l2_error = 0.0,
                          .smallest_value = u.at(0, n),
                          .largest_value = u.at(0, n),
                          .mass = 0.0,
                          .exact_mass = 0.0,
                          .total_variation = 0.0};
    double absolute_sum = 0.0;
    double square_sum = 0.0;
    double value_sum = 0.0;
    double exact_sum = 0.0;
    for (int j = 0; j <= last_printed_point; ++j) {
        const double value = u.at(j, n);
        const double exact = exact_solution(frame, j, n);
        const double error = std::abs(value - exact);
        figures.largest_error = std::max(figures.largest_error, error);
        absolute_sum += error;
        square_sum += error * error;
        figures.smallest_value = std::min(figures.smallest_value, value);
        figures.largest_value = std::max(figures.largest_value, value);
        value_sum += value;
        exact_sum += exact;
        if (j > 0)
            figures.total_variation += std::abs(value - u.at(j - 1, n));
    }
    const double dx = frame.grid_spacing;
    figures.l1_error = dx * absolute_sum;
    figures.l2_error = std::sqrt(dx * square_sum);
    figures.mass = dx * value_sum;
    figures.exact_mass = dx * exact_sum;
    return figures;
}

scheme_comparison compare_scheme(const compared_scheme& scheme, const solution_grid& u)
{
    const frame_settings& frame = scheme.frame;
    const int last_printed_point = scheme.dialect.last_printed_point;
    scheme_comparison comparison{
        .scheme = &scheme,
        .courant_number = compute_courant_number(frame.speed, frame.time_step, frame.grid_spacing),
        .printed = {},
        .largest_error = {},
        .profiles = {},
    };
    for (int k = 0; k < printed_levels; ++k) {
        const int n = k * scheme.dialect.output_stride;
        comparison.printed.push_back(compare_level(u, frame, last_printed_point, n));
        std::vector<double>& profile = comparison.profiles.emplace_back();
        for (int j = 0; j <= last_printed_point; ++j)
            profile.push_back(u.at(j, n));
    }
    for (int n = 0; n <= frame.last_level; ++n)
        comparison.largest_error.push_back(compare_level(u, frame, last_printed_point, n).largest_error);
    return comparison;
}

// Texts left-aligned, numbers right-aligned, two spaces between columns, a
// blank line between schemes.
std::string format_console_table(std::span<const scheme_comparison> comparisons)
{
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(column_titles.begin(), column_titles.end());
    for (const scheme_comparison& comparison : comparisons) {
        for (const level_figures& figures : comparison.printed) {
            std::vector<std::string> row{std::string(comparison.scheme->program),
                                         std::string(comparison.scheme->scheme),
                                         format_number(comparison.courant_number), time_text(figures.time)};
            for (std::string& cell : figure_cells(figures, format_number))
                row.push_back(std::move(cell));
            rows.push_back(std::move(row));
        }
    }
    std::array<std::size_t, column_titles.size()> widths{};
    for (const std::vector<std::string>& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());

    std::string table;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 1 && (r - 1) % printed_levels == 0)
            table += '\n';
        std::string line;
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const std::string& cell = rows[r][i];
            const std::string padding(widths[i] - cell.size(), ' ');
            line += i < 2 ? cell + padding : padding + cell;
            line += "  ";
        }
        line.erase(line.find_last_not_of(' ') + 1);
        table += line + '\n';
    }
    return table;
}

std::string format_comparison_csv(std::span<const scheme_comparison> comparisons)
{
    std::string csv;
    for (const std::string_view title : csv_titles) {
        csv += title;
        csv += title == csv_titles.back() ? "\n" : ",";
    }
    for (const scheme_comparison& comparison : comparisons) {
        for (const level_figures& figures : comparison.printed) {
            csv += std::string(comparison.scheme->program) + "," + std::string(comparison.scheme->scheme) + ","
                   + exact_text(comparison.courant_number) + "," + exact_text(figures.time);
            for (const std::string& cell : figure_cells(figures, exact_text))
                append_cell(csv, cell);
            csv += '\n';
        }
    }
    return csv;
}

std::string format_profile_data(const scheme_comparison& comparison)
{
    const frame_settings& frame = comparison.scheme->frame;
    std::string data = "# x";
    for (const level_figures& figures : comparison.printed) {
        data += ",u at t = ";
        data += time_text(figures.time);
    }
    for (const level_figures& figures : comparison.printed) {
        data += ",exact at t = ";
        data += time_text(figures.time);
    }
    data += '\n';
    for (int j = 0; j <= comparison.scheme->dialect.last_printed_point; ++j) {
        data += exact_text(grid_position(j, frame.grid_spacing));
        for (const std::vector<double>& profile : comparison.profiles)
            append_cell(data, exact_text(profile[static_cast<std::size_t>(j)]));
        for (const level_figures& figures : comparison.printed)
            append_cell(data, exact_text(exact_solution(frame, j, figures.level)));
        data += '\n';
    }
    return data;
}

std::string format_error_data(const scheme_comparison& comparison)
{
    std::string data = "# t,largest error\n";
    for (std::size_t n = 0; n < comparison.largest_error.size(); ++n) {
        const double t = static_cast<double>(n) * comparison.scheme->frame.time_step;
        data += exact_text(t) + "," + exact_text(comparison.largest_error[n]) + '\n';
    }
    return data;
}

std::string profile_data_name(const scheme_comparison& comparison)
{
    return "data/" + std::string(comparison.scheme->program) + "_profiles.csv";
}

std::string error_data_name(const scheme_comparison& comparison)
{
    return "data/" + std::string(comparison.scheme->program) + "_largest_error.csv";
}

std::string figure_name(const scheme_comparison& comparison)
{
    return "figures/" + std::string(comparison.scheme->program) + ".png";
}

namespace {

std::string quoted(std::string_view text)
{
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

std::string scheme_title(const scheme_comparison& comparison)
{
    return std::string(comparison.scheme->scheme) + " (" + std::string(comparison.scheme->program) + "), c = "
           + exact_text(comparison.courant_number);
}

const std::string exact_key = "keyentry with lines dashtype 2 linecolor \"black\" title \"exact, dashed\"";

} // namespace

std::string format_figure_script(std::span<const scheme_comparison> comparisons)
{
    std::string script =
        "# Draws the comparison's figures from the files under data/. Run it with\n"
        "# gnuplot in the directory that holds them: gnuplot figures.gp\n"
        "set datafile separator \",\"\n"
        "set grid\n"
        "# Room above and below, so that a curve along its extreme stays visible.\n"
        "set offsets 0, 0, graph 0.05, graph 0.05\n";

    script += "\nset terminal pngcairo noenhanced size 960,600 font \",11\"\n"
              "set xlabel \"x\"\nset ylabel \"u\"\nset key outside right top\n";
    for (const scheme_comparison& comparison : comparisons) {
        const std::string data = quoted(profile_data_name(comparison));
        script += "\nset output " + quoted(figure_name(comparison)) + "\n";
        script += "set title " + quoted(scheme_title(comparison)) + "\n";
        script += "plot ";
        for (int k = 0; k < printed_levels; ++k) {
            script += data + " using 1:" + std::to_string(2 + k) + " with lines linewidth 2 linecolor "
                      + std::to_string(k + 1) + " title \"t = " + time_text(comparison.printed[k].time) + "\", \\\n     ";
            script += data + " using 1:" + std::to_string(2 + printed_levels + k)
                      + " with lines dashtype 2 linecolor " + std::to_string(k + 1) + " notitle, \\\n     ";
        }
        script += exact_key + "\n";
    }

    script += "\nset terminal pngcairo noenhanced size 1600,500 font \",10\"\n"
              "set output " + quoted(side_by_side_figure) + "\n"
              "set key inside left top\n"
              "set multiplot layout 1," + std::to_string(comparisons.size()) + " title \"t = 0.8\"\n";
    const int last = printed_levels - 1;
    for (const scheme_comparison& comparison : comparisons) {
        const std::string data = quoted(profile_data_name(comparison));
        script += "set title " + quoted(scheme_title(comparison)) + "\n";
        script += "plot " + data + " using 1:" + std::to_string(2 + last)
                  + " with lines linewidth 2 linecolor 1 title \"t = 0.8\", \\\n     " + data + " using 1:"
                  + std::to_string(2 + printed_levels + last)
                  + " with lines dashtype 2 linecolor \"black\" title \"exact\"\n";
    }
    script += "unset multiplot\n";

    // A scheme that is exact has no point on a logarithmic axis; its key says so.
    script += "\nset terminal pngcairo noenhanced size 960,600 font \",11\"\n"
              "set output " + quoted(error_figure) + "\n"
              "set title \"Largest error over the printed points\"\n"
              "set xlabel \"t\"\nset ylabel \"largest |u - exact|\"\n"
              "set logscale y\nset format y \"%.0e\"\nset autoscale xfix\nset key inside left bottom\n"
              "plot ";
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const scheme_comparison& comparison = comparisons[i];
        const bool exact = std::ranges::all_of(comparison.largest_error, [](double e) { return e == 0.0; });
        const std::string title = scheme_title(comparison);
        if (exact)
            script += "keyentry with lines linewidth 2 linecolor " + std::to_string(i + 1) + " title "
                      + quoted(title + ": exactly 0, below any log axis");
        else
            script += quoted(error_data_name(comparison)) + " using 1:($2 > 0 ? $2 : NaN) with lines linewidth 2 "
                      "linecolor " + std::to_string(i + 1) + " title " + quoted(title);
        script += i + 1 < comparisons.size() ? ", \\\n     " : "\n";
    }
    return script;
}
