#pragma once

// The files of one lab run, replaced as a set. Every new file (tables, data,
// the figure script and the figures gnuplot draws from it) is first written
// into a staging directory inside the results directory; only when all of
// them are complete, and every figure has been checked to be a whole PNG, are
// they renamed into place one by one. A failure or an interrupt before that
// leaves the earlier set exactly as it was and removes the staging directory;
// a rename that fails part way puts the files it had replaced back.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lab {

struct figure_script {
    std::string name;                  // relative to the results directory, e.g. "figures.gp"
    std::string text;                  // gnuplot commands; every path in it relative
    std::vector<std::string> figures;  // the PNGs it draws, relative, e.g. "figures/ftcs.png"
};

enum class commit_outcome {
    written,         // every file and figure in place
    without_figures, // gnuplot is missing: files in place, earlier figures removed
    failed,          // nothing changed; why() says why
    interrupted,     // a signal arrived; nothing changed, staging removed
};

class result_set {
public:
    explicit result_set(std::filesystem::path directory);

    // `name` is relative to the results directory and may hold
    // subdirectories; "..", "." and empty components are refused by commit().
    void add_file(std::string name, std::string bytes);
    // The script is one of the set's files; gnuplot runs it with the staging
    // directory as its working directory.
    void add_figures(figure_script script);

    // Creates the results directory and its missing parents (and the
    // subdirectories the names hold), writes, draws, checks and puts
    // everything in place. gnuplot's time limit is gnuplot_time_limit().
    commit_outcome commit();
    // For failed: the sentence to report. For without_figures: why there
    // are no figures. For interrupted: which signal.
    const std::string& why() const { return why_; }

    // The results directory as the user gave it, joined with `name`, with
    // no doubled or trailing slashes: "results/" and "comparison.csv" give
    // "results/comparison.csv", "." gives "./comparison.csv".
    std::string printed_path(std::string_view name = {}) const;

private:
    std::filesystem::path directory_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<figure_script> scripts_;
    std::string why_;
};

} // namespace lab
