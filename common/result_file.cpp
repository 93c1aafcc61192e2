#include "common/result_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

constexpr int replacement_attempts = 100;

// The kernel's own limit on the links one path may pass through.
constexpr int link_hops = 40;

// The permission bits that a replacement carries over; set-id bits are not
// worth keeping on a table.
constexpr mode_t permission_bits = 0777;

// Mode 0666 lets the umask and a default ACL shape a first file as plain
// creation of its name would.
constexpr mode_t first_file_mode = 0666;

std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

std::error_code system_error(int value)
{
    return {value, std::generic_category()};
}

// The three signals by which a user or a session ends a run. A disposition
// the caller chose to ignore (nohup) is left ignored.
constexpr std::array interrupting_signals{SIGINT, SIGTERM, SIGHUP};

// The name the new file has while it is written under a name of its own, for
// the handler to remove; the handler may touch nothing but these two.
std::array<char, PATH_MAX> named_new_file{};
volatile std::sig_atomic_t new_file_is_named = 0;

extern "C" void remove_new_file_and_end(int signal)
{
    if (new_file_is_named)
        ::unlink(named_new_file.data());
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(signal, &default_action, nullptr);
    // Blocked until the handler returns, then it ends the process as it would
    // have without the handler, so the caller sees the signal.
    ::raise(signal);
}

