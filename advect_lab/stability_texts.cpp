// The texts of advect_lab stability: its console tables, its CSV files, the
// data behind its figures and the gnuplot script that draws them.

#include "advect_lab/stability_texts.h"

#include "advect_lab/result_texts.h"
#include "lab/correctly_rounded.h"
#include "lab/dispersion.h"
#include "lab/stability.h"
#include "lab/table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

namespace advect_lab {

namespace {

// These paths are relative to the results directory. Each is used twice, as the name under which a
// file is added to the record and inside the gnuplot script, which is run in that directory;
// sharing the constant keeps the two the same.
constexpr std::string_view amplification_file = "amplification.csv";
constexpr std::string_view diagram_file = "data/stability_diagram.csv";
constexpr std::string_view amplification_figure = "figures/amplification.png";
constexpr std::string_view phase_figure = "figures/phase_speed.png";
constexpr std::string_view diagram_figure = "figures/stability_diagram.png";
constexpr std::string_view predicted_file = "data/dispersion_predicted.csv";
constexpr std::string_view measured_file = "data/dispersion_measured.csv";
constexpr std::string_view dispersion_figure = "figures/dispersion.png";

// An absent value becomes an empty field, not a zero: the row keeps its number of commas, so later
// columns don't shift, and gnuplot draws no point for it.
std::string optional_number(const std::optional<double>& value)
{
    return value ? lab::round_trip_text(*value) : std::string();
}

// One scheme's analysis, as a row of the tables.
struct analysis_row {
    // Both pointers are borrowed from the stability_record, so a row is good only while the record
    // lives and its list of analyses doesn't grow.
    const lab::scheme_stability* analysis;
    const lab::dispersion_setting* setting;
};

using analysis_column = lab::row_column<analysis_row>;
using cell = lab::table_cell;

// The growth, the modified equation and the sine belong to a linear scheme
// alone; a nonlinear one's cells are empty.
template <class Value>
cell if_linear(const analysis_row& row, const Value& value)
{
    // The argument is evaluated before the test, for a nonlinear scheme too. So only plain members
    // may be passed here, not something that must first be dereferenced, such as what sine_of
    // returns.
    return row.analysis->scheme->linear ? cell(value) : cell();
}

const lab::dispersion_row& sine_of(const analysis_row& row)
{
    // Dereferenced without a test, so the row must be one whose sine was analysed. Only
    // dispersion_columns calls this, and both of its users hand it the rows of linear schemes
    // alone.
    return *row.analysis->dispersion;
}

// A column carries a name for the CSV file and a title for the console, and one of them may be
// empty. dispersion_columns serves both outputs, and so lists this short name for the file beside
// scheme_title for the console.
constexpr analysis_column scheme_name{
    .csv_name = "scheme", .title = "",
    .cell = [](const analysis_row& row) -> cell { return std::string(row.analysis->scheme->name); }};
constexpr analysis_column scheme_title{
    .csv_name = "", .title = "scheme",
    .cell = [](const analysis_row& row) -> cell { return row.analysis->title; }};
constexpr analysis_column courant_number{.csv_name = "courant_number", .title = "",
                                         .cell = [](const analysis_row& row) -> cell { return row.setting->c; }};

// stability.csv: every scheme asked for.
constexpr std::array stability_columns{
    scheme_name,
    courant_number,
    analysis_column{.csv_name = "largest_amplification", .title = "",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->growth.amplification); }},
    analysis_column{.csv_name = "at_theta", .title = "",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->growth.at_theta); }},
    analysis_column{.csv_name = "verdict", .title = "",
                    .cell = [](const analysis_row& row) -> cell { return std::string(lab::verdict_of(*row.analysis)); }},
    analysis_column{.csv_name = "stable_courant_max", .title = "",
                    .cell = [](const analysis_row& row) -> cell { return row.analysis->range.courant_max; }},
    analysis_column{.csv_name = "stable_range", .title = "",
                    .cell = [](const analysis_row& row) -> cell { return lab::stable_range_text(row.analysis->range); }},
    analysis_column{.csv_name = "mu2", .title = "",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->equation.mu2); }},
    analysis_column{.csv_name = "mu3", .title = "",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->equation.mu3); }},
    analysis_column{.csv_name = "mu4", .title = "",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->equation.mu4); }},
};

