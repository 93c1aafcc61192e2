// compare_schemes: the four schemes side by side against the exact solution,
// as a table on the console, comparison.csv and figures drawn with gnuplot.

#include "compare_schemes/figure_drawing.h"
#include "compare_schemes/scheme_comparison.h"
#include "common/result_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view usage =
    "usage: compare_schemes [--results-dir DIR]\n"
    "\n"
    "Marches the square pulse with the four schemes exactly as advect_centred\n"
    "(FTCS), advect_midpoint (leapfrog), advect_donor (upwind) and\n"
    "advect_rhombus (rhombus) do, and compares each with the exact solution, the\n"
    "pulse moved by a t, over the printed points at t = 0, 0.2, 0.4, 0.6 and 0.8:\n"
    "largest, L1 and L2 error, smallest and largest value, mass beside the exact\n"
    "mass, and total variation. Prints the table and writes, in DIR (default:\n"
    "the current directory, created if missing):\n"
    "\n"
    "  comparison.csv             the table, one header line\n"
    "  data/                      the values the figures are drawn from\n"
    "  figures.gp                 the gnuplot script that draws them\n"
    "  figures/<program>.png      u(x) at the five times, exact pulse dashed\n"
    "  figures/t0.8.png           the four schemes side by side at t = 0.8\n"
    "  figures/largest_error.png  the largest error against time, log scale\n"
    "\n"
    "The figures need gnuplot with its pngcairo terminal (Debian: gnuplot-nox).\n";

struct comparison_options {
    std::string results_directory = ".";
    bool help = false;
};

void report(const std::string& line)
{
    std::fprintf(stderr, "compare_schemes: %s\n", line.c_str());
}

std::optional<comparison_options> read_options(int argc, char** argv)
{
    comparison_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--results-dir" && i + 1 < argc) {
            options.results_directory = argv[++i];
        } else if (argument.starts_with("--results-dir=")) {
            options.results_directory = argument.substr(std::string_view("--results-dir=").size());
        } else if (argument == "--results-dir") {
            report("--results-dir needs a directory; try --help");
            return std::nullopt;
        } else {
            report("unknown argument '" + std::string(argument) + "'; try --help");
            return std::nullopt;
        }
    }
    if (options.results_directory.empty()) {
        report("--results-dir needs a directory; try --help");
        return std::nullopt;
    }
    return options;
}

bool print(std::string_view text)
{
    // A reader that has gone away, as `| head` does, must not stop the files
    // from being written; the failed write is reported instead.
    std::signal(SIGPIPE, SIG_IGN);
    const std::error_code failure = write_all(STDOUT_FILENO, text);
    if (failure)
        report("cannot write to standard output: " + failure.message());
    return !failure;
}

bool make_directory(const std::string& path)
{
    struct stat status {};
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        return true;
    report("cannot make the directory " + path + ": " + std::strerror(errno == EEXIST ? ENOTDIR : errno));
    return false;
}

struct results_file {
    std::string name; // relative to the results directory
    std::string bytes;
};

bool write_results(const std::string& directory, const std::vector<results_file>& files)
{
    if (!make_directory(directory) || !make_directory(directory + "/data") || !make_directory(directory + "/figures"))
        return false;
    for (const results_file& file : files) {
        const std::string path = directory + "/" + file.name;
        if (const std::error_code failure = replace_file(path, file.bytes)) {
            report("cannot write " + path + ": " + failure.message());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<comparison_options> options = read_options(argc, argv);
    if (!options)
        return EXIT_FAILURE;
    if (options->help)
        return print(usage) ? EXIT_SUCCESS : EXIT_FAILURE;
    const std::string& directory = options->results_directory;

    std::vector<scheme_comparison> comparisons;
    for (const compared_scheme& scheme : compared_schemes) {
        const std::optional<solution_grid> u = march_square_pulse(scheme.frame, scheme.march);
        if (!u) {
            report("cannot obtain the solution grid of " + std::string(scheme.program));
            return EXIT_FAILURE;
        }
        comparisons.push_back(compare_scheme(scheme, *u));
    }
    bool console_written = print(format_console_table(comparisons));

    std::vector<results_file> files{{"comparison.csv", format_comparison_csv(comparisons)},
                                    {std::string(figure_script_name), format_figure_script(comparisons)}};
    for (const scheme_comparison& comparison : comparisons) {
        files.push_back({profile_data_name(comparison), format_profile_data(comparison)});
        files.push_back({error_data_name(comparison), format_error_data(comparison)});
    }
    if (!write_results(directory, files))
        return EXIT_FAILURE;
    console_written = print("\nwrote " + directory + "/comparison.csv\n") && console_written;

    const drawing_result drawing = draw_figures(directory, figure_script_name);
    switch (drawing.outcome) {
    case drawing_outcome::drawn:
        console_written = print("drew the figures in " + directory + "/figures/\n") && console_written;
        break;
    case drawing_outcome::gnuplot_missing:
        console_written = print("no figures: gnuplot is not installed; install it (Debian: apt-get install "
                                "gnuplot-nox), then run 'gnuplot figures.gp' in " + directory + "\n")
                          && console_written;
        break;
    case drawing_outcome::failed:
        report("cannot draw the figures: " + drawing.failure);
        return EXIT_FAILURE;
    }
    return console_written ? EXIT_SUCCESS : EXIT_FAILURE;
}
