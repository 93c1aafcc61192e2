// The staging directory of a result set: made inside the results
// directory, so that every rename of the commit stays on one file system,
// and filled with the set's files before anything of the set in place
// changes.

#include "lab_output/commit_journal.h"
#include "lab_output/interruption.h"
#include "lab_output/result_set.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lab_output {

namespace {

constexpr int staging_name_attempts = 100;

std::string system_message(int error)
{
    return std::generic_category().message(error);
}

// mkdtemp's six characters, made at a name in a directory descriptor.
std::string staging_candidate()
{
    static constexpr std::string_view characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::random_device source;
    std::string name{staging_prefix};
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    for (int i = 0; i < 6; ++i)
        name += characters[pick(source)];
    return name;
}

std::string staged_name(const std::string& name)
{
    return std::string(new_set_name) + "/" + name;
}

} // namespace

bool result_set::make_staging()
{
    // Making it is the proof that the directory can be written. 0700: no
    // other user can enter it, so nothing in it is ever another's link.
    int made = -1;
    for (int attempt = 0; attempt < staging_name_attempts && made != 0; ++attempt) {
        staging_ = staging_candidate();
        made = ::mkdirat(root_.get(), staging_.c_str(), 0700);
        if (made != 0 && errno != EEXIST)
            break;
    }
    if (made != 0) {
        why_ = "cannot write in " + printed_path() + ": " + system_message(errno);
        staging_.clear();
    } else {
        std::error_code failure;
        staging_fd_ = open_made_directory(root_.get(), staging_, failure);
        if (!staging_fd_.valid() && failure == std::errc::operation_not_permitted) {
            why_ = "cannot write in " + printed_path() + ": its staging directory " + staging_
                   + " was replaced by another before the run could open it";
            // What is at the name is not this run's to remove.
            staging_.clear();
        }
        else if (!staging_fd_.valid() || ::mkdirat(staging_fd_.get(), std::string(new_set_name).c_str(), 0777) != 0
                 || ::mkdirat(staging_fd_.get(), std::string(earlier_set_name).c_str(), 0700) != 0)
            why_ = "cannot write in " + printed_path() + ": " + (staging_fd_.valid() ? system_message(errno) : failure.message());
    }
    if (why_.empty())
        return true;
    remove_staging();
    enclosing_locks_.clear();
    lock_.release();
    return false;
}

void result_set::remove_staging()
{
    if (!staging_.empty() && root_.valid()) {
        // Through the directory this run made and opened, never by a name
        // below the results directory. Where it could not be opened, it is
        // empty, and only an empty directory goes at its name.
        if (staging_fd_.valid()) {
            [[maybe_unused]] const std::error_code ignored = remove_directory(root_.get(), staging_, staging_fd_.get());
        } else {
            ::unlinkat(root_.get(), staging_.c_str(), AT_REMOVEDIR);
        }
    }
    staging_fd_.reset();
    staging_.clear();
}

unique_fd result_set::staged_directory(const std::string& subdirectory)
{
    if (!staging_fd_.valid()) {
        why_ = "cannot write in " + printed_path() + ": the set is not staged";
        return {};
    }
    opened_directory walk = open_directory_below(
        staging_fd_.get(), subdirectory.empty() ? std::string(new_set_name) : staged_name(subdirectory), false);
    if (!walk.fd.valid())
        why_ = walk_fault(walk, staging_ + "/");
    return std::move(walk.fd);
}

commit_outcome result_set::stage()
{
    const auto interrupted = [this] {
        if (interrupting_signal() == 0)
            return false;
        why_ = "interrupted by signal " + std::to_string(interrupting_signal());
        return true;
    };
    if (discarded_)
        return commit_outcome::failed;
    if (interrupted()) {
        discard();
        return commit_outcome::interrupted;
    }
    if (!staging_fd_.valid() && !claim())
        return commit_outcome::failed;
    if (!write_staged_files()) {
        discard();
        return interrupted() ? commit_outcome::interrupted : commit_outcome::failed;
    }
    return commit_outcome::written;
}

void result_set::discard()
{
    remove_staging();
    discarded_ = true;
}

bool result_set::write_staged_files()
{
    std::vector<std::string> taken;
    const auto take_name = [&](const std::string& name) {
        if (!is_name_inside(name) || !names_.insert(name).second) {
            why_ = "cannot write " + printed_path(name) + ": not a single name inside the results directory";
            return false;
        }
        taken.push_back(name);
        return true;
    };
    for (std::size_t i = staged_files_; i < files_.size(); ++i)
        if (!take_name(files_[i].first))
            return false;
    for (; checked_drawn_ < drawn_.size(); ++checked_drawn_)
        if (!take_name(drawn_[checked_drawn_]))
            return false;

    // What is at each name now: nothing, a link (replaced, never written
    // through) or a file, which must be one the user may write, as opening
    // it for writing would require, and whose permission bits the new file
    // takes where it is the user's own. The directories are the one thing made before the set is
    // complete: empty, they change nothing a reader of the results sees.
    for (const std::string& name : taken) {
        const auto [parent, leaf] = split_name(name);
        const opened_directory target = open_directory_below(root_.get(), parent, true);
        if (!target.fd.valid()) {
            why_ = walk_fault(target);
            return false;
        }
        const opened_directory staged =
            open_directory_below(staging_fd_.get(), parent.empty() ? std::string(new_set_name) : staged_name(parent), true);
        if (!staged.fd.valid()) {
            why_ = walk_fault(staged, staging_ + "/");
            return false;
        }
        struct stat status {};
        if (!entry_exists(target.fd.get(), leaf, &status) || S_ISLNK(status.st_mode))
            continue;
        if (S_ISDIR(status.st_mode)) {
            why_ = "cannot write " + printed_path(name) + ": " + system_message(EISDIR);
            return false;
        }
        if (::faccessat(target.fd.get(), leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
            why_ = "cannot write " + printed_path(name) + ": " + system_message(errno);
            return false;
        }
        // Another user's file lends no bits: the new one takes the umask's.
        if (status.st_uid == ::geteuid())
            earlier_modes_[name] = status.st_mode & 0777;
    }

    // The staging directory alone makes the set atomic: its files need no
    // names of their own, no handlers and no sync.
    for (; staged_files_ < files_.size(); ++staged_files_) {
        if (interrupting_signal() != 0)
            return false;
        const auto& [name, bytes] = files_[staged_files_];
        const auto [parent, leaf] = split_name(name);
        const unique_fd staged = staged_directory(parent);
        if (!staged.valid())
            return false;
        if (const std::error_code failure = write_new_file(staged.get(), leaf, bytes)) {
            why_ = "cannot write " + printed_path(name) + ": " + failure.message();
            return false;
        }
        // Written, the bytes are the staged file's alone.
        std::string{}.swap(files_[staged_files_].second);
    }
    return true;
}

} // namespace lab_output