// The console's first table, of every scheme asked for.
constexpr std::array growth_console_columns{
    scheme_title,
    analysis_column{.csv_name = "", .title = "verdict",
                    .cell = [](const analysis_row& row) -> cell { return std::string(lab::verdict_of(*row.analysis)); }},
    analysis_column{.csv_name = "", .title = "largest |G|",
                    .cell = [](const analysis_row& row) { return if_linear(row, row.analysis->growth.amplification); }},
    analysis_column{.csv_name = "", .title = "at theta/pi", .cell = [](const analysis_row& row) {
                        // Shown as a fraction of pi, so that 1 is the shortest wave the grid
                        // holds, two points long, and 0.5 is a wave of four points. The CSV file
                        // keeps theta itself.
                        return if_linear(row, row.analysis->growth.at_theta / std::numbers::pi);
                    }},
    analysis_column{.csv_name = "", .title = "stable for",
                    .cell = [](const analysis_row& row) -> cell { return lab::stable_range_text(row.analysis->range); }},
};

// The console's modified equation, of the linear schemes.
constexpr std::array equation_console_columns{
    scheme_title,
    analysis_column{.csv_name = "", .title = "mu2",
                    .cell = [](const analysis_row& row) -> cell { return row.analysis->equation.mu2; }},
    analysis_column{.csv_name = "", .title = "mu3",
                    .cell = [](const analysis_row& row) -> cell { return row.analysis->equation.mu3; }},
    analysis_column{.csv_name = "", .title = "mu4",
                    .cell = [](const analysis_row& row) -> cell { return row.analysis->equation.mu4; }},
};

// dispersion.csv and the console's sine table, of the linear schemes.
constexpr std::array dispersion_columns{
    scheme_name,
    scheme_title,
    courant_number,
    analysis_column{.csv_name = "points", .title = "",
                    .cell = [](const analysis_row& row) -> cell {
                        // This count, the wavelength and the number of steps are all widened to
                        // long long, so that the table's cells hold one integer type whatever
                        // types the setting uses.
                        return static_cast<long long>(row.setting->intervals);
                    }},
    analysis_column{.csv_name = "wavelength_points", .title = "",
                    .cell = [](const analysis_row& row) -> cell {
                        return static_cast<long long>(sine_of(row).wavelength_points);
                    }},
    analysis_column{.csv_name = "theta", .title = "",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.theta; }},
    analysis_column{.csv_name = "steps", .title = "",
                    .cell = [](const analysis_row& row) -> cell {
                        return static_cast<long long>(row.setting->grid.steps);
                    }},
    analysis_column{.csv_name = "end_time", .title = "",
                    .cell = [](const analysis_row& row) -> cell { return row.setting->grid.end_time; }},
    analysis_column{.csv_name = "amplitude_exact", .title = "A: G^N",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.amplitude_exact; }},
    analysis_column{.csv_name = "amplitude_modified", .title = "A: mod. eq.",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.amplitude_modified; }},
    analysis_column{.csv_name = "amplitude_measured", .title = "A: run",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).measured.amplitude; }},
    analysis_column{.csv_name = "phase_exact", .title = "lead: G",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.phase_exact; }},
    analysis_column{.csv_name = "phase_modified", .title = "lead: mod. eq.",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.phase_modified; }},
    analysis_column{.csv_name = "phase_measured", .title = "lead: run",
                    .cell = [](const analysis_row& row) { return lab::number_cell(sine_of(row).measured.phase); }},
    analysis_column{.csv_name = "group_velocity_exact", .title = "v_g/a: G",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).predicted.group_velocity_exact; }},
    analysis_column{.csv_name = "group_velocity_modified", .title = "v_g/a: mod. eq.",
                    .cell = [](const analysis_row& row) -> cell {
                        return sine_of(row).predicted.group_velocity_modified;
                    }},
    analysis_column{.csv_name = "group_velocity_measured", .title = "v_g/a: packet",
                    .cell = [](const analysis_row& row) -> cell { return sine_of(row).packet_speed; }},
};

