#include "lab_output/drawing_process.h"

#include "lab_output/directory_walk.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lab_output {

namespace {

constexpr std::size_t record_bytes = 256;
constexpr std::string_view drawing_command = "gnuplot";

struct process_identity {
    unsigned long long start_time = 0; // clock ticks after boot, /proc/PID/stat's 22nd field
    uid_t user = 0;
};

// The two calls are made as system calls: the C library's <sys/pidfd.h>
// declared its wrappers without C linkage in some of Debian 12's point
// releases, where C++ then asks for names that no library defines.
int open_process(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

void send_signal(int process, int signal)
{
    ::syscall(SYS_pidfd_send_signal, process, signal, static_cast<siginfo_t*>(nullptr), 0U);
}

std::optional<std::string> proc_text(pid_t pid, const char* what)
{
    const unique_fd proc{::open(("/proc/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!proc.valid())
        return std::nullopt;
    read_back text = read_lab_file(proc.get(), what, 4096);
    // /proc's files show a size of 0 and are read as plain files.
    if (text.error)
        return std::nullopt;
    return std::move(text.text);
}

// The process's start time and real user, and whether its name is gnuplot.
std::optional<process_identity> identity_of(pid_t pid, bool& named_gnuplot)
{
    const std::optional<std::string> stat = proc_text(pid, "stat");
    const std::optional<std::string> status = proc_text(pid, "status");
    if (!stat || !status)
        return std::nullopt;
    // The name sits in parentheses and may hold spaces and parentheses of
    // its own; the fields after the last ')' start with the 3rd.
    const std::size_t open = stat->find('(');
    const std::size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    named_gnuplot = std::string_view{*stat}.substr(open + 1, close - open - 1) == drawing_command;
    std::string_view fields = std::string_view{*stat}.substr(close + 1);
    process_identity identity;
    for (int field = 3; field <= 22; ++field) {
        fields.remove_prefix(std::min(fields.size(), fields.find_first_not_of(' ')));
        const std::size_t end = std::min(fields.find(' '), fields.size());
        if (field == 22 && std::from_chars(fields.data(), fields.data() + end, identity.start_time).ec != std::errc{})
            return std::nullopt;
        fields.remove_prefix(end);
    }
    const std::size_t uid = status->find("\nUid:");
    if (uid == std::string::npos)
        return std::nullopt;
    std::string_view real = std::string_view{*status}.substr(uid + 5);
    real.remove_prefix(std::min(real.size(), real.find_first_not_of(" \t")));
    if (std::from_chars(real.data(), real.data() + real.size(), identity.user).ec != std::errc{})
        return std::nullopt;
    return identity;
}

} // namespace

void record_drawing_process(int staging, pid_t pid)
{
    bool named_gnuplot = false;
    const std::optional<process_identity> identity = identity_of(pid, named_gnuplot);
    if (!identity)
        return;
    // Kept until the staging directory goes: taking it away would free the
    // room whose lack the figure check names.
    [[maybe_unused]] const std::error_code ignored =
        write_new_file(staging, std::string(drawing_record_name),
                       std::to_string(pid) + " " + std::to_string(identity->start_time) + " "
                           + std::to_string(identity->user) + "\n");
}

void end_orphaned_drawing(int staging)
{
    const read_back record = read_lab_file(staging, std::string(drawing_record_name), record_bytes);
    if (record.error || record.owner != ::geteuid())
        return;
    long long pid = 0;
    process_identity recorded;
    const char* at = record.text.data();
    const char* const end = at + record.text.size();
    const auto number = [&](auto& value) {
        while (at < end && *at == ' ')
            ++at;
        const auto [stop, error] = std::from_chars(at, end, value);
        at = stop;
        return error == std::errc{};
    };
    if (!number(pid) || !number(recorded.start_time) || !number(recorded.user) || pid <= 1 || recorded.user != ::getuid())
        return;
    const unique_fd process{open_process(static_cast<pid_t>(pid))};
    if (!process.valid())
        return;
    bool named_gnuplot = false;
    const std::optional<process_identity> now = identity_of(static_cast<pid_t>(pid), named_gnuplot);
    if (!now || !named_gnuplot || now->start_time != recorded.start_time || now->user != recorded.user)
        return;
    // The pidfd was taken before the check, so it is that process; while it
    // runs (its pidfd not yet readable) it leads the group it started in.
    pollfd exited{.fd = process.get(), .events = POLLIN, .revents = 0};
    if (::poll(&exited, 1, 0) != 0 || ::getpgid(static_cast<pid_t>(pid)) != static_cast<pid_t>(pid))
        return;
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    send_signal(process.get(), SIGKILL);
}

} // namespace lab_output
