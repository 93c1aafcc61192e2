#include "advect_lab/result_set.h"

#include "advect_lab/gnuplot_run.h"
#include "advect_lab/interruption.h"
#include "advect_lab/figure_check.h"
#include "common/result_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lab {

namespace fs = std::filesystem;

namespace {

std::string system_message(int error)
{
    return std::generic_category().message(error);
}

bool is_name_inside(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    for (;;) {
        const std::size_t slash = name.find('/');
        const std::string_view component = name.substr(0, slash);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        name.remove_prefix(slash + 1);
    }
}

std::string without_doubled_slashes(std::string_view path)
{
    std::string single;
    for (const char c : path)
        if (c != '/' || single.empty() || single.back() != '/')
            single.push_back(c);
    while (single.size() > 1 && single.back() == '/')
        single.pop_back();
    return single;
}

std::string parent_of(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string{name.substr(0, slash)};
}

// Removed with everything in it however commit() ends; remove_all takes a
// link in it away, never what the link points to.
struct staging_directory {
    fs::path path;

    staging_directory() = default;
    staging_directory(const staging_directory&) = delete;
    staging_directory& operator=(const staging_directory&) = delete;
    ~staging_directory()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    fs::path new_set() const { return path / "set"; }
    fs::path earlier_set() const { return path / "earlier"; }
};

// Inside the results directory, so that every rename stays on one file system.
std::error_code make_staging(const fs::path& directory, staging_directory& staging)
{
    std::string name = (directory / ".advect_lab-new-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr)
        return {errno, std::generic_category()};
    staging.path = name;
    if (::mkdir(staging.new_set().c_str(), 0777) != 0 || ::mkdir(staging.earlier_set().c_str(), 0700) != 0)
        return {errno, std::generic_category()};
    return {};
}

enum class earlier_file {
    none,     // there was nothing at the name
    kept,     // moved or linked aside; putting back renames it over the name
    not_kept, // could not be linked aside (no hard links here); left as it is
};

struct placement {
    fs::path target;
    fs::path kept_as;
    earlier_file earlier;
};

// A hard link keeps the file a rename is about to replace (or the link
// itself, for a symlink), so that the set can be put back if a later rename
// fails; the rename alone replaces the name atomically.
earlier_file keep_by_link(const fs::path& target, const fs::path& kept_as)
{
    if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, kept_as.c_str(), 0) == 0)
        return earlier_file::kept;
    return errno == ENOENT ? earlier_file::none : earlier_file::not_kept;
}

void put_back(const std::vector<placement>& done)
{
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (it->earlier == earlier_file::kept)
            ::rename(it->kept_as.c_str(), it->target.c_str());
        else if (it->earlier == earlier_file::none)
            ::unlink(it->target.c_str());
    }
}

} // namespace

result_set::result_set(std::filesystem::path directory)
    : directory_(directory.empty() ? fs::path{"."} : std::move(directory))
{
}

void result_set::add_file(std::string name, std::string bytes)
{
    files_.emplace_back(std::move(name), std::move(bytes));
}

void result_set::add_figures(figure_script script)
{
    files_.emplace_back(script.name, script.text);
    scripts_.push_back(std::move(script));
}

std::string result_set::printed_path(std::string_view name) const
{
    const std::string directory = without_doubled_slashes(directory_.string());
    if (name.empty())
        return directory;
    const std::string relative = without_doubled_slashes(name);
    return directory == "/" ? "/" + relative : directory + "/" + relative;
}