// The rows keep the address of `setting`, so it must be an object that outlives them; a temporary
// passed here would leave every row dangling. The order of `analyses` becomes the order of the
// rows.
std::vector<analysis_row> analysis_rows(const std::vector<const lab::scheme_stability*>& analyses,
                                        const lab::dispersion_setting& setting)
{
    std::vector<analysis_row> rows;
    for (const lab::scheme_stability* analysis : analyses)
        rows.push_back({.analysis = analysis, .setting = &setting});
    return rows;
}

// The signs follow from putting e^{ikx} into the equation: u_xx gives -k^2, so a positive mu2
// damps; u_xxx gives -i k^3, which joins the -i k a of the advection term as -i k (a + mu3 k^2), a
// changed speed; u_xxxx gives +k^4, so it is a negative mu4 that damps.
constexpr const char* equation_meaning =
    "mu2 > 0 damps every mode like exp(-mu2 k^2 t) (numerical diffusion), mu2 < 0 makes it grow; mu3 makes a mode of\n"
    "wavenumber k travel at a + mu3 k^2 instead of a (dispersion): short waves lag where mu3 < 0 and run ahead where\n"
    "mu3 > 0; mu4 < 0 damps the short waves like exp(mu4 k^4 t), which matters where mu2 = 0.\n";

// ",a,b,..." after what `line` holds.
void append_fields(std::string& line, std::initializer_list<std::string> fields)
{
    // The comma goes before each field, empty ones included: "0.5" and an empty string append
    // ",0.5,". The line must therefore already hold its first field.
    for (const std::string& field : fields) {
        line += ',';
        line += field;
    }
}

// Each scheme takes four columns after the wavelength: scheme s has its exact amplitude in column
// 2 + 4 s, counted from 1 as gnuplot does, then its exact phase, modified amplitude and modified
// phase. dispersion_panel computes its column numbers from this layout, so a change of order or
// count must be made in both.
std::string format_predicted_data(const std::vector<const lab::scheme_stability*>& linear, int points)
{
    std::string data = "wavelength_points";
    for (const lab::scheme_stability* analysis : linear) {
        const std::string name(analysis->scheme->name);
        data += "," + name + "_amplitude_exact," + name + "_phase_exact," + name + "_amplitude_modified," + name
                + "_phase_modified";
    }
    data += "\n";
    for (int i = 0; i < lab::predicted_wavelengths; ++i) {
        // The wavelength is worked out again from i, while the values beside it are looked up by
        // the same i. `points` must therefore be the J for which the predictions were made, or the
        // rows would carry the wrong m.
        data += lab::round_trip_text(lab::predicted_wavelength(i, points));
        for (const lab::scheme_stability* analysis : linear) {
            const lab::mode_prediction& p = analysis->predicted[static_cast<std::size_t>(i)];
            append_fields(data, {lab::round_trip_text(p.amplitude_exact), lab::round_trip_text(p.phase_exact),
                                 lab::round_trip_text(p.amplitude_modified), lab::round_trip_text(p.phase_modified)});
        }
        data += "\n";
    }
    return data;
}

// Two columns per scheme: the amplitude of scheme s is in column 2 + 2 s and its phase in 3 + 2 s,
// which dispersion_panel relies on.
std::string format_measured_data(const std::vector<const lab::scheme_stability*>& linear)
{
    std::string data = "wavelength_points";
    for (const lab::scheme_stability* analysis : linear)
        data += "," + std::string(analysis->scheme->name) + "_amplitude," + std::string(analysis->scheme->name) + "_phase";
    data += "\n";
    // The first scheme's sweep supplies the wavelengths for all. This needs at least one linear
    // scheme, which add_stability_files makes sure of by returning early, and every scheme must
    // have been measured at the same wavelengths in the same order, since the rows are matched by
    // index alone.
    const std::vector<lab::measured_wavelength>& sweep = linear.front()->measured;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        data += std::to_string(sweep[i].wavelength_points);
        for (const lab::scheme_stability* analysis : linear) {
            const lab::mode_measurement& measured = analysis->measured[i].measured;
            // A fit may have an amplitude and no phase; the phase is then left empty, so the
            // figure has no point there.
            append_fields(data, {lab::round_trip_text(measured.amplitude), optional_number(measured.phase)});
        }
        data += "\n";
    }
    return data;
}

