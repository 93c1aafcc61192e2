#pragma once

// The files of one lab run, replaced as a set. Every new file (tables, data,
// the figure script and the figures gnuplot draws from it) is first written
// into a staging directory inside the results directory; only when all of
// them are complete, and every figure has been checked to be a whole PNG, are
// they renamed into place one by one. A failure or an interrupt before that
// leaves the earlier set exactly as it was and removes the staging directory.

#include <filesystem>
#include <string>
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

    // `name` is relative to the results directory and may hold subdirectories.
    void add_file(std::string name, std::string bytes);
    void add_figures(figure_script script);

    // Creates the results directory and its missing parents, writes, draws,
    // checks and puts everything in place.
    commit_outcome commit();
    const std::string& why() const { return why_; }

    // The results directory as printed: no doubled or trailing slashes.
    std::string printed_path(std::string_view name = {}) const;

private:
    std::filesystem::path directory_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<figure_script> scripts_;
    std::string why_;
};

} // namespace lab
