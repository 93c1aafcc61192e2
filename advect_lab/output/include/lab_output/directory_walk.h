#pragma once

// The results directory reached through descriptors only. The directory the
// user names is opened once; every name below it is then reached one
// component at a time with openat(O_NOFOLLOW | O_DIRECTORY), so that no
// symbolic link inside it is ever followed: a directory another user swapped
// for a link to somewhere else is met as a fault, never written or removed
// through. The files the lab reads back (its manifest, journal and pid file)
// are read without blocking and only when they are plain files of a size the
// lab writes.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <utility>
#include <vector>

namespace lab_output {

// A descriptor closed when it goes.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    ~unique_fd();
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();

private:
    int fd_ = -1;
};

// An opened directory, or why not: `error`, and in `at` the part of the
// relative name that was reached when it failed (the link or file met).
struct opened_directory {
    unique_fd fd;
    std::error_code error;
    std::string at;
    bool symlink = false; // `at` is a symbolic link
};

// The directory `relative` ("", "data", "compare/figures") below the open
// directory `directory`, one component at a time, never through a link;
// with `make`, the missing components are made (0777 less the umask).
opened_directory open_directory_below(int directory, std::string_view relative, bool make);

// The parent directory of `name` and its last component.
std::pair<std::string, std::string> split_name(std::string_view name);

// `name` in the open directory `directory`, without following it: false
// where there is nothing there.
bool entry_exists(int directory, const std::string& name, struct stat* status = nullptr);

// A file the lab wrote and now reads back, or why it cannot: a link, a
// FIFO, a device or anything but a plain file is refused without being
// waited on, as is one larger than `most_bytes`.
struct read_back {
    std::string text;
    std::error_code error; // no_such_file_or_directory where there is none
    std::string fault;     // for a file that is there but refused: why, in words
    uid_t owner = 0;
};
read_back read_lab_file(int directory, const std::string& name, std::size_t most_bytes);

// A new file `name` in `directory` with all of `bytes`; never through a link
// at its name, never over a file already there.
std::error_code write_new_file(int directory, const std::string& name, std::string_view bytes, mode_t mode = 0666);

// The names in the open directory `directory` but "." and "..", read
// through that very descriptor: no second one is opened, so that a run at
// its limit of open files still empties the staging it could not fill.
std::error_code entries_of(int directory, std::vector<std::string>& names);

// Whether two stats are of one directory: its device and inode.
bool same_directory(const struct stat& one, const struct stat& other);

// The directory `name` that this run has just made in `parent` with mode
// 0700, opened without following a link, and refused (operation not
// permitted) unless what is opened is a directory of this user's on the
// parent's device that no other user may enter, empty, and still at the
// name: another
// user who moved it aside and put a directory of their own there (or one of
// this user's that is not empty) is met here, before anything is written
// into it. An empty 0700 directory of this user's moved to the name is
// indistinguishable from the one made, and as safe to use: no one else can
// enter it.
unique_fd open_made_directory(int parent, const std::string& name, std::error_code& failure);

// Removes everything in the open directory `directory`, through descriptors
// alone: each directory in it is opened from it without following a link,
// and entered only where it is this user's on the same device, so that a
// directory swapped for a link, or for another user's tree, while the
// removal runs is never removed through. One descriptor more per level,
// and none for an empty directory.
std::error_code remove_contents(int directory);

// The directory `name` in `parent`, open as `opened`: its contents removed
// through `opened`, then its name, only while that name is still the
// directory emptied (device and inode), never one put in its place.
std::error_code remove_directory(int parent, const std::string& name, int opened);

} // namespace lab_output