// Returns pointers into `analyses`, so that vector must outlive the result and must not grow
// meanwhile. The order is kept, and it matters: a scheme's position in this list fixes its columns
// in the data files, its line width and its point shape in the figures.
std::vector<const lab::scheme_stability*> linear_ones(const std::vector<lab::scheme_stability>& analyses)
{
    std::vector<const lab::scheme_stability*> linear;
    for (const lab::scheme_stability& analysis : analyses)
        if (analysis.scheme->linear)
            linear.push_back(&analysis);
    return linear;
}

// Each scheme has two columns, |G| in column 2 + 2 s and the phase speed in 3 + 2 s. The script
// plots the first kind with a start of 2 and the second with a start of 3, both in steps of 2.
std::string format_amplification_csv(const std::vector<const lab::scheme_stability*>& linear)
{
    std::string csv = "theta";
    for (const lab::scheme_stability* analysis : linear)
        csv += "," + std::string(analysis->scheme->name) + "_amplification," + std::string(analysis->scheme->name)
               + "_phase_speed";
    csv += "\n";
    // The samples start at i = 1, because at theta = 0 the relative phase speed arg G / (-c theta)
    // would be 0 / 0. The curves are stored from index 0, so sample i is at i - 1: the last, theta
    // = pi at i = 2048, is element 2047.
    for (int i = 1; i <= lab::theta_samples; ++i) {
        csv += lab::round_trip_text(lab::sampled_theta(i));
        const auto at = static_cast<std::size_t>(i - 1);
        for (const lab::scheme_stability* analysis : linear) {
            csv += ',';
            csv += lab::round_trip_text(analysis->curves.amplification[at]);
            csv += ',';
            csv += lab::round_trip_text(analysis->curves.phase_speed[at]);
        }
        csv += "\n";
    }
    return csv;
}

// One column per scheme, scheme s in column 2 + s, so the script steps through this file by 1 and
// not by 2.
std::string format_diagram_data(const std::vector<const lab::scheme_stability*>& linear)
{
    std::string data = "courant_number";
    for (const lab::scheme_stability* analysis : linear)
        data += "," + std::string(analysis->scheme->name);
    data += "\n";
    // As with theta, sample k counts from 1 and is stored at k - 1; c = 0 is not a sample.
    for (int k = 1; k <= lab::courant_samples; ++k) {
        data += lab::round_trip_text(lab::sampled_courant(k));
        for (const lab::scheme_stability* analysis : linear) {
            data += ',';
            data += lab::round_trip_text(analysis->diagram[static_cast<std::size_t>(k - 1)].amplification);
        }
        data += "\n";
    }
    return data;
}

// Equal to the growth tolerance, relative beyond 1; both NaN, or both the
// same infinity, are equal too.
bool agree(double a, double b)
{
    // The plain comparison comes first because the difference of two equal infinities is NaN,
    // which would fail the last test. NaN needs its own test, as it equals nothing, itself
    // included. For finite values the tolerance is absolute up to 1 and grows with `a` beyond:
    // with a tolerance of 1e-12, values near 0.5 may differ by 1e-12 and values near 1e6 by 1e-6.
    return a == b || (std::isnan(a) && std::isnan(b))
           || std::abs(a - b) <= lab::growth_tolerance * std::max(1.0, std::abs(a));
}

bool all_agree(std::span<const double> a, std::span<const double> b)
{
    // Sequences of different lengths count as unequal, so a missing sample can't pass as
    // agreement.
    return std::ranges::equal(a, b, agree);
}

// Whether two schemes have one G: |G| and the phase speed at every sampled
// theta and the largest |G| at every sampled c agree, as Lax-Wendroff's and
// MacCormack's do, whose predictor and corrector sum to Lax-Wendroff's update
// for a linear flux, and differ only in rounding.
bool same_amplification(const lab::scheme_stability& a, const lab::scheme_stability& b)
{
    // Equal |G| isn't enough to call two schemes the same: two that neither damp nor amplify both
    // have |G| = 1 and may still move a mode at different speeds. So the phase speed is compared
    // as well, and the diagram extends the test from the user's c to the other sampled ones.
    return all_agree(a.curves.amplification, b.curves.amplification)
           && all_agree(a.curves.phase_speed, b.curves.phase_speed)
           && std::ranges::equal(a.diagram, b.diagram, [](const lab::largest_growth& x, const lab::largest_growth& y) {
                  return agree(x.amplification, y.amplification);
              });
}

