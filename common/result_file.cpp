#include "common/result_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int replacement_attempts = 100;

std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

// Mode 0666 lets the umask and a default ACL shape the new file as plain
// creation of `name` would.
int create_replacement(const std::string& name, std::string& created)
{
    for (int attempt = 0; attempt < replacement_attempts; ++attempt) {
        created = replacement_name(name, attempt);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The data reaches the disk before the rename, so that a crash leaves either
// the old table or the new one, never an empty file under the old name.
std::error_code write_and_close(int fd, std::string_view bytes)
{
    std::error_code failure = write_all(fd, bytes);
    if (!failure && ::fsync(fd) != 0)
        failure = last_system_error();
    if (::close(fd) != 0 && !failure)
        failure = last_system_error();
    return failure;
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
    std::string created;
    const int fd = create_replacement(name, created);
    if (fd < 0)
        return last_system_error();

    std::error_code failure = write_and_close(fd, bytes);
    if (!failure && ::rename(created.c_str(), name.c_str()) != 0)
        failure = last_system_error();
    if (failure)
        ::unlink(created.c_str());
    return failure;
}
