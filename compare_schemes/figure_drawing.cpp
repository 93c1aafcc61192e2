#include "compare_schemes/figure_drawing.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The child reports a failed chdir or exec through a close-on-exec pipe: an
// exec that succeeds closes it unwritten.
drawing_result draw_figures(const std::string& results_directory, std::string_view script_name)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {drawing_outcome::failed, std::strerror(errno)};
    const std::string script{script_name};
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {drawing_outcome::failed, std::strerror(error)};
    }
    if (child == 0) {
        ::close(report[0]);
        int error = 0;
        if (::chdir(results_directory.c_str()) == 0) {
            char* const arguments[] = {const_cast<char*>("gnuplot"), const_cast<char*>(script.c_str()), nullptr};
            ::execvp("gnuplot", arguments);
        }
        error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int exec_error = 0;
    ssize_t got;
    do
        got = ::read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        if (exec_error == ENOENT)
            return {drawing_outcome::gnuplot_missing, {}};
        return {drawing_outcome::failed, std::string("cannot run gnuplot: ") + std::strerror(exec_error)};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {drawing_outcome::drawn, {}};
    if (WIFSIGNALED(status))
        return {drawing_outcome::failed, "gnuplot was killed by signal " + std::to_string(WTERMSIG(status))};
    return {drawing_outcome::failed, "gnuplot exited with status " + std::to_string(WEXITSTATUS(status))};
}