// Scheme s's key: its title, and where a scheme drawn after it has the same
// G, whose curve then hides it exactly, which one: "Lax-Wendroff: G as
// MacCormack", short, so that the key leaves the plot its width.
std::string curve_title(const std::vector<const lab::scheme_stability*>& linear, std::size_t s)
{
    // Only schemes drawn later are searched, and the first match is named. If A, B and C in this
    // order shared one G, the key would read "A: G as B", "B: G as C" and plain "C". The last
    // scheme has nothing after it and so always keeps its bare title.
    for (std::size_t later = s + 1; later < linear.size(); ++later)
        if (same_amplification(*linear[s], *linear[later]))
            return std::string(linear[s]->scheme->title) + ": G as " + std::string(linear[later]->scheme->title);
    return std::string(linear[s]->scheme->title);
}

// The reference line first, underneath, then one curve per linear scheme from
// columns first, first + step, ... of `file`, each a little narrower than the
// one before, so that curves that coincide (leapfrog's and the rhombus
// scheme's |G| = 1, on the reference) stay visible as nested bands.
std::string curves_plot(const std::vector<const lab::scheme_stability*>& linear, std::string_view file,
                        std::string_view x, int first, int step, std::string_view reference)
{
    std::string plot = "plot " + std::string(reference);
    for (std::size_t s = 0; s < linear.size(); ++s) {
        // gnuplot counts columns from 1, and column 1 holds the x values. With first = 3 and step
        // = 2, the third scheme (s = 2) is read from column 7.
        const int column = first + step * static_cast<int>(s);
        // The last curve, drawn on top, is 1.5 wide, and each earlier one is 0.5 wider than the
        // next: with five schemes the widths run 3.5, 3, 2.5, 2, 1.5. The subtraction is unsigned
        // but can't wrap, because s is less than the size.
        const double width = 1.5 + 0.5 * static_cast<double>(linear.size() - 1 - s);
        // The backslash before the line break continues the gnuplot command, so the whole plot
        // stays one statement. "skip 1" passes over the header line, whose names are not numbers.
        plot += ", \\\n     " + gnuplot_string(file) + " skip 1 using " + std::string(x) + ":" + std::to_string(column)
                + " with lines linewidth " + lab::round_trip_text(width) + " " + line_colour(*linear[s]->scheme)
                + " title " + gnuplot_string(curve_title(linear, s));
    }
    return plot + "\n";
}

std::string format_stability_script(const std::vector<const lab::scheme_stability*>& linear, double c)
{
    // Escaped as text and not made into a quoted string, because it is spliced into titles that
    // already have their quotes.
    const std::string at_c = "c = " + gnuplot_text(lab::round_trip_text(c));
    // gnuplot keeps its settings from one plot to the next, so what is set here holds for the
    // figures below until one of them changes it, and the dispersion script appended later still
    // counts on the comma as separator. "noenhanced" makes gnuplot print ^ and _ in titles as they
    // are, not as superscripts and subscripts. The -d in the header comment keeps a user's own
    // gnuplot start-up file from changing the figures.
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

    // The output is named before the plot command, as gnuplot draws into whatever file is set at
    // that moment.
    script += "\nset output " + gnuplot_string(amplification_figure) + "\n"
              "set title 'Growth per step |G| of the mode e^(ij theta), largest root, " + at_c + "'\n"
              "set ylabel '|G|'\n";
    // The x expression divides theta by pi, to match the axis label and the range 0 to 1 set
    // above. The |G| columns are 2, 4, 6 and so on.
    script += curves_plot(linear, amplification_file, "($1/pi)", 2, 2,
                          "1 with lines dashtype 2 linecolor 'black' title '|G| = 1'");

    script += "\nset output " + gnuplot_string(phase_figure) + "\n"
              "set title 'Phase speed of the physical mode relative to a, arg G / (-c theta), " + at_c + "'\n"
              "set ylabel 'relative phase speed'\n";
    // Same file and step as the figure before, but started at column 3, where the phase speeds
    // are. An exact scheme would lie on the line at 1.
    script += curves_plot(linear, amplification_file, "($1/pi)", 3, 2,
                          "1 with lines dashtype 2 linecolor 'black' title 'exact'");

    // The axis settings for theta end here: x now runs over c up to 3, the last sample of the
    // diagram. The logarithmic y axis keeps the curves near |G| = 1 readable beside those of
    // unstable schemes, whose growth can be far larger.
    script += "\nset output " + gnuplot_string(diagram_figure) + "\n"
              "set title 'Stability diagram: largest |G| over theta against c'\n"
              "set xlabel 'c'\nset ylabel 'largest |G|'\n"
              "set xrange [0:3]\nset logscale y\nset offsets 0, 0, 0, 0\n";
    script += curves_plot(linear, diagram_file, "1", 2, 1,
                          "1 with lines dashtype 2 linewidth 2 linecolor 'black' title '|G| = 1'");
    return script;
}

