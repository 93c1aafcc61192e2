#include "lab_output/directory_walk.h"

#include "common/result_file.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lab_output {

namespace {

std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

unique_fd::~unique_fd()
{
    reset();
}

void unique_fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::pair<std::string, std::string> split_name(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos)
        return {{}, std::string{name}};
    return {std::string{name.substr(0, slash)}, std::string{name.substr(slash + 1)}};
}

bool entry_exists(int directory, const std::string& name, struct stat* status)
{
    struct stat ignored {};
    return ::fstatat(directory, name.c_str(), status ? status : &ignored, AT_SYMLINK_NOFOLLOW) == 0;
}

opened_directory open_directory_below(int directory, std::string_view relative, bool make)
{
    opened_directory result;
    // "." for the directory itself, as a descriptor of its own.
    result.fd = unique_fd{::openat(directory, ".", directory_flags)};
    if (!result.fd.valid()) {
        result.error = last_system_error();
        return result;
    }
    std::string reached;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string component{relative.substr(0, slash)};
        relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
        reached += (reached.empty() ? "" : "/") + component;
        int next = ::openat(result.fd.get(), component.c_str(), directory_flags);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(result.fd.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
                result.error = last_system_error();
                result.at = reached;
                result.fd.reset();
                return result;
            }
            next = ::openat(result.fd.get(), component.c_str(), directory_flags);
        }
        if (next < 0) {
            result.error = last_system_error();
            // O_NOFOLLOW with O_DIRECTORY meets a link as "not a directory".
            struct stat status {};
            result.symlink = result.error == std::errc::not_a_directory
                             && ::fstatat(result.fd.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                             && S_ISLNK(status.st_mode);
            result.at = reached;
            result.fd.reset();
            return result;
        }
        result.fd = unique_fd{next};
    }
    return result;
}

read_back read_lab_file(int directory, const std::string& name, std::size_t most_bytes)
{
    read_back result;
    // O_NONBLOCK: a FIFO at the name opens at once instead of waiting for a
    // writer, and is then refused as not a plain file.
    const unique_fd file{::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (!file.valid()) {
        result.error = last_system_error();
        if (result.error == std::errc::too_many_symbolic_link_levels)
            result.fault = "it is a symbolic link";
        return result;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        result.error = last_system_error();
        return result;
    }
    result.owner = status.st_uid;
    if (!S_ISREG(status.st_mode)) {
        result.error = std::make_error_code(std::errc::invalid_argument);
        result.fault = "it is not a plain file";
        return result;
    }
    if (static_cast<std::size_t>(status.st_size) > most_bytes) {
        result.error = std::make_error_code(std::errc::file_too_large);
        result.fault = "it is larger than any the lab writes";
        return result;
    }
    // One byte past the cap shows a file that grew since fstat.
    result.text.resize(most_bytes + 1);
    std::size_t got = 0;
    while (got < result.text.size()) {
        const ssize_t part = ::read(file.get(), result.text.data() + got, result.text.size() - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0) {
            result.error = last_system_error();
            result.text.clear();
            return result;
        }
        if (part == 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    if (got > most_bytes) {
        result.error = std::make_error_code(std::errc::file_too_large);
        result.fault = "it is larger than any the lab writes";
        result.text.clear();
        return result;
    }
    result.text.resize(got);
    return result;
}

std::error_code write_new_file(int directory, const std::string& name, std::string_view bytes, mode_t mode)
{
    const unique_fd file{::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (!file.valid())
        return last_system_error();
    if (const std::error_code failure = common::write_all(file.get(), bytes))
        return failure;
    return {};
}

std::error_code entries_of(int directory, std::vector<std::string>& names)
{
    if (::lseek(directory, 0, SEEK_SET) != 0)
        return last_system_error();
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = ::getdents64(directory, buffer, sizeof buffer);
        if (got < 0)
            return last_system_error();
        if (got == 0)
            return {};
        for (ssize_t at = 0; at < got;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            const std::string_view name{buffer + at + offsetof(dirent64, d_name)};
            if (name != "." && name != "..")
                names.emplace_back(name);
            at += entry.d_reclen;
        }
    }
}

bool same_directory(const struct stat& one, const struct stat& other)
{
    return S_ISDIR(one.st_mode) && S_ISDIR(other.st_mode) && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

unique_fd open_made_directory(int parent, const std::string& name, std::error_code& failure)
{
    unique_fd made{::openat(parent, name.c_str(), directory_flags)};
    if (!made.valid()) {
        failure = last_system_error();
        // Another user's file or link at the name is a replacement too.
        if (failure != std::errc::too_many_files_open && failure != std::errc::too_many_files_open_in_system)
            failure = std::make_error_code(std::errc::operation_not_permitted);
        return {};
    }
    struct stat status {};
    struct stat above {};
    struct stat there {};
    std::vector<std::string> names;
    const bool as_made = ::fstat(made.get(), &status) == 0 && ::fstat(parent, &above) == 0
                         && ::fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                         && same_directory(status, there) && status.st_uid == ::geteuid()
                         && status.st_dev == above.st_dev && (status.st_mode & 07077) == 0 && status.st_nlink == 2
                         && !entries_of(made.get(), names) && names.empty();
    if (!as_made) {
        failure = std::make_error_code(std::errc::operation_not_permitted);
        return {};
    }
    return made;
}

std::error_code remove_contents(int directory)
{
    struct stat own {};
    if (::fstat(directory, &own) != 0)
        return last_system_error();
    std::vector<std::string> names;
    if (const std::error_code failure = entries_of(directory, names))
        return failure;
    for (const std::string& name : names) {
        if (::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR)
            return last_system_error();
        // An empty directory goes without a descriptor of its own.
        if (::unlinkat(directory, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            continue;
        if (errno != ENOTEMPTY && errno != EEXIST)
            return last_system_error();
        const unique_fd below{::openat(directory, name.c_str(), directory_flags)};
        if (!below.valid())
            return last_system_error();
        // Only what this user made below a directory of this user's is
        // entered: never another device, never another user's directory.
        struct stat status {};
        if (::fstat(below.get(), &status) != 0)
            return last_system_error();
        if (status.st_dev != own.st_dev || status.st_uid != ::geteuid())
            return std::make_error_code(std::errc::permission_denied);
        if (const std::error_code failure = remove_directory(directory, name, below.get()))
            return failure;
    }
    return {};
}

std::error_code remove_directory(int parent, const std::string& name, int opened)
{
    if (const std::error_code failure = remove_contents(opened))
        return failure;
    // The name is removed only while it is still the directory emptied: one
    // that another user moved aside leaves its name to whatever is there now.
    struct stat own {};
    struct stat there {};
    if (::fstat(opened, &own) != 0)
        return last_system_error();
    if (::fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::error_code{} : last_system_error();
    if (!same_directory(own, there))
        return {};
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return last_system_error();
    return {};
}

} // namespace lab_output