commit_outcome result_set::commit()
{
    // Past a file-size limit a write fails with EFBIG instead of the signal
    // ending the lab with the staging directory left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    why_.clear();
    const auto interrupted = [this] {
        if (interrupting_signal() == 0)
            return false;
        why_ = "interrupted by signal " + std::to_string(interrupting_signal());
        return true;
    };
    if (interrupted())
        return commit_outcome::interrupted;

    std::vector<std::string> figures;
    for (const figure_script& script : scripts_)
        figures.insert(figures.end(), script.figures.begin(), script.figures.end());
    std::set<std::string> names;
    std::set<std::string> subdirectories{""};
    const auto take_name = [&](const std::string& name) {
        if (!is_name_inside(name) || !names.insert(name).second) {
            why_ = "cannot write " + printed_path(name) + ": not a single name inside the results directory";
            return false;
        }
        subdirectories.insert(parent_of(name));
        return true;
    };
    for (const auto& [name, bytes] : files_)
        if (!take_name(name))
            return commit_outcome::failed;
    for (const std::string& figure : figures)
        if (!take_name(figure))
            return commit_outcome::failed;

    // The directories are the one thing made before the set is complete:
    // empty, they change nothing a reader of the results sees.
    for (const std::string& subdirectory : subdirectories) {
        const fs::path path = subdirectory.empty() ? directory_ : directory_ / subdirectory;
        std::error_code failure;
        fs::create_directories(path, failure);
        if (!failure && !fs::is_directory(path, failure))
            failure = std::make_error_code(std::errc::not_a_directory);
        if (failure) {
            why_ = "cannot make the directory " + printed_path(subdirectory) + ": " + failure.message();
            return commit_outcome::failed;
        }
    }

    staging_directory staging;
    if (const std::error_code failure = make_staging(directory_, staging)) {
        why_ = "cannot write in " + printed_path() + ": " + failure.message();
        return commit_outcome::failed;
    }
    for (const std::string& subdirectory : subdirectories) {
        std::error_code failure;
        fs::create_directories(staging.new_set() / subdirectory, failure);
        if (failure) {
            why_ = "cannot write in " + printed_path(subdirectory) + ": " + failure.message();
            return commit_outcome::failed;
        }
    }
    for (const auto& [name, bytes] : files_) {
        if (interrupted())
            return commit_outcome::interrupted;
        if (const std::error_code failure = replace_file((staging.new_set() / name).string(), bytes)) {
            why_ = "cannot write " + printed_path(name) + ": " + failure.message();
            return commit_outcome::failed;
        }
    }

    bool gnuplot_missing = false;
    const std::chrono::seconds limit = gnuplot_time_limit();
    for (const figure_script& script : scripts_) {
        if (interrupted())
            return commit_outcome::interrupted;
        const gnuplot_run run = run_gnuplot(staging.new_set(), script.name, limit);
        if (run.outcome == gnuplot_outcome::missing) {
            gnuplot_missing = true;
            why_ = run.why;
            break;
        }
        if (run.outcome == gnuplot_outcome::interrupted) {
            why_ = run.why;
            return commit_outcome::interrupted;
        }
        if (run.outcome == gnuplot_outcome::failed) {
            why_ = "cannot draw the figures of " + printed_path(script.name) + ": " + run.why;
            return commit_outcome::failed;
        }
        for (const std::string& figure : script.figures) {
            const std::string fault = figure_file_fault(staging.new_set() / figure);
            if (!fault.empty()) {
                why_ = "gnuplot did not draw " + printed_path(figure) + " completely: it " + fault;
                if (!run.output.empty())
                    why_ += "; gnuplot said:\n" + run.output;
                return commit_outcome::failed;
            }
        }
    }
    if (interrupted())
        return commit_outcome::interrupted;

    // From here on no signal is looked at: the renames finish the set, or
    // a failed one puts the earlier set back.
    std::vector<placement> done;
    const auto kept_name = [&] { return staging.earlier_set() / std::to_string(done.size()); };
    std::vector<std::string> placed;
    for (const auto& [name, bytes] : files_)
        placed.push_back(name);
    if (!gnuplot_missing)
        placed.insert(placed.end(), figures.begin(), figures.end());
    for (const std::string& name : placed) {
        placement next{directory_ / name, kept_name(), earlier_file::none};
        next.earlier = keep_by_link(next.target, next.kept_as);
        if (::rename((staging.new_set() / name).c_str(), next.target.c_str()) != 0) {
            why_ = "cannot write " + printed_path(name) + ": " + system_message(errno);
            put_back(done);
            return commit_outcome::failed;
        }
        done.push_back(std::move(next));
    }
    if (!gnuplot_missing)
        return commit_outcome::written;

    // Old figures beside new data would show another run's results.
    for (const std::string& figure : figures) {
        // Moved aside rather than unlinked, so that putting back is a rename.
        placement removed{directory_ / figure, kept_name(), earlier_file::kept};
        struct stat status {};
        if (::lstat(removed.target.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
            continue;
        if (::rename(removed.target.c_str(), removed.kept_as.c_str()) != 0) {
            why_ = "cannot remove the earlier figure " + printed_path(figure) + ": " + system_message(errno);
            put_back(done);
            return commit_outcome::failed;
        }
        done.push_back(std::move(removed));
    }
    return commit_outcome::without_figures;
}

} // namespace lab