// One panel of the dispersion figure: for each scheme the prediction from G
// as a line, the modified equation's dashed and the measured values as
// points, the columns of scheme s at first_predicted + 4 s (exact; + 2 the
// modified equation's) and first_measured + 2 s, each taken through the
// gnuplot function `of` (log for the amplitude); magnitudes below 1e-12, the
// growth tolerance, drawn at 1e-12: there a neutral scheme's |ln A| and an
// exact shift's phase are rounding.
// Filled circle, square, triangles up and down, diamond; then the same open.
constexpr std::array point_types{7, 5, 9, 11, 13, 6, 4, 8, 10, 12};

std::string dispersion_panel(const std::vector<const lab::scheme_stability*>& linear, int first_predicted,
                             int first_measured, std::string_view of, bool keyed)
{
    // Builds the y part of a "using" clause. With `of` = "log" the column "$2" becomes
    // (magnitude(log($2))); with `of` empty it becomes (magnitude(($3))), just a second pair of
    // brackets. The gnuplot function `magnitude` must be defined in the script before the panel is
    // plotted.
    const auto y = [&](std::string_view value) { return "(magnitude(" + std::string(of) + "(" + std::string(value) + ")))"; };
    const std::string next = ", \\\n     ";
    std::string plot = "plot ";
    for (std::size_t s = 0; s < linear.size(); ++s) {
        const std::string colour = line_colour(*linear[s]->scheme);
        // For the amplitude panel both starts are 2. Its second scheme (s = 1) then reads the
        // exact prediction from column 6, the modified equation's from column 8 and the
        // measurement from column 4. The phase panel starts one column further on in both files.
        const int predicted = first_predicted + 4 * static_cast<int>(s);
        const int measured = first_measured + 2 * static_cast<int>(s);
        const std::string title = keyed ? "title " + gnuplot_string(linear[s]->scheme->title) : "notitle";
        // Each scheme's line a little narrower than the one before, and its
        // points of a shape of its own, filled for the first five, open for
        // the rest, so that coinciding schemes (Lax-Wendroff and MacCormack)
        // stay told apart.
        const double later = static_cast<double>(linear.size() - 1 - s);
        const std::string width = lab::round_trip_text(1.5 + 0.5 * later);
        // The remainder makes an eleventh scheme start again with the first shape instead of
        // reading past the end of the array; its colour then has to tell it apart.
        const std::string points = "pointtype " + std::to_string(point_types[s % point_types.size()]) + " pointsize 1.4 ";
        if (s > 0)
            plot += next;
        // The three real plots of a scheme carry no title, so they don't fill the key with three
        // entries each.
        plot += gnuplot_string(predicted_file) + " skip 1 using 1:" + y("$" + std::to_string(predicted))
                + " with lines linewidth " + width + " " + colour + " notitle";
        plot += next + gnuplot_string(predicted_file) + " skip 1 using 1:" + y("$" + std::to_string(predicted + 2))
                + " with lines dashtype 2 linewidth 1.5 " + colour + " notitle";
        plot += next + gnuplot_string(measured_file) + " skip 1 using 1:" + y("$" + std::to_string(measured))
                + " with points " + points + colour + " notitle";
        // NaN draws nothing in the panel but still gets its entry in the key. Each scheme thus has
        // a single entry that shows its line and its point shape together, which none of the three
        // plots above could do alone.
        if (keyed)
            plot += next + "NaN with linespoints linewidth " + width + " " + points + colour + " " + title;
    }
    // The key's legend of the three kinds, in grey, apart from every scheme's colour.
    if (keyed)
        plot += next + "NaN with lines linewidth 2 linecolor 'grey50' title 'from G (lines)'" + next
                + "NaN with lines dashtype 2 linewidth 1.5 linecolor 'grey50' title 'modified equation'" + next
                + "NaN with points pointtype 6 pointsize 1.4 linecolor 'grey50' title 'measured'";
    return plot + "\n";
}

