#pragma once

// A marched grid against the exact solution of u_t + a u_x = 0, the square
// pulse moved by a t, and the texts that carry the comparison: the console
// table, comparison.csv, the data the figures are drawn from and the gnuplot
// script that draws them.

#include "compare_schemes/compared_schemes.h"

#include <span>
#include <string>
#include <vector>

// A point within this fraction of dx of a moved edge counts as on it, and so
// inside: the upwind scheme at c = 1 is exact and must show no error.
inline constexpr double edge_tolerance = 1e-9;

double exact_solution(const frame_settings& frame, int j, int n);

// Over the printed points 0..last_printed_point of level n.
struct level_figures {
    int level;
    double time;
    double largest_error;
    double l1_error; // dx sum |e|
    double l2_error; // sqrt(dx sum e^2)
    double smallest_value;
    double largest_value;
    double mass;       // dx sum u
    double exact_mass; // dx sum of the exact solution
    double total_variation;
};

level_figures compare_level(const solution_grid& u, const frame_settings& frame, int last_printed_point, int n);

struct scheme_comparison {
    const compared_scheme* scheme;
    double courant_number;
    std::vector<level_figures> printed;   // at the five printed levels
    std::vector<double> largest_error;    // at every level
    std::vector<std::vector<double>> profiles; // u at the five printed levels, over the printed points
};

scheme_comparison compare_scheme(const compared_scheme& scheme, const solution_grid& u);

std::string format_console_table(std::span<const scheme_comparison> comparisons);
std::string format_comparison_csv(std::span<const scheme_comparison> comparisons);

// x, then u at the five printed times, then the exact solution at them.
std::string format_profile_data(const scheme_comparison& comparison);
// t, then the largest error, at every level.
std::string format_error_data(const scheme_comparison& comparison);

// Every name in the script is relative to the results directory, which
// gnuplot runs in; the directory's own name never enters the script.
std::string profile_data_name(const scheme_comparison& comparison);
std::string error_data_name(const scheme_comparison& comparison);
std::string figure_name(const scheme_comparison& comparison);
inline constexpr std::string_view side_by_side_figure = "figures/t0.8.png";
inline constexpr std::string_view error_figure = "figures/largest_error.png";
inline constexpr std::string_view figure_script_name = "figures.gp";

std::string format_figure_script(std::span<const scheme_comparison> comparisons);