// While a replacement runs, the interrupting signals first remove its named
// file; afterwards they do again what they did before.
class interrupt_cleanup {
public:
    interrupt_cleanup()
    {
        for (std::size_t i = 0; i < interrupting_signals.size(); ++i) {
            ::sigaction(interrupting_signals[i], nullptr, &previous[i]);
            if (previous[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction cleanup{};
            cleanup.sa_handler = remove_new_file_and_end;
            sigemptyset(&cleanup.sa_mask);
            ::sigaction(interrupting_signals[i], &cleanup, nullptr);
        }
    }
    ~interrupt_cleanup()
    {
        for (std::size_t i = 0; i < interrupting_signals.size(); ++i)
            ::sigaction(interrupting_signals[i], &previous[i], nullptr);
    }
    interrupt_cleanup(const interrupt_cleanup&) = delete;
    interrupt_cleanup& operator=(const interrupt_cleanup&) = delete;

private:
    std::array<struct sigaction, interrupting_signals.size()> previous{};
};

// Holds the interrupting signals back while a name is given to or taken from
// the new file, so that the handler never sees a name half set and no signal
// falls between a link and the rename that follows it. A signal that arrives
// meanwhile is delivered when the block ends.
class interrupts_held {
public:
    interrupts_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : interrupting_signals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~interrupts_held() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

private:
    sigset_t previous{};
};

// "dir/" for "dir/name", "" for a name in the current directory.
std::string directory_prefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// The file that writing `name` in place would reach: the end of its chain of
// symbolic links, each relative link read from the directory of the link that
// holds it. A name that does not exist, or a dangling link's target, is the
// file to create.
std::error_code find_final_target(const std::string& name, std::string& target)
{
    target = name;
    std::array<char, PATH_MAX> link{};
    for (int hop = 0; hop <= link_hops; ++hop) {
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0)
            return errno == EINVAL || errno == ENOENT ? std::error_code{} : last_system_error();
        if (static_cast<std::size_t>(length) == link.size())
            return system_error(ENAMETOOLONG);
        const std::string contents(link.data(), static_cast<std::size_t>(length));
        target = contents.front() == '/' ? contents : directory_prefix(target) + contents;
    }
    return system_error(ELOOP);
}

// What of the earlier file the new one keeps, and whether there is one.
struct earlier_file {
    bool exists;
    bool regular;
    bool keeps_mode; // the new file takes `mode` as it is, umask or not
    mode_t mode;
};

// A file the user may not write is refused as opening it for writing would
// refuse it, though the replacement itself needs only the directory.
std::error_code examine_earlier_file(const std::string& target, earlier_file& earlier)
{
    struct stat status{};
    if (::stat(target.c_str(), &status) != 0) {
        earlier = {.exists = false, .regular = false, .keeps_mode = false, .mode = first_file_mode};
        return errno == ENOENT ? std::error_code{} : last_system_error();
    }
    if (S_ISDIR(status.st_mode))
        return system_error(EISDIR);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return last_system_error();
    // Only the user's own file lends the new one its bits: a file another
    // user left open to all in a shared directory would otherwise make the
    // user's new table writable by anyone, whatever the umask says.
    const bool own = status.st_uid == ::geteuid();
    earlier = {.exists = true,
               .regular = S_ISREG(status.st_mode),
               .keeps_mode = own,
               .mode = own ? status.st_mode & permission_bits : first_file_mode};
    return {};
}

// The data reaches the disk before the file gets its final name, so that a
// crash leaves either the old table or the new one, never an empty file
// under the old name.
std::error_code write_and_sync(int fd, std::string_view bytes)
{
    std::error_code failure = write_all(fd, bytes);
    if (!failure && ::fsync(fd) != 0)
        failure = last_system_error();
    return failure;
}

// The earlier file's exact bits, which the umask may have narrowed at
// creation; the file is never wider than the earlier one meanwhile.
std::error_code take_earlier_mode(int fd, const earlier_file& earlier)
{
    if (earlier.keeps_mode && ::fchmod(fd, earlier.mode) != 0)
        return last_system_error();
    return {};
}

// Created exclusively, so that no existing name or link is written through.
int create_named_file(const std::string& target, mode_t mode, std::string& created)
{
    for (int attempt = 0; attempt < replacement_attempts; ++attempt) {
        created = replacement_name(target, attempt);
        if (created.size() >= named_new_file.size()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const interrupts_held held;
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            std::memcpy(named_new_file.data(), created.c_str(), created.size() + 1);
            new_file_is_named = 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The new file under a name of its own until it is complete: where the file
// system cannot make an unnamed one. An interrupting signal removes it.
std::error_code replace_through_named_file(const std::string& target, const earlier_file& earlier,
                                           std::string_view bytes)
{
    std::string created;
    const int fd = create_named_file(target, earlier.mode, created);
    if (fd < 0)
        return last_system_error();
    std::error_code failure = take_earlier_mode(fd, earlier);
    if (!failure)
        failure = write_and_sync(fd, bytes);
    if (::close(fd) != 0 && !failure)
        failure = last_system_error();

    const interrupts_held held;
    if (!failure && ::rename(created.c_str(), target.c_str()) != 0)
        failure = last_system_error();
    if (failure)
        ::unlink(created.c_str());
    new_file_is_named = 0;
    return failure;
}

// The unnamed file under `name`, through /proc where it is mounted, or else
// through the descriptor itself, which older kernels allow only to a process
// that may search every directory.
int link_unnamed_file(int fd, const std::string& name)
{
    const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
}

// linkat never replaces a name. Where there is no earlier file the link
// itself puts the table in place, in one step. Over an earlier file the
// link goes to a fresh name beside it and a rename then replaces the earlier
// file in one step, so a reader sees the old table or the new one and nothing
// in between. Only a SIGKILL between those two calls can leave that name
// behind; the interrupting signals are held back across them.
std::error_code give_final_name(int fd, const std::string& target, const earlier_file& earlier)
{
    if (!earlier.exists) {
        if (link_unnamed_file(fd, target) == 0)
            return {};
        if (errno != EEXIST)
            return last_system_error();
    }
    for (int attempt = 0; attempt < replacement_attempts; ++attempt) {
        const std::string created = replacement_name(target, attempt);
        const interrupts_held held;
        if (link_unnamed_file(fd, created) != 0) {
            if (errno == EEXIST)
                continue;
            return last_system_error();
        }
        if (::rename(created.c_str(), target.c_str()) == 0)
            return {};
        const std::error_code failure = last_system_error();
        ::unlink(created.c_str());
        return failure;
    }
    return system_error(EEXIST);
}

// The new file without a name until it is complete, so that not even SIGKILL
// leaves it behind; false where no such file could be made.
bool replace_through_unnamed_file(const std::string& target, const earlier_file& earlier,
                                  std::string_view bytes, std::error_code& failure)
{
    const std::string prefix = directory_prefix(target);
    const std::string directory = prefix.empty() ? "." : prefix;
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, earlier.mode);
    // EISDIR from a kernel without O_TMPFILE, EOPNOTSUPP from a file system
    // without it, EPERM in a directory that has been removed: the named file
    // is tried then, and its creation reports what keeps a file from being
    // made there.
    if (fd < 0)
        return false;
    failure = take_earlier_mode(fd, earlier);
    if (!failure)
        failure = write_and_sync(fd, bytes);
    if (!failure)
        failure = give_final_name(fd, target, earlier);
    if (::close(fd) != 0 && !failure)
        failure = last_system_error();
    return true;
}

// A device or a pipe that output.csv leads to is written as opening it would
// write it: there is no file to replace, and renaming over a device node
// would destroy it.
std::error_code write_in_place(const std::string& target, std::string_view bytes)
{
    return open_and_write(target, O_WRONLY | O_TRUNC | O_CLOEXEC, 0, bytes);
}

} // namespace

std::error_code write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_system_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code open_and_write(const std::string& name, int flags, unsigned mode, std::string_view bytes)
{
    const int fd = ::open(name.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0)
        return last_system_error();
    std::error_code failure = write_all(fd, bytes);
    if (::close(fd) != 0 && !failure)
        failure = last_system_error();
    return failure;
}

std::string with_crlf_line_ends(std::string_view text)
{
    std::size_t line_ends = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        ++line_ends;
    std::string bytes;
    bytes.reserve(text.size() + line_ends);
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n')) {
        bytes.append(text.substr(0, at));
        bytes.append("\r\n");
        text.remove_prefix(at + 1);
    }
    bytes.append(text);
    return bytes;
}

std::string replacement_name(const std::string& name, int attempt)
{
    return name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

std::error_code replace_file(const std::string& name, std::string_view bytes)
{
    // Past a file-size limit the write fails with EFBIG instead of the signal
    // ending the program with its new file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string target;
    if (const std::error_code failure = find_final_target(name, target))
        return failure;
    earlier_file earlier{};
    if (const std::error_code failure = examine_earlier_file(target, earlier))
        return failure;
    if (earlier.exists && !earlier.regular)
        return write_in_place(target, bytes);

    const interrupt_cleanup cleanup;
    std::error_code failure;
    if (replace_through_unnamed_file(target, earlier, bytes, failure))
        return failure;
    return replace_through_named_file(target, earlier, bytes);
}

} // namespace common