std::string format_dispersion_script(const std::vector<const lab::scheme_stability*>& linear,
                                     const lab::dispersion_setting& setting)
{
    // The caption is placed inside a quoted title further down, so its numbers are escaped but not
    // quoted, as in the stability script.
    const std::string caption = "c = " + gnuplot_text(lab::round_trip_text(setting.c)) + ", J = "
                                + std::to_string(setting.intervals) + ", T = " + gnuplot_text(lab::round_trip_text(setting.grid.end_time))
                                + " (" + std::to_string(setting.grid.steps) + " steps)";
    // `magnitude` lifts zeros to 1e-12, since a logarithmic axis can't show them: a scheme with A
    // = 1 has ln A = 0 and is drawn at 1e-12. The y axis starts a decade lower, at 1e-13, so that
    // such points stand clear of the frame. Offsets are cleared and both axes made logarithmic for
    // the two panels alike, and multiplot puts both into one picture.
    std::string script = "\nset output " + gnuplot_string(dispersion_figure) + "\n"
                         "set terminal pngcairo noenhanced size 1400,640 font ',11'\n"
                         "magnitude(v) = abs(v) < 1e-12 ? 1e-12 : abs(v)\n"
                         "unset title\nset offsets 0, 0, 0, 0\nset logscale xy\nset format y '1e%T'\nset yrange [1e-13:*]\n"
                         "set xrange [3:" + std::to_string(setting.intervals) + "]\n"
                         "set xlabel 'm, points per wavelength'\n"
                         "set multiplot title 'A sine of m points per wavelength after N steps, " + caption + "'\n";
    // ln of the amplitude factor, column + 0 of the prediction; its lead, column + 1.
    script += "set origin 0, 0\nset size 0.41, 0.95\nset key off\n"
              "set title 'Amplitude error |ln A|, A the amplitude factor (1e-12: none)'\nset ylabel '|ln A|'\n";
    // Left panel. Columns starting at 2 hold the amplitudes in both files, and gnuplot's log is
    // the natural logarithm, as the label |ln A| says. It has no key, because the right panel's
    // key serves both.
    script += dispersion_panel(linear, 2, 2, "log", false);
    script += "set origin 0.41, 0\nset size 0.59, 0.95\nset key outside right top\n"
              "set title 'Phase error |lead| over the exact solution, radians (1e-12: none)'\nset ylabel '|phase lead|'\n";
    // Right panel. Columns starting at 3 hold the phases, which are taken as they are, with only
    // their sign dropped by `magnitude`. This panel is the wider one, 0.59 against 0.41 of the
    // picture, because the key stands outside its plot on the right.
    script += dispersion_panel(linear, 3, 3, "", true);
    // Leaving multiplot mode completes the picture; until then gnuplot would treat further plots
    // as panels of the same page.
    return script + "unset multiplot\n";
}

} // namespace

