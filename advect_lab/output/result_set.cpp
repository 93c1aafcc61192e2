#include "lab_output/result_set.h"

#include "lab_output/commit_journal.h"
#include "lab_output/drawing_process.h"
#include "lab_output/interruption.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lab_output {

namespace fs = std::filesystem;

namespace {

std::string system_message(int error)
{
    return std::generic_category().message(error);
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

// The staging directories in the open directory `directory`, by name.
std::optional<std::vector<std::string>> staging_names(int directory, int& error)
{
    const int listing_fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
    if (listing == nullptr) {
        error = errno;
        if (listing_fd >= 0)
            ::close(listing_fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (std::string_view{entry->d_name}.starts_with(staging_prefix))
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

// How many of the last components of `directory` are not there yet: the
// directories its run is about to make.
std::size_t missing_directories(const fs::path& directory)
{
    std::error_code failure;
    fs::path path = fs::absolute(directory, failure).lexically_normal();
    if (failure)
        return 0;
    if (!path.has_filename())
        path = path.parent_path();
    std::size_t missing = 0;
    for (; path.has_relative_path(); path = path.parent_path()) {
        if (fs::symlink_status(path, failure).type() != fs::file_type::not_found)
            break;
        ++missing;
    }
    return missing;
}

} // namespace

result_set::result_set(std::filesystem::path directory)
    : directory_(directory.empty() ? fs::path{"."} : std::move(directory))
{
}

result_set::~result_set()
{
    // The locks go after the staging directory (they are members), so that
    // no run sees it unlocked.
    remove_staging();
}

void result_set::add_file(std::string name, std::string bytes)
{
    files_.emplace_back(std::move(name), std::move(bytes));
}

void result_set::add_drawn_file(std::string name)
{
    drawn_.push_back(std::move(name));
}

std::string result_set::printed_path(std::string_view name) const
{
    const std::string directory = without_doubled_slashes(directory_.string());
    if (name.empty())
        return directory;
    const std::string relative = without_doubled_slashes(name);
    return directory == "/" ? "/" + relative : directory + "/" + relative;
}

std::string result_set::walk_fault(const opened_directory& walk, std::string_view prefix) const
{
    const std::string at = printed_path(std::string(prefix) + walk.at);
    if (walk.symlink)
        return "cannot write in " + at + ": it is a symbolic link, and the lab follows none inside its results directory";
    if (walk.error == std::errc::not_a_directory)
        return "cannot make the directory " + at + ": a file of that name is there";
    if (walk.error == std::errc::file_exists || walk.error == std::errc::read_only_file_system
        || walk.error == std::errc::permission_denied || walk.error == std::errc::no_space_on_device)
        return "cannot make the directory " + at + ": " + walk.error.message();
    return "cannot write in " + at + ": " + walk.error.message();
}

bool result_set::claim(std::span<const std::string> subdirectories)
{
    why_.clear();
    if (!lock_.held() && !lock_directory(subdirectories))
        return false;
    return staging_fd_.valid() || make_staging();
}

bool result_set::lock_directory(std::span<const std::string> subdirectories)
{
    // The path to the results directory is the user's, links and all; below
    // it the lab follows none.
    const std::size_t made = missing_directories(directory_);
    {
        std::error_code failure;
        fs::create_directories(directory_, failure);
        if (!failure && !fs::is_directory(directory_, failure))
            failure = std::make_error_code(std::errc::not_a_directory);
        if (failure) {
            why_ = "cannot make the directory " + printed_path() + ": " + failure.message();
            return false;
        }
    }
    root_ = unique_fd{::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!root_.valid()) {
        why_ = "cannot write in " + printed_path() + ": " + system_message(errno);
        return false;
    }
    const auto release = [this] {
        enclosing_locks_.clear();
        lock_.release();
        return false;
    };
    why_ = lock_.take(root_.get(), printed_path(), true);
    if (why_.empty())
        why_ = lock_enclosing_sets(root_.get(), printed_path(), made > 0 ? made - 1 : 0, enclosing_locks_);
    if (!why_.empty())
        return release();

    // With the lock held, every staging directory here is one a run that
    // has ended left behind.
    int error = 0;
    const std::optional<std::vector<std::string>> left_behind = staging_names(root_.get(), error);
    if (!left_behind) {
        why_ = "cannot read " + printed_path() + ": " + system_message(error);
        return release();
    }
    const auto printed = [this](std::string_view name) { return printed_path(name); };
    for (const std::string& staging : *left_behind) {
        why_ = repair_left_staging(root_.get(), staging, printed);
        if (!why_.empty())
            return release();
    }

    // The earlier set's manifest, and every directory it names a file in,
    // refused now where the commit would have to read a file that is not
    // the lab's or reach through a link.
    const read_back manifest = read_lab_file(root_.get(), std::string(manifest_file_name), lab_list_bytes);
    if (manifest.error && manifest.error != std::errc::no_such_file_or_directory) {
        why_ = "cannot read " + printed_path(manifest_file_name) + ": "
               + (manifest.fault.empty() ? manifest.error.message() : manifest.fault);
        return release();
    }
    for (const std::string& name : listed_names(manifest.text)) {
        const opened_directory walk = open_directory_below(root_.get(), split_name(name).first, false);
        if (!walk.fd.valid() && walk.error != std::errc::no_such_file_or_directory) {
            why_ = walk_fault(walk);
            return release();
        }
    }

    // Each directory the run will write in, found unusable now rather than
    // after the march; one not made yet is made with the set.
    for (const std::string& subdirectory : subdirectories) {
        const opened_directory walk = open_directory_below(root_.get(), subdirectory, false);
        if (!walk.fd.valid()) {
            if (walk.error == std::errc::no_such_file_or_directory)
                continue;
            why_ = walk_fault(walk);
            return release();
        }
        if (::faccessat(walk.fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            why_ = "cannot write in " + printed_path(subdirectory) + ": " + system_message(errno);
            return release();
        }
        if (holds_lab_set(walk.fd.get())) {
            why_ = "cannot write in " + printed_path() + ": " + printed_path(subdirectory)
                   + " holds the results of a run of its own; move it elsewhere, or give this run another results "
                     "directory";
            return release();
        }
    }
    return true;
}

void result_set::record_drawing(pid_t pid)
{
    if (staging_fd_.valid())
        record_drawing_process(staging_fd_.get(), pid);
}

} // namespace lab_output
