#pragma once

// Drawing the figures with gnuplot, run without a shell in the results
// directory on the script written there.

#include <string>
#include <string_view>

enum class drawing_outcome { drawn, gnuplot_missing, failed };

struct drawing_result {
    drawing_outcome outcome;
    std::string failure; // why, when it failed
};

drawing_result draw_figures(const std::string& results_directory, std::string_view script_name);