// Builds the whole text without printing, and reads the record without changing it. The first
// table covers every scheme; all that follows is for linear schemes, whose columns are read
// without the if_linear test.
std::string stability_console_text(const stability_record& record, const lab::experiment_options& options)
{
    const double c = record.courant_number;
    const lab::dispersion_setting& setting = record.setting;
    const std::vector<const lab::scheme_stability*> linear = linear_ones(record.analyses);
    std::vector<const lab::scheme_stability*> every;
    for (const lab::scheme_stability& analysis : record.analyses)
        every.push_back(&analysis);
    const std::vector<analysis_row> every_row = analysis_rows(every, setting);
    const std::vector<analysis_row> linear_rows = analysis_rows(linear, setting);

    // The count of theta samples comes from the constant, but the range and step of c are typed
    // out and must be kept in line with lab::sampled_courant by hand.
    std::string text = "Fourier modes at c = " + lab::round_trip_text(c) + ", theta = i pi / "
                       + std::to_string(lab::theta_samples) + " for i = 1.." + std::to_string(lab::theta_samples)
                       + "; stable range on c = 0.001..3 in steps of 0.001\n\n";
    text += aligned_table(lab::console_rows<analysis_row>(growth_console_columns, every_row), 2, 0);
    // Nonlinear schemes alone have a table and nothing more.
    if (linear.empty())
        return text;
    text += "\nModified equation u_t + a u_x = mu2 u_xx + mu3 u_xxx + mu4 u_xxxx at c = " + lab::round_trip_text(c)
            + ", dx = 1/" + std::to_string(options.intervals) + ", a = " + lab::round_trip_text(options.speed) + ":\n\n";
    // These columns read mu2, mu3 and mu4 directly, so they get linear_rows and not every_row; a
    // nonlinear scheme would otherwise show values that mean nothing for it.
    text += aligned_table(lab::console_rows<analysis_row>(equation_console_columns, linear_rows), 1, 0);
    text += std::string("\n") + equation_meaning;
    // theta and m are two names for one wave: m = 8 points per wavelength is theta = 2 pi / 8 = pi
    // / 4.
    text += "\nA sine of m = " + std::to_string(options.wavelength_points) + " points per wavelength (theta = 2 pi / "
            + std::to_string(options.wavelength_points) + ") on the periodic grid after T = "
            + lab::round_trip_text(setting.grid.end_time) + ", " + std::to_string(setting.grid.steps)
            + " steps:\nits amplitude factor A, its phase lead over the exact solution in radians (< 0: it lags), and its\n"
              "group velocity v_g against the speed of a wave packet's centre, each from G, from the modified equation\n"
              "and measured in a run:\n\n";
    // The same column list makes dispersion.csv, so a column added to it can show up in both
    // places. A cell may be empty here even for a linear scheme, since the measured phase is
    // optional.
    text += aligned_table(lab::console_rows<analysis_row>(dispersion_columns, linear_rows, "-"), 1, 0);
    return text;
}

// Call this once the list of analyses is complete: every file is formatted from it at the time of
// the call, and a scheme added later would be in none of them.
void add_stability_files(stability_record& record, const lab::experiment_options& options)
{
    const lab::dispersion_setting& setting = record.setting;
    const std::vector<const lab::scheme_stability*> linear = linear_ones(record.analyses);
    std::vector<const lab::scheme_stability*> every;
    for (const lab::scheme_stability& analysis : record.analyses)
        every.push_back(&analysis);
    // Nonlinear schemes are included here, with empty cells where a column goes through if_linear,
    // so every scheme asked for has its row even when there is nothing to draw.
    record.files.add_table("stability.csv",
                           lab::csv_table<analysis_row>(stability_columns, analysis_rows(every, setting)));
    // Nonlinear schemes alone have a table and nothing to draw.
    if (linear.empty())
        return;
    // From here on `linear` is not empty, which format_measured_data needs for its front(). All
    // the files below take their columns from this one list in one order, and the script counts on
    // that when it computes column numbers.
    record.files.add("dispersion.csv", lab::csv_table<analysis_row>(dispersion_columns, analysis_rows(linear, setting)));
    record.files.add(std::string(amplification_file), format_amplification_csv(linear));
    record.files.add(std::string(diagram_file), format_diagram_data(linear));
    record.files.add(std::string(predicted_file), format_predicted_data(linear, options.intervals));
    record.files.add(std::string(measured_file), format_measured_data(linear));
    // The two scripts are joined in this order because the second relies on the separator and grid
    // set at the head of the first. The figures listed are the four paths that the script names as
    // its outputs, so a new figure has to be added both here and there. With nonlinear schemes
    // alone this point isn't reached, and no script is set.
    record.files.figures = lab_output::figure_script{
        .name = std::string(figure_script_name),
        .text = format_stability_script(linear, record.courant_number) + format_dispersion_script(linear, setting),
        .figures = {std::string(amplification_figure), std::string(phase_figure), std::string(diagram_figure),
                    std::string(dispersion_figure)}};
}

} // namespace advect_lab
