#include "lab_output/directory_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lab_output {

namespace {

namespace fs = std::filesystem;

// How long a run that finds the lock taken waits for its holder's pid to be
// written, so that the message can name it; never for the lock itself.
constexpr int pid_read_attempts = 20;
constexpr std::size_t holder_width = 20;

std::string system_message(int error)
{
    return std::generic_category().message(error);
}

// The lock file holds the pid of the run that holds the lock, blank while
// none does, always in one line of the same length: written over in place,
// it needs no new room on a full disk. It only names the holder; the lock
// itself works without it, also where the write fails (a file-size limit).
bool write_holder(int lock, const std::string& pid)
{
    std::string line = pid;
    line.resize(holder_width, ' ');
    line += '\n';
    return ::pwrite(lock, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

// The pid the holder wrote; it writes it just after taking the lock, so a
// moment may pass before it is there.
std::string holder_of(int lock)
{
    for (int attempt = 0; attempt < pid_read_attempts; ++attempt) {
        char text[holder_width + 1] = {};
        const ssize_t got = ::pread(lock, text, holder_width, 0);
        std::string pid(text, got > 0 ? static_cast<std::size_t>(got) : 0);
        pid.erase(pid.find_last_not_of(' ') + 1);
        if (!pid.empty())
            return pid;
        ::usleep(5000);
    }
    return {};
}

std::string another_run(const std::string& holder)
{
    return "another advect_lab run" + (holder.empty() ? std::string{} : " (pid " + holder + ")");
}

// `enclosing` printed as the user would know it: the results directory's
// printed path with as many components taken off as it lies above, where
// that path has them, or else its full path.
std::string printed_enclosing(const std::string& printed, std::size_t levels_up, const fs::path& full)
{
    fs::path shown = fs::path(printed).lexically_normal();
    if (shown.filename().empty())
        shown = shown.parent_path();
    for (std::size_t i = 0; i < levels_up; ++i) {
        if (!shown.has_relative_path() || shown.filename() == ".." || shown.filename() == ".")
            return full.string();
        shown = shown.parent_path();
    }
    return shown.empty() ? "." : shown.string();
}

} // namespace

directory_lock::~directory_lock()
{
    release();
}

directory_lock& directory_lock::operator=(directory_lock&& other) noexcept
{
    if (this != &other) {
        release();
        lock_ = std::move(other.lock_);
        holder_written_ = std::exchange(other.holder_written_, false);
    }
    return *this;
}

void directory_lock::release()
{
    if (lock_.valid() && holder_written_)
        write_holder(lock_.get(), "");
    holder_written_ = false;
    lock_.reset();
}

std::string directory_lock::take(int directory, const std::string& printed, bool make, const std::string& run_directory)
{
    const std::string name{lock_file_name};
    const std::string lock_path = printed == "/" ? "/" + name : printed + "/" + name;
    const std::string refused = run_directory.empty() ? printed : run_directory;
    // Never through a link at the lock's name, and never waiting on a FIFO
    // put there: the lock is the directory's own plain file.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    unique_fd lock{::openat(directory, name.c_str(), O_RDWR | flags | (make ? O_CREAT : 0), 0666)};
    int failure = errno;
    // Another user's lock in a shared directory locks as well when read
    // only; it just cannot name this run. Where there is none to share, the
    // directory itself refused the lock ("Permission denied").
    if (!lock.valid() && failure == EACCES) {
        lock = unique_fd{::openat(directory, name.c_str(), O_RDONLY | flags)};
        if (!lock.valid() && errno != ENOENT)
            failure = errno;
    }
    if (!lock.valid()) {
        if (failure == ELOOP)
            return "cannot lock " + lock_path + ": it is a symbolic link";
        return "cannot write in " + printed + ": " + system_message(failure);
    }
    struct stat status {};
    if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return "cannot lock " + lock_path + ": it is not a plain file";
    // An enclosing set's lock is shared: runs into two directories inside
    // one set's directory go on at once, and only a run into that directory
    // itself, which holds its own lock alone, keeps them out.
    const bool enclosing = !run_directory.empty();
    if (::flock(lock.get(), (enclosing ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK)
            return "cannot lock " + lock_path + ": " + system_message(error);
        const std::string holder = holder_of(lock.get());
        // The runs that share it write no pid.
        const std::string where = enclosing        ? "in " + printed
                                  : holder.empty() ? "there, or in a directory inside it"
                                                   : "there";
        return "cannot write in " + refused + ": " + another_run(holder) + " is writing its results " + where;
    }
    if (!enclosing)
        holder_written_ = write_holder(lock.get(), std::to_string(::getpid()));
    lock_ = std::move(lock);
    return {};
}

bool holds_lab_set(int directory)
{
    if (entry_exists(directory, std::string(manifest_file_name)))
        return true;
    // A lock alone is a set's only while a run holds it: a directory that
    // a run inside it made keeps an idle one.
    struct stat status {};
    if (!entry_exists(directory, std::string(lock_file_name), &status))
        return false;
    const unique_fd lock{::openat(directory, std::string(lock_file_name).c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (!lock.valid() || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(lock.get(), LOCK_UN);
    return false;
}

namespace {

// Whether the run's directory, `inside` an enclosing set's directory
// ("compare/figures"), is a part of the set that manifest `text` lists: the
// set keeps files in it, or it lies in a directory the set keeps files in.
// A refusal where it is.
std::string refusal_inside_set(const std::string& text, const std::string& inside, const std::string& printed,
                               const std::string& enclosing)
{
    const std::set<std::string> names = listed_names(text);
    const auto holds = [&](const std::string& listed) {
        const std::string folder = split_name(listed).first;
        return listed.starts_with(inside + "/")
               || (!folder.empty() && (inside == folder || inside.starts_with(folder + "/")));
    };
    if (!std::ranges::any_of(names, holds))
        return {};
    const std::string section = inside.substr(0, inside.find('/'));
    if (names.contains("index.html"))
        return "cannot write in " + printed + ": it is the " + section + " section of the report in " + enclosing
               + ", whose page shows its files; give this run a results directory outside that report, or run "
                 "'advect_lab report' there again";
    return "cannot write in " + printed + ": its files are a part of the results in " + enclosing
           + "; give this run a results directory outside them";
}

} // namespace

namespace {

// Whether `name` in the open directory `at` is one a run of this user's
// must heed: its own, or any in a directory of its own. Another user's lock
// or manifest in a directory this user does not own (the system's temporary
// directory, a group's folder) is no set of this user's: heeded, it would
// let anyone who can write there stop every run below it.
bool heeded(int at, std::string_view name, bool directory_is_own)
{
    struct stat status {};
    if (::fstatat(at, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return directory_is_own || status.st_uid == ::geteuid();
}

} // namespace

std::string lock_enclosing_sets(int directory, const std::string& printed, std::size_t made_above,
                                std::vector<directory_lock>& locks)
{
    // From `/` down to the directory above, each opened from the one above
    // it without following a link; a path that no longer leads to the
    // directory (it was moved meanwhile) has no sets around it to find.
    std::error_code failure;
    const fs::path own = fs::read_symlink("/proc/self/fd/" + std::to_string(directory), failure);
    if (failure || !own.is_absolute())
        return {};
    const auto too_many = [&] { return "cannot write in " + printed + ": " + system_message(errno); };
    // O_PATH: a directory on the way may be one this user can pass through
    // but not list.
    unique_fd at{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (!at.valid())
        return too_many();
    fs::path reached = "/";
    const fs::path below_root = own.relative_path();
    const std::vector<fs::path> components(below_root.begin(), below_root.end());
    for (std::size_t k = 0; k < components.size(); ++k) {
        const std::size_t levels_up = components.size() - k;
        struct stat status {};
        const bool own_directory = ::fstat(at.get(), &status) == 0 && status.st_uid == ::geteuid();
        const bool lock_heeded = heeded(at.get(), lock_file_name, own_directory);
        const bool manifest_heeded = heeded(at.get(), manifest_file_name, own_directory);
        // A directory this run made for its own is a set's directory too
        // while the run goes on: a run into it waits for this one, as it
        // would where it held a set already.
        const bool made = levels_up <= made_above;
        if (lock_heeded || manifest_heeded || made) {
            const std::string enclosing = printed_enclosing(printed, levels_up, reached);
            if (lock_heeded || made) {
                directory_lock lock;
                if (std::string why = lock.take(at.get(), enclosing, made, printed); !why.empty())
                    return why;
                locks.push_back(std::move(lock));
            }
            const read_back manifest = manifest_heeded
                                           ? read_lab_file(at.get(), std::string(manifest_file_name), lab_list_bytes)
                                           : read_back{};
            if (manifest_heeded && !manifest.error) {
                const std::string inside = own.lexically_relative(reached).string();
                if (std::string why = refusal_inside_set(manifest.text, inside, printed, enclosing); !why.empty())
                    return why;
            }
        }
        unique_fd next{::openat(at.get(), components[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next.valid())
            return errno == EMFILE || errno == ENFILE ? too_many() : std::string{};
        at = std::move(next);
        reached /= components[k];
    }
    return {};
}

} // namespace lab_output
